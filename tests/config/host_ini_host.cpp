// The host lookups under a fault only winsim can make: full access to a key the test
// itself can create refused.
#include <gtest/gtest.h>

#include "config/host_ini.h"
#include "tests/config/config_machine.h"
#include "winsim/winsim.h"

namespace {

TEST(HostLookupFault, AppPathsKeyWithoutFullAccessGivesNothing) {
  krnhtest::Machine machine;
  configtest::InstallHostSoftware(machine, configtest::HostDir());
  winsim::DenyFullAccess(HKEY_LOCAL_MACHINE, configtest::AppPathsKey());
  char dir[kHostDirSize] = "junk";
  EXPECT_FALSE(FindHostDirectory(dir));
  EXPECT_STREQ("", dir);
  EXPECT_EQ(0, krnhtest::Machine::OpenKeyHandles());
}

}  // namespace
