#include "config/browser_window.h"

#include <cstring>

namespace {

// What the browser's frame shows before the page title.
const char kBrowserTitle[] = "Netscape -";

bool TitleHas(HWND window, const char* text) {
  char title[1000];
  title[0] = '\0';
  int length = GetWindowTextA(window, title, sizeof title);
  if (length < 0 || length >= (int)sizeof title) length = 0;
  title[length] = '\0';
  return strstr(title, text) != nullptr;
}

}  // namespace

HWND FindWindowByTitle(const char* text) {
  if (!text) return nullptr;
  for (HWND window = GetWindow(GetDesktopWindow(), GW_CHILD); window; window = GetWindow(window, GW_HWNDNEXT))
    if (TitleHas(window, text)) return window;
  return nullptr;
}

void CloseBrowserWindow(HWND instanceWindow) {
  // The frame that holds the instance, before any other window that happens to be so titled.
  HWND window = instanceWindow ? GetAncestor(instanceWindow, GA_ROOT) : nullptr;
  if (!window || !TitleHas(window, kBrowserTitle)) window = FindWindowByTitle(kBrowserTitle);
  if (window) PostMessageA(window, WM_CLOSE, 0, 0);
}
