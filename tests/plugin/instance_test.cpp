// Instances, streams and printing, driven through the plug-in table as a browser does.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "config/provider_values.h"
#include "plugin/plugin.h"
#include "harness/machine.h"
#include "harness/test_browser.h"

namespace {

using krnhtest::HostAllocator;

class InstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    browser.UseEntryPoints(krnhtest::LinkedEntryPoints());
    ASSERT_EQ(NPERR_NO_ERROR, browser.Start());
    f = &browser.pluginFuncs();
  }

  PluginInstance* Record(NPP_t& npp) { return static_cast<PluginInstance*>(npp.pdata); }

  krnhtest::Machine machine;
  krnhtest::TestBrowser browser;
  NPPluginFuncs* f = nullptr;
};

// ---- A null instance handle, for every function ----

TEST_F(InstanceTest, NullInstanceIsRefusedOrIgnoredByEveryFunction) {
  NPWindow window;
  memset(&window, 0, sizeof window);
  krnhtest::TopWindow top("null instance");
  window.window = top.hwnd();
  const LONG_PTR procBefore = GetWindowLongPtrA(top.hwnd(), GWLP_WNDPROC);
  NPSavedData* saved = reinterpret_cast<NPSavedData*>(&window);
  NPStream stream;
  memset(&stream, 0, sizeof stream);
  uint16 stype = 77;

  EXPECT_EQ(NPERR_INVALID_INSTANCE_ERROR, f->newp(nullptr, nullptr, NP_EMBED, 0, nullptr, nullptr, nullptr));
  EXPECT_EQ(NPERR_INVALID_INSTANCE_ERROR, f->destroy(nullptr, &saved));
  EXPECT_EQ(reinterpret_cast<NPSavedData*>(&window), saved);
  EXPECT_EQ(NPERR_INVALID_INSTANCE_ERROR, f->setwindow(nullptr, &window));
  EXPECT_EQ(NPERR_INVALID_INSTANCE_ERROR, f->setwindow(nullptr, nullptr));
  EXPECT_EQ(NPERR_INVALID_INSTANCE_ERROR, f->newstream(nullptr, nullptr, &stream, 0, &stype));
  EXPECT_EQ(77, stype) << "the stream type is left as it was";
  for (NPReason reason : {NPRES_DONE, NPRES_NETWORK_ERR, NPRES_USER_BREAK})
    EXPECT_EQ(NPERR_INVALID_INSTANCE_ERROR, f->destroystream(nullptr, &stream, reason));
  // Not looked at by these two.
  EXPECT_EQ(0x0FFFFFFF, f->writeready(nullptr, &stream));
  EXPECT_EQ(1000, f->write(nullptr, &stream, 0, 1000, nullptr));

  NPPrint print;
  memset(&print, 0x5A, sizeof print);
  print.mode = NP_FULL;
  NPPrint printBefore = print;
  f->print(nullptr, &print);
  EXPECT_EQ(0, memcmp(&printBefore, &print, sizeof print));

  // No run without an instance: the delivered file stays.
  std::string file = std::string(krnhtest::Machine::Scratch()) + "\\null.acf";
  ASSERT_TRUE(krnhtest::Machine::WriteFile(file, "MODE=Cancel\n"));
  f->asfile(nullptr, &stream, file.c_str());
  EXPECT_TRUE(krnhtest::Machine::Exists(file));

  EXPECT_EQ(procBefore, GetWindowLongPtrA(top.hwnd(), GWLP_WNDPROC)) << "no window was taken over";
  EXPECT_EQ(0, HostAllocator::Allocations() + HostAllocator::FailedAllocations() + HostAllocator::Frees());
  EXPECT_TRUE(machine.MessageBoxes().empty());
}

// ---- NPP_New / NPP_Destroy ----

TEST_F(InstanceTest, NewAllocatesTheRecordThroughTheBrowserAndKeepsTheMode) {
  for (uint16 mode : {(uint16)NP_EMBED, (uint16)NP_FULL}) {
    HostAllocator::Reset();
    NPP_t npp = {nullptr, nullptr};
    ASSERT_EQ(NPERR_NO_ERROR, f->newp(nullptr, &npp, mode, 0, nullptr, nullptr, nullptr));
    ASSERT_NE(nullptr, Record(npp));
    EXPECT_EQ(1, HostAllocator::Allocations());
    EXPECT_EQ(sizeof(PluginInstance), HostAllocator::LastRequest());
    EXPECT_EQ(mode, Record(npp)->mode);
    EXPECT_EQ(nullptr, Record(npp)->pluginWindow);

    NPSavedData* saved = nullptr;
    EXPECT_EQ(NPERR_NO_ERROR, f->destroy(&npp, &saved));
    EXPECT_EQ(nullptr, saved) << "nothing is saved";
    EXPECT_EQ(1, HostAllocator::Frees());
    EXPECT_EQ(0, HostAllocator::Outstanding());
  }
}

