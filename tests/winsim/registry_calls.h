// Registry steps the winsim registry cases share, written with Win32 calls only.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32.h"

namespace winsimtest {

inline HKEY CreateKey(HKEY root, const char* path) {
  HKEY h = nullptr;
  EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyA(root, path, &h)) << path;
  return h;
}

inline bool KeyExists(HKEY root, const char* path) {
  HKEY h = nullptr;
  if (RegOpenKeyA(root, path, &h) != ERROR_SUCCESS) return false;
  RegCloseKey(h);
  return true;
}

// The subkeys' names in the order RegEnumKeyExA gives them.
inline std::vector<std::string> SubkeyNames(HKEY h) {
  std::vector<std::string> names;
  for (DWORD i = 0;; ++i) {
    char name[256];
    DWORD n = sizeof name;
    if (RegEnumKeyExA(h, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.push_back(std::string(name, n));
  }
  return names;
}

}  // namespace winsimtest
