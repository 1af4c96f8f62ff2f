// The browser's window: looked up by its title and closed at the end of a run.
#pragma once

#include "platform/win32.h"

// The first top-level window, in Z order and hidden ones included, whose title contains
// text (exactly, case-sensitive); null when there is none.
HWND FindWindowByTitle(const char* text);
// Posts WM_CLOSE, without waiting for it to close, to the top-level window that holds
// instanceWindow when its title has "Netscape -"; otherwise (or with no instance window)
// to the first window so titled. Does nothing when there is none.
void CloseBrowserWindow(HWND instanceWindow = nullptr);
