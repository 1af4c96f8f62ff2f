// Machine set-up shared by the configuration suites: a host-software directory named in
// win.ini (reached through the browser's App Paths key), a Favorites folder and a bookmark
// file, and the delivered file.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "config/provider_values.h"
#include "harness/machine.h"

namespace configtest {

inline const char* AppPathsKey() { return "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\IEXPLORE.EXE"; }
inline std::string HostDir() { return std::string(krnhtest::Machine::Scratch()) + "\\host\\"; }
inline std::string HostIni() { return HostDir() + "hostcfg.ini"; }
inline std::string FavoritesDir() { return std::string(krnhtest::Machine::Scratch()) + "\\Favorites"; }
inline std::string BookmarkFile() { return std::string(krnhtest::Machine::Scratch()) + "\\bookmark.htm"; }
inline std::string DeliveredFile() { return std::string(krnhtest::Machine::Scratch()) + "\\signup.acf"; }

inline std::string WinIni(const krnhtest::Machine& machine) { return machine.WindowsDir() + "\\win.ini"; }

// The browser's App Paths key, and win.ini naming dir as the host-software directory.
inline void InstallHostSoftware(const krnhtest::Machine& machine, const std::string& dir) {
  ASSERT_TRUE(krnhtest::Machine::SetString(HKEY_LOCAL_MACHINE, AppPathsKey(), "",
                                           "C:\\Program Files\\Internet Explorer\\IEXPLORE.EXE"));
  ASSERT_TRUE(krnhtest::Machine::WriteIni(WinIni(machine), ProviderHostSoftwareSection, "KRNHostDir", dir));
  if (!dir.empty()) krnhtest::Machine::MakeDirs(dir.back() == '\\' ? dir.substr(0, dir.size() - 1) : dir);
}

// Favorites and Navigator's bookmark file, both under the scratch folder.
inline void InstallBrowsers() {
  ASSERT_TRUE(krnhtest::Machine::MakeDirs(FavoritesDir()));
  ASSERT_TRUE(krnhtest::Machine::SetString(HKEY_CURRENT_USER,
                                           "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                                           "Favorites", FavoritesDir()));
  ASSERT_TRUE(krnhtest::Machine::SetString(HKEY_CURRENT_USER, "Software\\Netscape\\Netscape Navigator\\Bookmark List",
                                           "File Location", BookmarkFile()));
}

inline std::string ReadAll(const std::string& path) {
  std::string bytes;
  krnhtest::Machine::ReadFile(path, &bytes);
  return bytes;
}

// A literal's bytes, NULs included.
template <size_t N>
std::string Bytes(const char (&text)[N]) {
  return std::string(text, N - 1);
}

// ANSI text as a UTF-16 file (little-endian, with its byte-order mark) would hold it.
inline std::string Utf16(const std::string& text) {
  std::string out = "\xff\xfe";
  for (char c : text) out += std::string(1, c) + '\0';
  return out;
}

inline int CountOf(const std::string& haystack, const std::string& needle) {
  int n = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
  return n;
}

}  // namespace configtest
