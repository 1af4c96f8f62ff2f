// The module's own DLL entry point, in probe DLLs linked as NPKRNH.DLL is: constructors
// run at load; destructors registered during and after the load run at unload, not at
// process exit, last first; a load whose destructors cannot all be registered is refused
// and undone once.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>

#include "harness/test_browser.h"

namespace {

std::string ProbePath(const char* variable) {
  const char* path = getenv(variable);
  return path ? krnhtest::WindowsPath(path) : std::string();
}

std::string ProbeLog() {
  char log[1024];
  DWORD length = GetEnvironmentVariableA("KRNH_PROBE_LOG", log, sizeof log);
  return length < sizeof log ? std::string(log, length) : std::string("(too long)");
}

// What the constructors note: the objects of one file in their order, and the
// constructor function, which the compiler lists apart from them.
void ExpectConstructed(const std::string& log) {
  EXPECT_EQ(6u, log.size()) << log;
  EXPECT_NE(std::string::npos, log.find("A+B+")) << log;
  EXPECT_NE(std::string::npos, log.find("C+")) << log;
}

class EntryPoint : public ::testing::Test {
 protected:
  void SetUp() override { SetEnvironmentVariableA("KRNH_PROBE_LOG", ""); }
};

TEST_F(EntryPoint, ConstructsAtLoadAndDestroysAtUnloadLastFirst) {
  std::string path = ProbePath("KRNH_ENTRY_PROBE");
  ASSERT_FALSE(path.empty()) << "KRNH_ENTRY_PROBE names the probe DLL";
  HMODULE probe = LoadLibraryA(path.c_str());
  ASSERT_NE(nullptr, probe);
  std::string loaded = ProbeLog();
  ExpectConstructed(loaded);

  // atexit, _onexit and __cxa_atexit after the load: kept for the unload.
  auto registerExits = reinterpret_cast<void (*)()>(reinterpret_cast<void*>(GetProcAddress(probe, "ProbeRegister")));
  ASSERT_NE(nullptr, registerExits);
  registerExits();
  EXPECT_EQ(loaded, ProbeLog());

  ASSERT_TRUE(FreeLibrary(probe));
  EXPECT_EQ(loaded + "W-O-X-B-A-C-", ProbeLog());
}

TEST_F(EntryPoint, LoadThatCannotRegisterItsDestructorsIsRefusedAndUndoneOnce) {
  std::string path = ProbePath("KRNH_ENTRY_PROBE_FLOOD");
  ASSERT_FALSE(path.empty()) << "KRNH_ENTRY_PROBE_FLOOD names the probe DLL";
  HMODULE probe = LoadLibraryA(path.c_str());
  EXPECT_EQ(nullptr, probe);
  if (probe) FreeLibrary(probe);
  std::string log = ProbeLog();
  ASSERT_GE(log.size(), 6u) << log;
  ExpectConstructed(log.substr(0, 6));
  // Two objects and 30 of the 40 registrations fit the table of 32; each runs once.
  EXPECT_EQ(std::string(30, 'f') + "B-A-C-", log.substr(6));
}

}  // namespace
