// krnh-browser: loads a plug-in module as a browser does, prints its registration
// data, opens a frame window "Netscape - <page title>" and drives one instance
// through a file delivered as NP_ASFILE, printing each step.
//
//   krnh-browser <module.dll> <file> [page title]
#include <windows.h>

#include <cstdio>
#include <string>

#include "support/test_browser.h"

namespace {

HHOOK g_hook = nullptr;

// A plug-in's message box must not wait for a user who is not there: print it and
// answer OK, as the user would.
LRESULT CALLBACK AnswerBoxes(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE) {
    HWND box = (HWND)wParam;
    char cls[32] = "";
    GetClassNameA(box, cls, sizeof cls);
    if (lstrcmpA(cls, "#32770") == 0) {
      char caption[256] = "";
      GetWindowTextA(box, caption, sizeof caption);
      std::string text;
      for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        char part[1024] = "";
        GetClassNameA(c, cls, sizeof cls);
        if (lstrcmpiA(cls, "Static") == 0 && GetWindowTextA(c, part, sizeof part) > 0) text += part;
      }
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
      printf("  message box \"%s\": %s  [answered OK]\n", caption, text.c_str());
      fflush(stdout);
      PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(box, IDOK));
    }
  }
  return CallNextHookEx(g_hook, code, wParam, lParam);
}

void Say(const std::string& line) {
  printf("%s\n", line.c_str());
  fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: krnh-browser <module.dll> <file> [page title]\n");
    return 2;
  }
  const std::string module = krnhtest::WindowsPath(argv[1]);
  const std::string file = krnhtest::WindowsPath(argv[2]);
  const std::string title = argc > 3 ? argv[3] : "Kestrune Sign-up";

  Say("Registration data of " + module + ":");
  krnhtest::Registration reg;
  std::string error;
  if (!krnhtest::ReadRegistration(module, &reg, &error)) {
    Say("  " + error);
    return 1;
  }
  Say("  MIMEType      " + reg.mimeType);
  Say("  FileExtents   " + reg.fileExtents);
  Say("  FileOpenName  " + reg.fileOpenName);
  for (const char* key : {"FileDescription", "ProductVersion"}) {
    std::string value;
    if (krnhtest::ReadVersionString(module, key, &value, nullptr)) Say(std::string("  ") + key + "  " + value);
  }

  g_hook = SetWindowsHookExA(WH_CBT, AnswerBoxes, nullptr, GetCurrentThreadId());
  int status = 0;
  {
    krnhtest::TestBrowser browser;
    browser.onStep = [](const std::string& step) { Say("  " + step); };

    Say("Loading the module:");
    if (!browser.LoadModule(module, &error)) {
      Say("  " + error);
      return 1;
    }
    if (browser.Start() != NPERR_NO_ERROR) {
      Say("  the module refused to start");
      return 1;
    }

    Say("Opening the browser window:");
    browser.OpenFrame(title);

    Say("One instance, " + file + " delivered as a file:");
    if (!browser.RunInstance(file)) status = 1;

    Say("Back in the browser's message loop:");
    if (browser.PumpMessages())
      Say("  the module closed the browser window (WM_CLOSE)");
    else
      Say("  the browser window is still open");

    Say("Unloading:");
  }
  Say("  module unloaded");
  if (g_hook) UnhookWindowsHookEx(g_hook);
  return status;
}
