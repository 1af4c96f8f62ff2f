#include "plugin/app.h"

#include "plugin/plugin.h"

// No start-up of the framework runs inside a plug-in, so no name is ever set.
PluginApp::PluginApp() : CWinApp(nullptr) {}

// Unloaded with instances still live: their windows must not keep a procedure of ours.
PluginApp::~PluginApp() { ReleaseAllPluginWindows(); }

BEGIN_MESSAGE_MAP(PluginApp, CWinApp)
END_MESSAGE_MAP()
