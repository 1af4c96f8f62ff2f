// Libraries a test registered, found by the names the Windows loader accepts, with
// exactly their exports and counted loads.
#include <string>
#include <vector>

#include "tests/winsim/winsim_host.h"

namespace {

using winsimtest::WinsimTest;

// Checks the simulated loader by handle, load count and last error. The three functions are only
// compared by address and not called; their bodies differ, so a linker that folds identical
// functions cannot give two of them one address. The fixture registers one library before each
// test, and each test then loads, looks up, frees or re-registers it, with the counts carrying
// over from step to step within a test.
intptr_t WINAPI First() { return 1; }
intptr_t WINAPI Second() { return 2; }
intptr_t WINAPI Third() { return 3; }

class ModulesTest : public WinsimTest {
 protected:
  void SetUp() override {
    WinsimTest::SetUp();
    winsim::RegisterModule("rasapi32.dll", {{"RasEnumDevicesA", First}, {"RasDeleteEntryA", Second}});
  }
};

TEST_F(ModulesTest, TheNamesTheLoaderAccepts) {
  HMODULE h = LoadLibraryA("rasapi32.dll");
  ASSERT_NE(nullptr, h);
  for (const char* name : {"RASAPI32.DLL", "rasapi32", "RasApi32.Dll", "C:\\WINDOWS\\SYSTEM\\rasapi32.dll",
                           "c:/windows/system32/RASAPI32"})
    EXPECT_EQ(h, LoadLibraryA(name)) << name;
  // One load before the loop and five in it, all counted under one module whatever the spelling or
  // folder.
  EXPECT_EQ(6, winsim::LoadCount("RASAPI32"));
  EXPECT_EQ(6, winsim::LoadAttempts("rasapi32.dll"));
  // A final "." asks for a file without extension.
  for (const char* name : {"rasapi32.", "rasapi32.drv", "rasapi", "rnaph.dll", "rasapi32.dll.bak"}) {
    // Cleared on each pass, so an error left by the name before cannot satisfy the check.
    SetLastError(0);
    EXPECT_EQ(nullptr, LoadLibraryA(name)) << name;
    EXPECT_EQ(ERROR_MOD_NOT_FOUND, GetLastError()) << name;
  }
  // A failed load still counts as an attempt, here filed under the name without its extension, but
  // not as a load.
  EXPECT_EQ(1, winsim::LoadAttempts("rnaph"));
  EXPECT_EQ(0, winsim::LoadCount("rnaph"));
  EXPECT_EQ(nullptr, LoadLibraryA(nullptr));
}

TEST_F(ModulesTest, ExactlyTheRegisteredExports) {
  HMODULE h = LoadLibraryA("rasapi32");
  ASSERT_NE(nullptr, h);
  EXPECT_EQ((FARPROC)First, GetProcAddress(h, "RasEnumDevicesA"));
  EXPECT_EQ((FARPROC)Second, GetProcAddress(h, "RasDeleteEntryA"));
  for (const char* name : {"rasenumdevicesa", "RasEnumDevices", "RasEnumDevicesA ", "RasSetEntryPropertiesA", ""}) {
    SetLastError(0);
    EXPECT_EQ(nullptr, GetProcAddress(h, name)) << name;
    EXPECT_EQ(ERROR_PROC_NOT_FOUND, GetLastError()) << name;
  }
  // A pointer value below 0x10000 is read as an ordinal, not a name. Ordinals follow the order of
  // registration from 1, so 2 gives the second export.
  EXPECT_EQ((FARPROC)Second, GetProcAddress(h, (LPCSTR)(uintptr_t)2)) << "by ordinal";
  EXPECT_EQ(nullptr, GetProcAddress(nullptr, "RasEnumDevicesA"));
}

TEST_F(ModulesTest, FreeLibraryCountsDown) {
  HMODULE a = LoadLibraryA("rasapi32.dll");
  HMODULE b = LoadLibraryA("rasapi32.dll");
  EXPECT_EQ(a, b);
  EXPECT_EQ(2, winsim::LoadCount("rasapi32.dll"));
  EXPECT_EQ(a, GetModuleHandleA("RASAPI32"));
  EXPECT_TRUE(FreeLibrary(a));
  EXPECT_EQ(1, winsim::LoadCount("rasapi32.dll"));
  EXPECT_NE(nullptr, GetProcAddress(a, "RasEnumDevicesA"));
  EXPECT_TRUE(FreeLibrary(a));
  EXPECT_EQ(0, winsim::LoadCount("rasapi32.dll"));
  EXPECT_EQ(nullptr, GetProcAddress(a, "RasEnumDevicesA")) << "unloaded";
  EXPECT_EQ(nullptr, GetModuleHandleA("rasapi32.dll"));
  // A free at count zero fails and leaves the count at 0 rather than taking it below.
  EXPECT_FALSE(FreeLibrary(a));
  EXPECT_EQ(0, winsim::LoadCount("rasapi32.dll"));
  EXPECT_NE(nullptr, GetModuleHandleA(nullptr)) << "the program itself";
}

TEST_F(ModulesTest, RegisteringAgainReplacesTheExports) {
  HMODULE h = LoadLibraryA("rasapi32.dll");
  // The other spelling reaches the same module: the handle stays usable and its one load stays
  // counted.
  winsim::RegisterModule("RASAPI32", {{"RasRenameEntryA", Third}});
  EXPECT_EQ(nullptr, GetProcAddress(h, "RasEnumDevicesA"));
  EXPECT_EQ((FARPROC)Third, GetProcAddress(h, "RasRenameEntryA"));
  EXPECT_EQ(1, winsim::LoadCount("rasapi32.dll"));
  winsim::UnregisterModule("rasapi32.dll");
  EXPECT_EQ(nullptr, LoadLibraryA("rasapi32.dll"));
  EXPECT_EQ(0, winsim::LoadCount("rasapi32.dll"));
}

TEST_F(ModulesTest, ResetForgetsModules) {
  ASSERT_NE(nullptr, LoadLibraryA("rasapi32.dll"));
  winsim::Reset(winsimtest::MachineRoot());
  // Both counts are read before the next load, which would itself add an attempt.
  EXPECT_EQ(0, winsim::LoadCount("rasapi32.dll"));
  EXPECT_EQ(0, winsim::LoadAttempts("rasapi32.dll"));
  EXPECT_EQ(nullptr, LoadLibraryA("rasapi32.dll"));
}

}  // namespace
