// The three exports, the two tables and the host services, called as the browser does.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "harness/test_browser.h"
#include "platform/framework/app.h"
#include "plugin/app.h"
#include "plugin/plugin.h"

namespace {

// Not zero, so that a null pointer or a cleared byte written into the table shows as well as any
// other value.
const unsigned char kFill = 0xA5;

// A plug-in table in a buffer larger than the table, every byte set to kFill, so that
// a write anywhere shows.
struct FilledPluginTable {
  // The 16 bytes behind the table catch a write past its end. The size is set before the copy is
  // taken, so original already holds it and the two compare equal until the module writes.
  explicit FilledPluginTable(uint16 size) : bytes(sizeof(NPPluginFuncs) + 16, kFill) {
    table()->size = size;
    original = bytes;
  }
  // Points into the vector's storage, so bytes must not be resized while the table is in use.
  NPPluginFuncs* table() { return reinterpret_cast<NPPluginFuncs*>(bytes.data()); }
  std::vector<unsigned char> bytes;
  std::vector<unsigned char> original;
};

// The module keeps a pointer to the host table, which in these tests is a local variable.
// NP_Shutdown clears it after each test, also after a failed assertion, so the next test starts
// without a table.
class EntryPointsTest : public ::testing::Test {
 protected:
  void TearDown() override { NP_Shutdown(); }
};

TEST_F(EntryPointsTest, GetEntryPointsRejectsNullTable) {
  EXPECT_EQ(NPERR_INVALID_FUNCTABLE_ERROR, NP_GetEntryPoints(nullptr));
}

// The size is what the browser claims; the buffer behind it is the same for each case.
struct TableSizeCase {
  uint16 size;
  NPError expected;
};

// The base fixture is already a Test, so only the parameter interface is added; the shutdown in
// TearDown then follows each case.
class GetEntryPointsSize : public EntryPointsTest, public ::testing::WithParamInterface<TableSizeCase> {};

TEST_P(GetEntryPointsSize, FillsOnlyTablesLargeEnough) {
  FilledPluginTable t(GetParam().size);
  ASSERT_EQ(GetParam().expected, NP_GetEntryPoints(t.table()));

  if (GetParam().expected != NPERR_NO_ERROR) {
    // The comparison takes in the size field and the spare bytes, so even a partly filled table
    // would show.
    EXPECT_EQ(t.original, t.bytes) << "a refused table is left untouched";
    return;
  }
  NPPluginFuncs* f = t.table();
  EXPECT_EQ(GetParam().size, f->size) << "size is the browser's";
  EXPECT_EQ(6, f->version);
  EXPECT_EQ((NPP_NewUPP)NPP_New, f->newp);
  EXPECT_EQ((NPP_DestroyUPP)NPP_Destroy, f->destroy);
  EXPECT_EQ((NPP_SetWindowUPP)NPP_SetWindow, f->setwindow);
  EXPECT_EQ((NPP_NewStreamUPP)NPP_NewStream, f->newstream);
  EXPECT_EQ((NPP_DestroyStreamUPP)NPP_DestroyStream, f->destroystream);
  EXPECT_EQ((NPP_StreamAsFileUPP)NPP_StreamAsFile, f->asfile);
  EXPECT_EQ((NPP_WriteReadyUPP)NPP_WriteReady, f->writeready);
  EXPECT_EQ((NPP_WriteUPP)NPP_Write, f->write);
  EXPECT_EQ((NPP_PrintUPP)NPP_Print, f->print);
  EXPECT_EQ(nullptr, f->event);
  // Nothing behind event is written, whatever the table's size says.
  const size_t end = offsetof(NPPluginFuncs, event) + sizeof(f->event);
  // In the 0xFFFF case the claimed size reaches far beyond the buffer, so a module that cleared or
  // filled by size would be caught here. The first changed byte ends the loop.
  for (size_t i = end; i < t.bytes.size(); ++i) ASSERT_EQ(kFill, t.bytes[i]) << "byte " << i << " was written";
}

// Both sides of the limit are covered: with 32-bit pointers, 43 is refused and 44 accepted.
INSTANTIATE_TEST_SUITE_P(
    Sizes, GetEntryPointsSize,
    ::testing::Values(TableSizeCase{0, NPERR_INVALID_FUNCTABLE_ERROR}, TableSizeCase{4, NPERR_INVALID_FUNCTABLE_ERROR},
                      TableSizeCase{(uint16)(NP_MIN_PLUGIN_FUNCS_SIZE - 1), NPERR_INVALID_FUNCTABLE_ERROR},
                      TableSizeCase{(uint16)NP_MIN_PLUGIN_FUNCS_SIZE, NPERR_NO_ERROR},
                      TableSizeCase{(uint16)sizeof(NPPluginFuncs), NPERR_NO_ERROR},
                      TableSizeCase{0xFFFF, NPERR_NO_ERROR}));

TEST_F(EntryPointsTest, MinimumTableSizesAreThoseOf32BitWindows) {
  if (sizeof(void*) != 4) GTEST_SKIP() << "the sizes are those of 32-bit pointers";
  // Two 16-bit fields take 4 bytes and the ten pointers from newp to event take 40. The host's 52
  // likewise leaves 48 for twelve pointers.
  EXPECT_EQ(44u, NP_MIN_PLUGIN_FUNCS_SIZE);
  EXPECT_EQ(52u, NP_MIN_NETSCAPE_FUNCS_SIZE);
}

// ---- NP_Initialize ----

struct InitCase {
  // The high byte is the major version and the low byte the minor: 0x0009 is 0.9 and 0x0100 is
  // 1.0.
  uint16 version;
  uint16 size;
  NPError expected;
};

class InitializeChecks : public EntryPointsTest, public ::testing::WithParamInterface<InitCase> {};

TEST_P(InitializeChecks, KeepsTheTableBeforeChecking) {
  NPNetscapeFuncs host;
  memset(&host, 0, sizeof host);
  host.version = GetParam().version;
  host.size = GetParam().size;
  NPNetscapeFuncs before = host;

  EXPECT_EQ(GetParam().expected, NP_Initialize(&host));
  // The local may land at the same address in each case, so this proves something only because
  // TearDown cleared the pointer after the case before.
  EXPECT_EQ(&host, g_pNavigatorFuncs) << "the table is kept whether or not it passes";
  EXPECT_EQ(0, memcmp(&before, &host, sizeof host)) << "the host table is only read";
}

// The smallest host table is 52 bytes on 32-bit Windows; it is derived from the layout,
// so a 64-bit host has its own.
const uint16 kHostMin = (uint16)NP_MIN_NETSCAPE_FUNCS_SIZE;

// Major version 0 passes with any of the minor versions tried. 0xFF00 would be negative as a
// signed 16-bit number, so a signed comparison would wrongly let it through.
INSTANTIATE_TEST_SUITE_P(
    VersionsAndSizes, InitializeChecks,
    ::testing::Values(InitCase{0x0100, kHostMin, NPERR_INCOMPATIBLE_VERSION_ERROR},
                      InitCase{0x0100, (uint16)sizeof(NPNetscapeFuncs), NPERR_INCOMPATIBLE_VERSION_ERROR},
                      InitCase{0xFF00, kHostMin, NPERR_INCOMPATIBLE_VERSION_ERROR},
                      // The version is checked first.
                      InitCase{0x0200, 10, NPERR_INCOMPATIBLE_VERSION_ERROR},
                      InitCase{0x0009, (uint16)(kHostMin - 1), NPERR_INVALID_FUNCTABLE_ERROR},
                      InitCase{0x0009, 0, NPERR_INVALID_FUNCTABLE_ERROR}, InitCase{0x0009, kHostMin, NPERR_NO_ERROR},
                      // The minor version is not looked at.
                      InitCase{0x0000, kHostMin, NPERR_NO_ERROR}, InitCase{0x00FF, kHostMin, NPERR_NO_ERROR},
                      InitCase{0x0006, (uint16)sizeof(NPNetscapeFuncs), NPERR_NO_ERROR}));

TEST_F(EntryPointsTest, InitializeWithNullKeepsThePreviousTable) {
  NPNetscapeFuncs host;
  memset(&host, 0, sizeof host);
  // The version stays 0 from the memset, which passes the version check.
  host.size = sizeof host;
  ASSERT_EQ(NPERR_NO_ERROR, NP_Initialize(&host));
  EXPECT_EQ(NPERR_INVALID_FUNCTABLE_ERROR, NP_Initialize(nullptr));
  EXPECT_EQ(&host, g_pNavigatorFuncs);
}

// The first assertion relies on each earlier test having shut the module down. The second call
// shows that a repeated shutdown succeeds too.
TEST_F(EntryPointsTest, ShutdownWithoutInitializeSucceeds) {
  ASSERT_EQ(nullptr, g_pNavigatorFuncs);
  EXPECT_EQ(NPERR_NO_ERROR, NP_Shutdown());
  EXPECT_EQ(NPERR_NO_ERROR, NP_Shutdown());
  EXPECT_EQ(nullptr, g_pNavigatorFuncs);
}

TEST_F(EntryPointsTest, NppInitializeSucceeds) { EXPECT_EQ(NPERR_NO_ERROR, NPP_Initialize()); }

// ---- The host services ----

// Two browsers' allocators, told apart by what they count.
int g_allocA = 0, g_allocB = 0, g_freeA = 0, g_freeB = 0;
// Both release functions write here; the counters tell which of them was called.
void* g_lastFreed = nullptr;
uint32 g_lastSize = 0;
// Two blocks, so that the address handed back tells which allocator answered. The tests compare
// the address and do not write to the block, so its size need not match the request.
char g_blockA[64], g_blockB[64];
void* AllocA(uint32 size) {
  ++g_allocA;
  g_lastSize = size;
  return g_blockA;
}
void* AllocB(uint32 size) {
  ++g_allocB;
  g_lastSize = size;
  return g_blockB;
}
void FreeA(void* p) {
  ++g_freeA;
  g_lastFreed = p;
}
void FreeB(void* p) {
  ++g_freeB;
  g_lastFreed = p;
}

// The entries not set here stay null, so such a table serves allocation and release only.
NPNetscapeFuncs HostTable(NPN_MemAllocUPP alloc, NPN_MemFreeUPP release) {
  NPNetscapeFuncs t;
  memset(&t, 0, sizeof t);
  t.size = sizeof t;
  t.version = NP_VERSION_MINOR;
  t.memalloc = alloc;
  t.memfree = release;
  return t;
}

TEST_F(EntryPointsTest, HostServicesGoToTheLatestTable) {
  // The counters are globals and would keep their values if the test ran again in the same
  // process.
  g_allocA = g_allocB = g_freeA = g_freeB = 0;
  NPNetscapeFuncs a = HostTable(AllocA, FreeA);
  NPNetscapeFuncs b = HostTable(AllocB, FreeB);

  ASSERT_EQ(NPERR_NO_ERROR, NP_Initialize(&a));
  EXPECT_EQ(g_blockA, NPN_MemAlloc(12));
  EXPECT_EQ(12u, g_lastSize);
  NPN_MemFree(g_blockA);
  EXPECT_EQ(g_blockA, g_lastFreed);

  // A second NP_Initialize replaces the table; no count is kept.
  ASSERT_EQ(NPERR_NO_ERROR, NP_Initialize(&b));
  // The largest 32-bit size would show a signed or narrower type on the way to the browser.
  EXPECT_EQ(g_blockB, NPN_MemAlloc(0xFFFFFFFFu));
  EXPECT_EQ(0xFFFFFFFFu, g_lastSize) << "the size goes through unchanged";
  // g_lastFreed still holds g_blockA, so a null there shows that the call was passed on and not
  // swallowed.
  NPN_MemFree(nullptr);
  EXPECT_EQ(nullptr, g_lastFreed);
  EXPECT_EQ(1, g_allocA);
  EXPECT_EQ(1, g_freeA);
  EXPECT_EQ(1, g_allocB);
  EXPECT_EQ(1, g_freeB);
}

TEST_F(EntryPointsTest, ShutdownForgetsTheTableAndInitializeBringsItBack) {
  krnhtest::TestBrowser browser;
  browser.UseEntryPoints(krnhtest::LinkedEntryPoints());
  ASSERT_EQ(NPERR_NO_ERROR, browser.Start());
  EXPECT_EQ(&browser.hostFuncs(), g_pNavigatorFuncs);
  ASSERT_EQ(NPERR_NO_ERROR, browser.Shutdown());
  EXPECT_EQ(nullptr, g_pNavigatorFuncs);

  // Only the host table is handed over again; the plug-in table obtained by Start goes on working.
  ASSERT_EQ(NPERR_NO_ERROR, browser.Initialize());
  EXPECT_EQ(&browser.hostFuncs(), g_pNavigatorFuncs);
  NPP_t npp = {nullptr, nullptr};
  EXPECT_EQ(NPERR_NO_ERROR, browser.NewInstance(&npp));
  EXPECT_EQ(1, krnhtest::HostAllocator::Allocations());
  EXPECT_EQ(NPERR_NO_ERROR, browser.DestroyInstance(&npp));
  EXPECT_EQ(0, krnhtest::HostAllocator::Outstanding());
}

TEST_F(EntryPointsTest, AllocationFailureComesBackAsNull) {
  krnhtest::TestBrowser browser;
  browser.UseEntryPoints(krnhtest::LinkedEntryPoints());
  ASSERT_EQ(NPERR_NO_ERROR, browser.Start());
  // Switched on after Start, so that the one failed request counted below is the one made here.
  krnhtest::HostAllocator::SetFailing(true);
  EXPECT_EQ(nullptr, NPN_MemAlloc(8));
  EXPECT_EQ(1, krnhtest::HostAllocator::FailedAllocations());
  EXPECT_EQ(0, krnhtest::HostAllocator::Allocations());
}

// ---- The application object ----

TEST(PluginAppTest, IsTheNamelessCurrentApplication) {
  // The cast makes both sides pointers to the base class, which is what AfxGetApp returns.
  EXPECT_EQ(static_cast<CWinApp*>(&theApp), AfxGetApp());
  EXPECT_EQ(nullptr, theApp.m_pszAppName);
}

}  // namespace