TEST_F(InstanceTest, OutOfMemoryLeavesNoRecordAndDestroyFreesNothing) {
  HostAllocator::SetFailing(true);
  NPP_t npp;
  npp.pdata = &npp;  // stale: must be overwritten with the failed result
  npp.ndata = nullptr;
  EXPECT_EQ(NPERR_OUT_OF_MEMORY_ERROR, f->newp(nullptr, &npp, NP_EMBED, 0, nullptr, nullptr, nullptr));
  EXPECT_EQ(nullptr, npp.pdata);
  EXPECT_EQ(1, HostAllocator::FailedAllocations());

  HostAllocator::SetFailing(false);
  EXPECT_EQ(NPERR_NO_ERROR, f->destroy(&npp, nullptr));
  EXPECT_EQ(0, HostAllocator::Frees());
}

TEST_F(InstanceTest, DestroyTwiceFreesOnce) {
  NPP_t npp = {nullptr, nullptr};
  ASSERT_EQ(NPERR_NO_ERROR, browser.NewInstance(&npp));
  EXPECT_EQ(NPERR_NO_ERROR, browser.DestroyInstance(&npp));
  EXPECT_EQ(nullptr, npp.pdata) << "the handle no longer points at the freed record";
  EXPECT_EQ(NPERR_NO_ERROR, browser.DestroyInstance(&npp));
  EXPECT_EQ(1, HostAllocator::Frees());
}

// ---- NPP_SetWindow's checks before any window ----

TEST_F(InstanceTest, SetWindowWithoutWindowOrRecord) {
  NPP_t npp = {nullptr, nullptr};
  ASSERT_EQ(NPERR_NO_ERROR, browser.NewInstance(&npp));
  EXPECT_EQ(NPERR_GENERIC_ERROR, f->setwindow(&npp, nullptr)) << "no NPWindow";

  NPWindow none;
  memset(&none, 0, sizeof none);
  EXPECT_EQ(NPERR_NO_ERROR, f->setwindow(&npp, &none)) << "a null handle before any window";
  EXPECT_EQ(nullptr, Record(npp)->pluginWindow);

  // A handle without a record: nothing can hold the window.
  krnhtest::TopWindow top("record");
  NPP_t empty = {nullptr, nullptr};
  none.window = top.hwnd();
  WNDPROC before = (WNDPROC)GetWindowLongPtrA(top.hwnd(), GWLP_WNDPROC);
  EXPECT_EQ(NPERR_GENERIC_ERROR, f->setwindow(&empty, &none));
  EXPECT_EQ(before, (WNDPROC)GetWindowLongPtrA(top.hwnd(), GWLP_WNDPROC));

  EXPECT_EQ(NPERR_NO_ERROR, browser.DestroyInstance(&npp));
  EXPECT_TRUE(machine.MessageBoxes().empty());
}

// ---- Streams ----

TEST_F(InstanceTest, NewStreamAsksForAFile) {
  NPP_t npp = {nullptr, nullptr};
  ASSERT_EQ(NPERR_NO_ERROR, browser.NewInstance(&npp));
  NPStream stream;
  memset(&stream, 0, sizeof stream);
  for (NPBool seekable : {(NPBool)0, (NPBool)1}) {
    uint16 stype = NP_NORMAL;
    EXPECT_EQ(NPERR_NO_ERROR, f->newstream(&npp, nullptr, &stream, seekable, &stype));
    EXPECT_EQ(NP_ASFILE, stype);
  }
  EXPECT_EQ(NPERR_NO_ERROR, browser.DestroyInstance(&npp));
}

