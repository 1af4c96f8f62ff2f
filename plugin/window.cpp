#include "plugin/window.h"

BEGIN_MESSAGE_MAP(PluginWindow, CWnd)
ON_WM_PAINT()
ON_WM_PALETTECHANGED()
ON_WM_LBUTTONDOWN()
ON_WM_RBUTTONDOWN()
END_MESSAGE_MAP()

PluginWindow::PluginWindow() : instance(nullptr) {}

PluginWindow::~PluginWindow() {}

WNDPROC* PluginWindow::GetSuperWndProcAddr() { return CWnd::GetSuperWndProcAddr(); }

// Nothing is drawn: the paint context only validates the area; the browser's own
// procedure erases the background.
void PluginWindow::OnPaint() { CPaintDC dc(this); }

void PluginWindow::OnPaletteChanged(HWND) {}

// A left click in the instance area is ours and goes no further.
void PluginWindow::OnLButtonDown(UINT, POINT) {}

// A right click goes on to the browser (its context menu).
void PluginWindow::OnRButtonDown(UINT flags, POINT point) { CWnd::OnRButtonDown(flags, point); }
