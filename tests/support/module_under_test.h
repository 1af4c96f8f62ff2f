// The module an end-to-end case drives: under Wine the built NPKRNH.DLL the test's
// KRNH_DLL names, on the host the same module linked into the program.
#pragma once

#include <cstdlib>
#include <string>

#include "harness/test_browser.h"

namespace krnhtest {

// False, with the reason, when the DLL is not named or does not load.
inline bool UseModuleUnderTest(TestBrowser& browser, std::string* error) {
  if (OnHost()) {
    browser.UseEntryPoints(LinkedEntryPoints());
    return true;
  }
  const char* dll = getenv("KRNH_DLL");
  if (!dll) {
    *error = "KRNH_DLL names no module file";
    return false;
  }
  return browser.LoadModule(WindowsPath(dll), error);
}

}  // namespace krnhtest
