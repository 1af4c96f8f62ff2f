// Read-back checks for the settings suites: every value is read with RegQueryValueExA
// and compared by type and bytes, never taken on the writer's word.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "harness/machine.h"
#include "platform/win32.h"
#include "report/changes.h"

namespace settingstest {

using krnhtest::Machine;

// The keys the settings steps write, below HKEY_CURRENT_USER, HKEY_USERS\.Default or
// HKEY_LOCAL_MACHINE.
const char kIeMain[] = "Software\\Microsoft\\Internet Explorer\\Main";
const char kIeSecurity[] = "Software\\Microsoft\\Internet Explorer\\Security";
const char kNavMain[] = "Software\\Netscape\\Netscape Navigator\\Main";
const char kNavMail[] = "Software\\Netscape\\Netscape Navigator\\Mail";
const char kNavUser[] = "Software\\Netscape\\Netscape Navigator\\User";
const char kNavServices[] = "Software\\Netscape\\Netscape Navigator\\Services";
const char kImn[] = "Software\\Microsoft\\Internet Mail and News";
const char kImnMail[] = "Software\\Microsoft\\Internet Mail and News\\Mail";
const char kImnPop3[] = "Software\\Microsoft\\Internet Mail and News\\Mail\\POP3";
const char kImnSmtp[] = "Software\\Microsoft\\Internet Mail and News\\Mail\\SMTP";
const char kImnNews[] = "Software\\Microsoft\\Internet Mail and News\\News";
const char kAutodialKey[] = "System\\CurrentControlSet\\Services\\Winsock\\Autodial";
const char kInternetSettings[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
// The registry writer's scratch key.
const char kKey[] = "Software\\KrnhTest\\Writer";

// A REG_SZ value's bytes: the text and its terminating NUL.
inline std::string Sz(const std::string& text) { return text + std::string(1, '\0'); }

// Four bytes, little-endian.
inline std::string Le32(uint32_t v) {
  std::string out;
  for (int i = 0; i < 4; ++i) out += (char)((v >> (8 * i)) & 0xFF);
  return out;
}

inline std::string Hex(const std::string& bytes) {
  std::string out;
  char b[4];
  for (unsigned char c : bytes) {
    snprintf(b, sizeof b, "%02X ", c);
    out += b;
  }
  return out.empty() ? "(none)" : out.substr(0, out.size() - 1);
}

using krnh::RootName;

inline ::testing::AssertionResult HasValue(HKEY root, const std::string& path, const std::string& name, DWORD type,
                                           const std::string& bytes) {
  DWORD gotType = 0;
  std::string got;
  std::string where = std::string(RootName(root)) + "\\" + path + " \"" + name + "\"";
  if (!Machine::ReadValue(root, path, name, &gotType, &got))
    return ::testing::AssertionFailure() << where << " is missing";
  if (gotType != type || got != bytes)
    return ::testing::AssertionFailure() << where << " is type " << gotType << " [" << Hex(got) << "], wanted type "
                                         << type << " [" << Hex(bytes) << "]";
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult HasString(HKEY root, const std::string& path, const std::string& name,
                                            const std::string& text) {
  return HasValue(root, path, name, REG_SZ, Sz(text));
}

inline ::testing::AssertionResult HasNoValue(HKEY root, const std::string& path, const std::string& name) {
  DWORD type = 0;
  std::string got;
  if (Machine::ReadValue(root, path, name, &type, &got))
    return ::testing::AssertionFailure() << RootName(root) << "\\" << path << " \"" << name << "\" is there: type "
                                         << type << " [" << Hex(got) << "]";
  return ::testing::AssertionSuccess();
}

// The names of a key's subkeys, in the registry's order; empty for a missing key.
inline std::vector<std::string> SubKeys(HKEY root, const std::string& path) {
  std::vector<std::string> out;
  HKEY key = nullptr;
  if (RegOpenKeyA(root, path.c_str(), &key) != ERROR_SUCCESS) return out;
  for (DWORD i = 0;; ++i) {
    char name[1024];
    DWORD size = sizeof name;
    if (RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    out.push_back(name);
  }
  RegCloseKey(key);
  return out;
}

// The names of a key's values, sorted; empty for a missing key.
inline std::vector<std::string> ValueNames(HKEY root, const std::string& path) {
  std::vector<std::string> out;
  HKEY key = nullptr;
  if (RegOpenKeyA(root, path.c_str(), &key) != ERROR_SUCCESS) return out;
  for (DWORD i = 0;; ++i) {
    char name[1024];
    DWORD size = sizeof name;
    if (RegEnumValueA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    out.push_back(name);
  }
  RegCloseKey(key);
  std::sort(out.begin(), out.end());
  return out;
}

// Only winsim can count open key handles; under Wine there is nothing to compare.
inline ::testing::AssertionResult NoKeyLeftOpen() {
  if (!krnhtest::OnHost()) return ::testing::AssertionSuccess();
  int open = Machine::OpenKeyHandles();
  if (open != 0) return ::testing::AssertionFailure() << open << " key handle(s) left open";
  return ::testing::AssertionSuccess();
}

}  // namespace settingstest
