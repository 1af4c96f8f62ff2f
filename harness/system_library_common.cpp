/*
 * Joins the Win32 system directory and a library name into one path.
 */
#include "harness/system_library.h"

#include "platform/win32.h"

namespace krnhtest {

std::string SystemLibraryPath(const char* name) {
  char dir[MAX_PATH] = "";
  GetSystemDirectoryA(dir, sizeof dir);
  return std::string(dir) + "\\" + name;
}

}  // namespace krnhtest
