#include "config/browser_window.h"

#include <cstring>

namespace {

// What the browser's frame shows before the page title.
const char kBrowserTitle[] = "Netscape -";

}  // namespace

HWND FindWindowByTitle(const char* text) {
  if (!text) return nullptr;
  char title[1000];
  for (HWND window = GetWindow(GetDesktopWindow(), GW_CHILD); window; window = GetWindow(window, GW_HWNDNEXT)) {
    title[0] = '\0';
    int length = GetWindowTextA(window, title, sizeof title);
    if (length < 0 || length >= (int)sizeof title) length = 0;
    title[length] = '\0';
    if (strstr(title, text)) return window;
  }
  return nullptr;
}

void CloseBrowserWindow() {
  HWND window = FindWindowByTitle(kBrowserTitle);
  if (window) PostMessageA(window, WM_CLOSE, 0, 0);
}
