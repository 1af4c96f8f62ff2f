// The test browser on the simulated machine: there are no module files to read, and no
// screen to show a frame on.
#include "harness/test_browser.h"

namespace krnhtest {

void ShowFrame(HWND) {}

bool ReadVersionString(const std::string&, const std::string&, std::string*, std::string* error) {
  if (error) *error = "module files exist only on win32";
  return false;
}

bool ReadRegistration(const std::string&, Registration*, std::string* error) {
  if (error) *error = "module files exist only on win32";
  return false;
}

}  // namespace krnhtest
