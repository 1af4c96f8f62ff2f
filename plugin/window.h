// The instance window: takes over the child window the browser gives an instance.
#pragma once

#include "platform/framework/wnd.h"

struct PluginInstance;

class PluginWindow : public CWnd {
 public:
  PluginWindow();
  ~PluginWindow() override;
  WNDPROC* GetSuperWndProcAddr() override;

  PluginInstance* instance;  // not owned; set once subclassing has succeeded

 protected:
  void OnPaint();
  void OnPaletteChanged(HWND focusWnd);
  void OnLButtonDown(UINT flags, POINT point);
  void OnRButtonDown(UINT flags, POINT point);

  DECLARE_MESSAGE_MAP()
};
