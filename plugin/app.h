// The module's application object: the framework's current application, so that the
// framework's message box has one to go through. It is never named.
#pragma once

#include "platform/framework/app.h"

class PluginApp : public CWinApp {
 public:
  PluginApp();
  ~PluginApp() override;

  DECLARE_MESSAGE_MAP()
};

extern PluginApp theApp;
