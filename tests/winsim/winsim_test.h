// The conformance fixture: each case runs against winsim on the host and against the real
// Win32 under Wine, through Win32 calls and platform/files.h only, so a difference between
// the two shows as a failure on one side. Every test gets a clean machine, a scratch key
// and a scratch folder, and leaves neither behind.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "harness/machine.h"
#include "platform/files.h"
#include "platform/win32.h"

namespace winsimtest {

class ConformanceTest : public ::testing::Test {
 protected:
  // HKEY_CURRENT_USER\Software\KrnhTest\Winsim, made afresh; key_ is open on it.
  static const char* ScratchKey() { return "Software\\KrnhTest\\Winsim"; }
  // The scratch folder, existing and empty.
  static std::string Folder() { return krnhtest::Machine::Scratch(); }
  static std::string In(const std::string& name) { return Folder() + "\\" + name; }

  void SetUp() override {
    machine_.reset(new krnhtest::Machine);
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, ScratchKey(), &key_));
  }
  void TearDown() override {
    if (key_) RegCloseKey(key_);
    krnhtest::Machine::DeleteTree(HKEY_CURRENT_USER, "Software\\KrnhTest");
    for (const std::string& f : windowsFiles_) DeleteFileA(f.c_str());
    krnhtest::Machine::RemoveTree(Folder());
    machine_.reset();
  }

  // A file of this name in the Windows directory, removed after the test.
  std::string InWindows(const std::string& name) {
    std::string path = machine_->WindowsDir() + "\\" + name;
    DeleteFileA(path.c_str());
    windowsFiles_.push_back(path);
    return path;
  }

  // The bytes of a file as stored; "<none>" when it is not there.
  static std::string Bytes(const std::string& path) {
    std::string bytes;
    return krnhtest::Machine::ReadFile(path, &bytes) ? bytes : "<none>";
  }
  static void Put(const std::string& path, const std::string& bytes) {
    ASSERT_TRUE(krnhtest::Machine::WriteFile(path, bytes)) << path;
  }
  static bool Exists(const std::string& path) { return krnhtest::Machine::Exists(path); }

  // The names FindFirstFileA lists for a pattern, sorted bytewise ("." and ".." left out):
  // Wine lists in the order of the Linux folder, NTFS in its own.
  static std::vector<std::string> Find(const std::string& pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA(pattern.c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
      std::string n = fd.cFileName;
      if (n != "." && n != "..") names.push_back(n);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    std::sort(names.begin(), names.end());
    return names;
  }

  std::unique_ptr<krnhtest::Machine> machine_;
  HKEY key_ = nullptr;
  std::vector<std::string> windowsFiles_;
};

}  // namespace winsimtest