TEST_F(InstanceTest, WriteReadyAndWriteTakeEverything) {
  NPP_t npp = {nullptr, nullptr};
  ASSERT_EQ(NPERR_NO_ERROR, browser.NewInstance(&npp));
  NPStream stream;
  memset(&stream, 0, sizeof stream);
  char buffer[16] = "untouched";
  for (int i = 0; i < 3; ++i) EXPECT_EQ(268435455, f->writeready(&npp, &stream));
  for (int32 len : {0, 1, 1000, 0x0FFFFFFF, 0x7FFFFFFF}) EXPECT_EQ(len, f->write(&npp, &stream, 17, len, buffer));
  EXPECT_STREQ("untouched", buffer);
  EXPECT_EQ(NPERR_NO_ERROR, browser.DestroyInstance(&npp));
}

TEST_F(InstanceTest, DestroyStreamSucceedsForEveryReason) {
  NPP_t npp = {nullptr, nullptr};
  ASSERT_EQ(NPERR_NO_ERROR, browser.NewInstance(&npp));
  NPStream stream;
  memset(&stream, 0, sizeof stream);
  for (NPReason reason : {(NPReason)NPRES_DONE, (NPReason)NPRES_NETWORK_ERR, (NPReason)NPRES_USER_BREAK,
                          (NPReason)999})
    EXPECT_EQ(NPERR_NO_ERROR, f->destroystream(&npp, &stream, reason)) << "reason " << reason;
  EXPECT_EQ(NPERR_NO_ERROR, browser.DestroyInstance(&npp));
}

// The run reads the delivered file and deletes it: its being gone shows the path
// reached the run.
TEST_F(InstanceTest, StreamAsFileHandsThePathToTheRun) {
  std::string file = std::string(krnhtest::Machine::Scratch()) + "\\delivered.acf";
  ASSERT_TRUE(krnhtest::Machine::WriteFile(file, "nothing for the run here\n"));
  NPP_t npp = {nullptr, nullptr};
  ASSERT_EQ(NPERR_NO_ERROR, browser.NewInstance(&npp));

  krnhtest::TestBrowser::Delivery d = browser.DeliverFile(&npp, file);
  EXPECT_TRUE(d.ok) << d.error;
  EXPECT_EQ(NPERR_NO_ERROR, d.newStream);
  EXPECT_EQ(NP_ASFILE, d.streamType);
  EXPECT_EQ(25, d.bytesWritten);
  EXPECT_TRUE(d.asFileCalled);
  EXPECT_EQ(NPERR_NO_ERROR, d.destroyStream);
  EXPECT_FALSE(krnhtest::Machine::Exists(file));

  // A null path goes on unchanged; the run then applies nothing.
  NPStream stream;
  memset(&stream, 0, sizeof stream);
  f->asfile(&npp, &stream, nullptr);
  f->asfile(&npp, &stream, "");
  EXPECT_EQ(NPERR_NO_ERROR, browser.DestroyInstance(&npp));
  EXPECT_EQ(0, HostAllocator::Outstanding());
}

TEST_F(InstanceTest, EachCompletedStreamRunsOnce) {
  NPP_t npp = {nullptr, nullptr};
  ASSERT_EQ(NPERR_NO_ERROR, browser.NewInstance(&npp));
  for (int i = 0; i < 2; ++i) {
    std::string file = std::string(krnhtest::Machine::Scratch()) + "\\again" + std::to_string(i) + ".acf";
    ASSERT_TRUE(krnhtest::Machine::WriteFile(file, std::string(10000, 'x') + "\n"));
    krnhtest::TestBrowser::Delivery d = browser.DeliverFile(&npp, file);
    EXPECT_TRUE(d.ok) << d.error;
    EXPECT_EQ(10001, d.bytesWritten);
    EXPECT_FALSE(krnhtest::Machine::Exists(file));
  }
  EXPECT_EQ(NPERR_NO_ERROR, browser.DestroyInstance(&npp));
}

// ---- The origin lock ----

// With no host software installed the run records the user's choice in hostcfg.ini of
// the Windows directory: a "Cancel" file that was applied leaves "reject" there.
const char kCancel[] = "MODE=Cancel\n";
std::string UserChoice() { return krnhtest::Machine::ReadIni("hostcfg.ini", "User Information", "USERCHOICE"); }

