#include "plugin/app.h"

// No start-up of the framework runs inside a plug-in, so no name is ever set.
PluginApp::PluginApp() : CWinApp(nullptr) {}

BEGIN_MESSAGE_MAP(PluginApp, CWinApp)
END_MESSAGE_MAP()
