// Host only: a fresh simulated machine per test, for the cases that drive winsim's own
// controls (faults, counters, reset) or look at its drive folders from outside.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/win32.h"
#include "winsim/winsim.h"

namespace winsimtest {

inline std::string MachineRoot() {
  const char* tmp = getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/winsim-tests-" + std::to_string(getpid());
}

class WinsimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    winsim::Reset(MachineRoot());
    root_ = winsim::Root();
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all, ec);
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    std::filesystem::remove_all(MachineRoot(), ec);
  }

  // The bytes of a host file, read without winsim; "<none>" when it is not there.
  static std::string HostBytes(const std::string& host) {
    std::ifstream in(host, std::ios::binary);
    if (!in) return "<none>";
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void WriteHost(const std::string& host, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    std::ofstream out(host, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  static bool HostExists(const std::string& host) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(host, ec));
  }

  std::string root_;
};

}  // namespace winsimtest