struct StreamCase {
  const char* name;
  std::string (*url)();  // null: a stream without a URL
  bool applied;
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

// A URL of exactly length characters on the first sign-up origin.
std::string SignupUrlOfLength(size_t length) {
  std::string url = krnhtest::SignupUrl("x");
  return url + std::string(length - url.size(), 'a');
}

class OriginLockTest : public InstanceTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(OriginLockTest, OnlyTheSignupServersFileIsApplied) {
  if (!kSignupOrigins[0]) GTEST_SKIP() << "this provider file lets files from any origin through";
  const StreamCase& c = GetParam();
  std::string file = std::string(krnhtest::Machine::Scratch()) + "\\KRNH0001.acf";
  ASSERT_TRUE(krnhtest::Machine::WriteFile(file, kCancel));
  NPP_t npp = {nullptr, nullptr};
  ASSERT_EQ(NPERR_NO_ERROR, browser.NewInstance(&npp));
  std::string url = c.url ? c.url() : std::string();
  krnhtest::TestBrowser::Delivery d = browser.DeliverFile(&npp, file, c.url ? url.c_str() : nullptr);
  EXPECT_TRUE(d.ok) << d.error;
  EXPECT_FALSE(krnhtest::Machine::Exists(file)) << "applied or not, the file goes";
  EXPECT_EQ(c.applied ? "reject" : "<missing>", UserChoice());
  std::vector<krnhtest::BoxRecord> boxes = machine.MessageBoxes();
  if (c.applied) {
    EXPECT_TRUE(boxes.empty());
  } else {
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(KRNH_FOREIGN_FILE_MESSAGE, boxes[0].text);
    EXPECT_EQ((UINT)(MB_OK | MB_ICONEXCLAMATION), boxes[0].style & (MB_TYPEMASK | MB_ICONMASK));
  }
  EXPECT_EQ(NPERR_NO_ERROR, browser.DestroyInstance(&npp));
}

INSTANTIATE_TEST_SUITE_P(
    Streams, OriginLockTest,
    ::testing::Values(StreamCase{"SignupServer", [] { return krnhtest::SignupUrl("KRNH0001.acf"); }, true},
                      StreamCase{"LongestUrlKept", [] { return SignupUrlOfLength(kStreamUrlSize - 1); }, true},
                      StreamCase{"UrlTooLongToKeep", [] { return SignupUrlOfLength(kStreamUrlSize); }, false},
                      StreamCase{"OtherServer", [] { return std::string("http://evil.example/KRNH0001.acf"); }, false},
                      StreamCase{"LocalFile", [] { return std::string("file:///C:/krnhtest/KRNH0001.acf"); }, false},
                      StreamCase{"EmptyUrl", [] { return std::string(); }, false},
                      StreamCase{"NoUrl", nullptr, false}),
    [](const ::testing::TestParamInfo<StreamCase>& i) { return std::string(i.param.name); });

// One instance, a "Cancel" file waiting, and streams opened by hand.
class HandOpenedStream : public InstanceTest {
 protected:
  void SetUp() override {
    InstanceTest::SetUp();
    ASSERT_TRUE(krnhtest::Machine::WriteFile(file, kCancel));
    ASSERT_EQ(NPERR_NO_ERROR, browser.NewInstance(&npp));
  }
  void TearDown() override { EXPECT_EQ(NPERR_NO_ERROR, browser.DestroyInstance(&npp)); }

  void Open(NPStream* stream, const char* url) {
    memset(stream, 0, sizeof *stream);
    stream->url = url;
    uint16 stype = NP_NORMAL;
    ASSERT_EQ(NPERR_NO_ERROR, f->newstream(&npp, nullptr, stream, 0, &stype));
  }

  const std::string file = std::string(krnhtest::Machine::Scratch()) + "\\KRNH0001.acf";
  const std::string signup = krnhtest::SignupUrl("KRNH0001.acf");
  const std::string foreign = "http://evil.example/KRNH0001.acf";
  NPP_t npp = {nullptr, nullptr};
};

// The stream record is the browser's: what it says later does not change what was kept.
TEST_F(HandOpenedStream, TheUrlIsKeptWhenTheStreamOpens) {
  if (!kSignupOrigins[0]) GTEST_SKIP() << "this provider file lets files from any origin through";
  NPStream stream;
  // Refused first: the applied run's "reject" would otherwise still be there.
  Open(&stream, foreign.c_str());
  stream.url = signup.c_str();
  f->asfile(&npp, &stream, file.c_str());
  EXPECT_EQ("<missing>", UserChoice()) << "opened from " << foreign;
  EXPECT_FALSE(krnhtest::Machine::Exists(file));

  ASSERT_TRUE(krnhtest::Machine::WriteFile(file, kCancel));
  Open(&stream, signup.c_str());
  stream.url = foreign.c_str();
  f->asfile(&npp, &stream, file.c_str());
  EXPECT_EQ("reject", UserChoice()) << "opened from " << signup;
  EXPECT_FALSE(krnhtest::Machine::Exists(file));
  EXPECT_EQ(1u, machine.MessageBoxes().size());
}

// The URL belongs to the stream that brought it; a file on another stream has none.
TEST_F(HandOpenedStream, AFileOnAnotherStreamThanTheOneOpenedIsRefused) {
  if (!kSignupOrigins[0]) GTEST_SKIP() << "this provider file lets files from any origin through";
  NPStream opened, other;
  Open(&opened, signup.c_str());
  other = opened;
  f->asfile(&npp, &other, file.c_str());
  EXPECT_EQ("<missing>", UserChoice());
  EXPECT_FALSE(krnhtest::Machine::Exists(file));
  EXPECT_EQ(1u, machine.MessageBoxes().size());
}

// A refused file that another program holds open, so that it cannot be removed, is
// emptied instead: it may hold a password.
TEST_F(HandOpenedStream, AForeignFileThatCannotBeRemovedIsEmptied) {
  if (!kSignupOrigins[0]) GTEST_SKIP() << "this provider file lets files from any origin through";
  ASSERT_TRUE(krnhtest::Machine::WriteFile(file, "MODE=Cancel\nPASSWORD=Tr1al-only\n"));
  NPStream stream;
  Open(&stream, foreign.c_str());
  {
    krnhtest::HeldFile held(file);
    ASSERT_TRUE(held.ok());
    f->asfile(&npp, &stream, file.c_str());
  }
  std::string left;
  ASSERT_TRUE(krnhtest::Machine::ReadFile(file, &left));
  EXPECT_EQ("", left);
  EXPECT_EQ("<missing>", UserChoice());
  EXPECT_EQ(1u, machine.MessageBoxes().size());
}

// Without a file there is nothing to refuse: no box.
TEST_F(HandOpenedStream, NoPathFromAnotherOriginShowsNothing) {
  NPStream stream;
  Open(&stream, foreign.c_str());
  f->asfile(&npp, &stream, nullptr);
  f->asfile(&npp, &stream, "");
  EXPECT_TRUE(machine.MessageBoxes().empty());
  EXPECT_EQ("<missing>", UserChoice());
  EXPECT_TRUE(krnhtest::Machine::Exists(file));
}

// ---- Printing ----

TEST_F(InstanceTest, PrintClearsPluginPrintedOnlyForAFullPage) {
  NPP_t npp = {nullptr, nullptr};
  ASSERT_EQ(NPERR_NO_ERROR, browser.NewInstance(&npp, NP_FULL));

  NPPrint full;
  memset(&full, 0x5A, sizeof full);
  full.mode = NP_FULL;
  full.print.fullPrint.pluginPrinted = 1;
  NPPrint expected = full;
  expected.print.fullPrint.pluginPrinted = 0;
  f->print(&npp, &full);
  EXPECT_EQ(0, memcmp(&expected, &full, sizeof full)) << "only pluginPrinted changes";

  for (uint16 mode : {(uint16)NP_EMBED, (uint16)0, (uint16)3}) {
    NPPrint other;
    memset(&other, 0x5A, sizeof other);
    other.mode = mode;
    NPPrint before = other;
    f->print(&npp, &other);
    EXPECT_EQ(0, memcmp(&before, &other, sizeof other)) << "mode " << mode;
  }
  f->print(&npp, nullptr);
  EXPECT_EQ(NPERR_NO_ERROR, browser.DestroyInstance(&npp));
}

// ---- The browser end to end ----

TEST_F(InstanceTest, OneInstanceFromStartToEnd) {
  std::vector<std::string> steps;
  browser.onStep = [&](const std::string& s) { steps.push_back(s); };
  browser.OpenFrame("Sign-up");
  std::string file = std::string(krnhtest::Machine::Scratch()) + "\\whole.acf";
  ASSERT_TRUE(krnhtest::Machine::WriteFile(file, "NextURL=http://example.invalid/\n"));
  EXPECT_TRUE(browser.RunInstance(file));
  EXPECT_FALSE(krnhtest::Machine::Exists(file));
  EXPECT_EQ(0, HostAllocator::Outstanding());
  EXPECT_EQ((WNDPROC)GetWindowLongPtrA(browser.child()->hwnd(), GWLP_WNDPROC), browser.child()->ownProc());
  browser.onStep = nullptr;  // steps goes before the browser does
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(0u, steps.back().find("NPP_Destroy()")) << steps.back();
}

}  // namespace
