// Instances, streams and printing, driven through the plug-in table as a browser does.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "config/provider_values.h"
#include "harness/machine.h"
#include "harness/test_browser.h"
#include "plugin/plugin.h"

namespace {

using krnhtest::HostAllocator;

// Runs the module linked into the test program rather than the built file, so that tests can look
// inside PluginInstance. The members are public because the case functions of HandOpenedStream are
// plain functions that reach them through a pointer to the fixture.
class InstanceTest : public ::testing::Test {
 public:
  void SetUp() override {
    browser.UseEntryPoints(krnhtest::LinkedEntryPoints());
    ASSERT_EQ(NPERR_NO_ERROR, browser.Start());
    // Points at the browser's own table, so calls through f take the same route as those
    // TestBrowser makes.
    f = &browser.pluginFuncs();
  }

  // Null before a successful newp and after destroy; in between, it is the record that the module
  // keeps in pdata.
  PluginInstance* Record(NPP_t& npp) { return static_cast<PluginInstance*>(npp.pdata); }

  // Declared before the browser and so destroyed after it.
  krnhtest::Machine machine;
  krnhtest::TestBrowser browser;
  NPPluginFuncs* f = nullptr;
};

// ---- A null instance handle, for every function ----

TEST_F(InstanceTest, NullInstanceIsRefusedOrIgnoredByEveryFunction) {
  // A real window goes in with the null instance, so that a takeover would show as a changed
  // procedure below.
  NPWindow window;
  memset(&window, 0, sizeof window);
  krnhtest::TopWindow top("null instance");
  window.window = top.hwnd();
  const LONG_PTR procBefore = GetWindowLongPtrA(top.hwnd(), GWLP_WNDPROC);
  // Just an address to recognise: destroy must leave the pointer as it is, and nothing reads
  // through it as saved data.
  NPSavedData* saved = reinterpret_cast<NPSavedData*>(&window);
  NPStream stream;
  memset(&stream, 0, sizeof stream);
  // A value that is no stream type, so any write to it would show.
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
  // The whole length is taken although the buffer is null, so write does not read the data.
  EXPECT_EQ(1000, f->write(nullptr, &stream, 0, 1000, nullptr));

  NPPrint print;
  // With a live instance a full-page record has pluginPrinted cleared. Here the instance is null,
  // so the record has to come back byte for byte.
  memset(&print, 0x5A, sizeof print);
  print.mode = NP_FULL;
  NPPrint printBefore = print;
  f->print(nullptr, &print);
  EXPECT_EQ(0, memcmp(&printBefore, &print, sizeof print));

  // No run without an instance: the delivered file stays.
  std::string file = std::string(krnhtest::Machine::Scratch()) + "\\null.acf";
  // This line makes the run record a choice and delete the file, so a run started by mistake would
  // leave traces.
  ASSERT_TRUE(krnhtest::Machine::WriteFile(file, "MODE=Cancel\n"));
  f->asfile(nullptr, &stream, file.c_str());
  EXPECT_TRUE(krnhtest::Machine::Exists(file));

  EXPECT_EQ(procBefore, GetWindowLongPtrA(top.hwnd(), GWLP_WNDPROC)) << "no window was taken over";
  // None of the three counts can be negative, so a sum of 0 means that not one request or release
  // reached the browser.
  EXPECT_EQ(0, HostAllocator::Allocations() + HostAllocator::FailedAllocations() + HostAllocator::Frees());
  EXPECT_TRUE(machine.MessageBoxes().empty());
}

// ---- NPP_New / NPP_Destroy ----

TEST_F(InstanceTest, NewAllocatesTheRecordThroughTheBrowserAndKeepsTheMode) {
  for (uint16 mode : {(uint16)NP_EMBED, (uint16)NP_FULL}) {
    // The counts start again for each mode, so the 1s below belong to this round alone.
    HostAllocator::Reset();
    NPP_t npp = {nullptr, nullptr};
    ASSERT_EQ(NPERR_NO_ERROR, f->newp(nullptr, &npp, mode, 0, nullptr, nullptr, nullptr));
    ASSERT_NE(nullptr, Record(npp));
    EXPECT_EQ(1, HostAllocator::Allocations());
    // The instance is one block of the record's own size; a further request at creation would have
    // raised the count above.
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
  // A valid handle without a record is destroyed with success, unlike a null handle, and the
  // browser is asked to free nothing.
  EXPECT_EQ(NPERR_NO_ERROR, f->destroy(&npp, nullptr));
  EXPECT_EQ(0, HostAllocator::Frees());
}

// The first destroy clears pdata. That is why the second finds no record, succeeds, and does not
// free the same block again.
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
  // A zeroed window record has a null handle. Before any window has been set this counts as
  // success and changes nothing.
  memset(&none, 0, sizeof none);
  EXPECT_EQ(NPERR_NO_ERROR, f->setwindow(&npp, &none)) << "a null handle before any window";
  EXPECT_EQ(nullptr, Record(npp)->pluginWindow);

  // A handle without a record: nothing can hold the window.
  krnhtest::TopWindow top("record");
  // The window's previous procedure is kept with the instance. Without a record there would be no
  // place to restore it from, so the window must be refused before it is touched.
  NPP_t empty = {nullptr, nullptr};
  none.window = top.hwnd();
  WNDPROC before = (WNDPROC)GetWindowLongPtrA(top.hwnd(), GWLP_WNDPROC);
  EXPECT_EQ(NPERR_GENERIC_ERROR, f->setwindow(&empty, &none));
  EXPECT_EQ(before, (WNDPROC)GetWindowLongPtrA(top.hwnd(), GWLP_WNDPROC));

  EXPECT_EQ(NPERR_NO_ERROR, browser.DestroyInstance(&npp));
  EXPECT_TRUE(machine.MessageBoxes().empty());
}

// ---- Streams ----

// A stream record as a browser fills it, from a URL (null: none).
NPStream StreamFrom(const char* url) {
  // The zeroing leaves pdata null, which tests of the verdict rely on. The URL is not copied here,
  // so the caller's string must last as long as the record uses it.
  NPStream stream;
  memset(&stream, 0, sizeof stream);
  stream.url = url;
  return stream;
}

TEST_F(InstanceTest, NewStreamAsksForAFile) {
  NPP_t npp = {nullptr, nullptr};
  ASSERT_EQ(NPERR_NO_ERROR, browser.NewInstance(&npp));
  for (const char* type : {(const char*)ProviderMimeType, "text/html", (const char*)nullptr}) {
    for (NPBool seekable : {(NPBool)0, (NPBool)1}) {
      NPStream stream = StreamFrom("http://evil.example/");
      // Starts as another type, so that NP_ASFILE below must have been written by the module. It
      // is asked for even with a foreign URL or a wrong type; the refusal comes later, when the
      // file is delivered.
      uint16 stype = NP_NORMAL;
      EXPECT_EQ(NPERR_NO_ERROR, f->newstream(&npp, (NPMIMEType)type, &stream, seekable, &stype));
      EXPECT_EQ(NP_ASFILE, stype);
      EXPECT_NE(nullptr, stream.pdata) << "the verdict is kept with the stream";
      EXPECT_EQ(NPERR_NO_ERROR, f->destroystream(&npp, &stream, NPRES_DONE));
      // The pointer is cleared when the stream ends, so a later call on the same record does not
      // find a freed verdict.
      EXPECT_EQ(nullptr, stream.pdata);
    }
  }
  EXPECT_EQ(NPERR_NO_ERROR, browser.DestroyInstance(&npp));
  EXPECT_EQ(0, HostAllocator::Outstanding());
}

TEST_F(InstanceTest, WriteReadyAndWriteTakeEverything) {
  NPP_t npp = {nullptr, nullptr};
  ASSERT_EQ(NPERR_NO_ERROR, browser.NewInstance(&npp));
  NPStream stream = StreamFrom(nullptr);
  char buffer[16] = "untouched";
  // 268435455 is 0x0FFFFFFF. Asking again gives the same figure, so it does not run down as data
  // comes in.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(268435455, f->writeready(&npp, &stream));
  // Lengths far beyond the 16-byte buffer are accepted too, which works because write only hands
  // the length back.
  for (int32 len : {0, 1, 1000, 0x0FFFFFFF, 0x7FFFFFFF}) EXPECT_EQ(len, f->write(&npp, &stream, 17, len, buffer));
  EXPECT_STREQ("untouched", buffer);
  EXPECT_EQ(NPERR_NO_ERROR, browser.DestroyInstance(&npp));
}

TEST_F(InstanceTest, DestroyStreamSucceedsForEveryReason) {
  NPP_t npp = {nullptr, nullptr};
  ASSERT_EQ(NPERR_NO_ERROR, browser.NewInstance(&npp));
  NPStream stream = StreamFrom(nullptr);
  // 999 is none of the defined reasons. The one record is opened again in each round, which is
  // possible because the stream before it has ended.
  for (NPReason reason :
       {(NPReason)NPRES_DONE, (NPReason)NPRES_NETWORK_ERR, (NPReason)NPRES_USER_BREAK, (NPReason)999}) {
    uint16 stype = 0;
    ASSERT_EQ(NPERR_NO_ERROR, f->newstream(&npp, (NPMIMEType)ProviderMimeType, &stream, 0, &stype));
    EXPECT_EQ(NPERR_NO_ERROR, f->destroystream(&npp, &stream, reason)) << "reason " << reason;
  }
  EXPECT_EQ(NPERR_NO_ERROR, browser.DestroyInstance(&npp));
  EXPECT_EQ(0, HostAllocator::Outstanding());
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
  // The text is 24 characters and a line feed.
  EXPECT_EQ(25, d.bytesWritten);
  EXPECT_TRUE(d.asFileCalled);
  EXPECT_EQ(NPERR_NO_ERROR, d.destroyStream);
  EXPECT_FALSE(krnhtest::Machine::Exists(file));

  // No path: nothing to run, nothing to refuse.
  const std::string url = krnhtest::SignupUrl("x.acf");
  NPStream stream = StreamFrom(url.c_str());
  // This record was never opened, yet no box appears: an absent or empty path is dealt with before
  // the verdict is looked for.
  f->asfile(&npp, &stream, nullptr);
  f->asfile(&npp, &stream, "");
  EXPECT_EQ(NPERR_NO_ERROR, browser.DestroyInstance(&npp));
  EXPECT_EQ(0, HostAllocator::Outstanding());
  EXPECT_TRUE(machine.MessageBoxes().empty());
}

TEST_F(InstanceTest, EachCompletedStreamRunsOnce) {
  NPP_t npp = {nullptr, nullptr};
  ASSERT_EQ(NPERR_NO_ERROR, browser.NewInstance(&npp));
  for (int i = 0; i < 2; ++i) {
    // Each round has a file of its own, as the run deletes the one it reads. The second round
    // shows that an instance takes another stream once the first has ended.
    std::string file = std::string(krnhtest::Machine::Scratch()) + "\\again" + std::to_string(i) + ".acf";
    ASSERT_TRUE(krnhtest::Machine::WriteFile(file, std::string(10000, 'x') + "\n"));
    krnhtest::TestBrowser::Delivery d = browser.DeliverFile(&npp, file);
    EXPECT_TRUE(d.ok) << d.error;
    // 10000 letters and the line feed.
    EXPECT_EQ(10001, d.bytesWritten);
    EXPECT_FALSE(krnhtest::Machine::Exists(file));
  }
  EXPECT_EQ(NPERR_NO_ERROR, browser.DestroyInstance(&npp));
}

// ---- The sign-up lock: origin and type ----

// With no host software installed the run records the user's choice in hostcfg.ini of
// the Windows directory: a "Cancel" file that was applied leaves "reject" there.
const char kCancel[] = "MODE=Cancel\n";
// The tests read "<missing>" as no choice recorded, and "reject" as a Cancel file that was
// applied.
std::string UserChoice() { return krnhtest::Machine::ReadIni("hostcfg.ini", "User Information", "USERCHOICE"); }

// The file's bytes and attributes, to show that a refusal left it exactly as it was.
struct FileState {
  bool exists = false;
  std::string bytes;
  // The value GetFileAttributesA returns for a file that is not there, so the default describes an
  // absent file.
  DWORD attributes = INVALID_FILE_ATTRIBUTES;
  // The attributes are compared as well as the bytes, so a read-only flag cleared on the way to a
  // refusal would show.
  bool operator==(const FileState& o) const {
    return exists == o.exists && bytes == o.bytes && attributes == o.attributes;
  }
};
FileState StateOf(const std::string& path) {
  FileState s;
  s.exists = krnhtest::Machine::ReadFile(path, &s.bytes);
  s.attributes = GetFileAttributesA(path.c_str());
  return s;
}

// Checks the one box of a refusal. A failed ASSERT leaves only this function, and the calling test
// goes on.
void ExpectTheRefusalBox(const std::vector<krnhtest::BoxRecord>& boxes) {
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ(KRNH_FOREIGN_FILE_MESSAGE, boxes[0].text);
  // The masks keep just the button and icon bits, so other flags, such as those that set modality,
  // do not matter here.
  EXPECT_EQ((UINT)(MB_OK | MB_ICONEXCLAMATION), boxes[0].style & (MB_TYPEMASK | MB_ICONMASK));
}

struct StreamCase {
  const char* name;
  // A function rather than a string, so that the URL is built when the test runs and not while the
  // list of cases is set up.
  std::string (*url)();  // null: a stream without a URL
  const char* type;      // null: a stream without a type
  bool applied;
};

// Makes a failure show the case by name; otherwise googletest would print the bytes of the struct.
void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

std::string Signup() { return krnhtest::SignupUrl("KRNH0001.acf"); }

class SignupLockTest : public InstanceTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(SignupLockTest, OnlyTheSignupServersFileOfTheRegisteredTypeIsApplied) {
  // A null first entry means the list of origins is empty and the lock is off, in which case the
  // refusals expected below would not happen.
  if (!kSignupOrigins[0]) GTEST_SKIP() << "this provider file lets files from any origin through";
  const StreamCase& c = GetParam();
  std::string file = std::string(krnhtest::Machine::Scratch()) + "\\KRNH0001.acf";
  ASSERT_TRUE(krnhtest::Machine::WriteFile(file, kCancel));
  // Taken right after the file is written, so that it holds the attributes the system gave the new
  // file.
  const FileState before = StateOf(file);
  NPP_t npp = {nullptr, nullptr};
  ASSERT_EQ(NPERR_NO_ERROR, browser.NewInstance(&npp));
  // The browser is handed pointers into these two strings, so both are locals that last until the
  // delivery is over.
  std::string url = c.url ? c.url() : std::string();
  std::string type = c.type ? c.type : "";
  browser.streamType = c.type ? type.c_str() : nullptr;
  krnhtest::TestBrowser::Delivery d = browser.DeliverFile(&npp, file, c.url ? url.c_str() : nullptr);
  // True for refused files as well: the browser is not told of a refusal, which shows only in the
  // box and in the file left behind.
  EXPECT_TRUE(d.ok) << d.error;
  if (c.applied) {
    EXPECT_FALSE(krnhtest::Machine::Exists(file)) << "an applied file goes after the read";
    EXPECT_EQ("reject", UserChoice());
    EXPECT_TRUE(machine.MessageBoxes().empty());
  } else {
    EXPECT_TRUE(before == StateOf(file)) << "a refused file is left as it was";
    EXPECT_EQ("<missing>", UserChoice());
    ExpectTheRefusalBox(machine.MessageBoxes());
  }
  EXPECT_EQ(NPERR_NO_ERROR, browser.DestroyInstance(&npp));
  EXPECT_EQ(0, HostAllocator::Outstanding());
}

// The type is compared without regard to case, and only up to a ";" and the space before it: the
// registered type followed by " ;q=1" passes. The rest must match in full, so one more letter or a
// shortened name is refused. The query of 5000 letters shows that a long URL is still judged by
// its origin.
INSTANTIATE_TEST_SUITE_P(
    Streams, SignupLockTest,
    ::testing::Values(StreamCase{"SignupServer", Signup, ProviderMimeType, true},
                      StreamCase{"UrlOf5000Bytes", [] { return Signup() + "?" + std::string(5000, 'a'); },
                                 ProviderMimeType, true},
                      StreamCase{"TypeInCapitals", Signup, "APPLICATION/X-KRN-AUTOCONFIGURE", true},
                      StreamCase{"TypeWithParameters", Signup, ProviderMimeType "; charset=windows-1252", true},
                      StreamCase{"TypeWithSpaceBeforeParameters", Signup, ProviderMimeType " ;q=1", true},
                      StreamCase{"HtmlFromTheSignupServer", Signup, "text/html", false},
                      StreamCase{"PlainTextFromTheSignupServer", Signup, "text/plain; charset=utf-8", false},
                      StreamCase{"TypeLongerThanRegistered", Signup, ProviderMimeType "x", false},
                      StreamCase{"TypeShorterThanRegistered", Signup, "application/x-krn", false},
                      StreamCase{"EmptyType", Signup, "", false}, StreamCase{"NoType", Signup, nullptr, false},
                      StreamCase{"OtherServer", [] { return std::string("http://evil.example/KRNH0001.acf"); },
                                 ProviderMimeType, false},
                      StreamCase{"LocalFile", [] { return std::string("file:///C:/krnhtest/KRNH0001.acf"); },
                                 ProviderMimeType, false},
                      StreamCase{"EmptyUrl", [] { return std::string(); }, ProviderMimeType, false},
                      StreamCase{"NoUrl", nullptr, ProviderMimeType, false}),
    [](const ::testing::TestParamInfo<StreamCase>& i) { return std::string(i.param.name); });

// One instance, a "Cancel" file waiting, and streams opened by hand.
class HandOpenedStream : public InstanceTest {
 public:
  void SetUp() override {
    // Goes first because it starts the browser and sets f, which NewInstance and Open need.
    InstanceTest::SetUp();
    if (!kSignupOrigins[0]) GTEST_SKIP() << "this provider file lets files from any origin through";
    ASSERT_TRUE(krnhtest::Machine::WriteFile(file, kCancel));
    ASSERT_EQ(NPERR_NO_ERROR, browser.NewInstance(&npp));
  }
  // Also runs after a skipped or failed SetUp and after tests that destroy npp themselves, hence
  // the check of pdata. Destroying the instance must release the verdicts of streams a test left
  // open, or the count below is not 0.
  void TearDown() override {
    for (NPP_t* instance : {&npp, &other})
      if (instance->pdata) {
        EXPECT_EQ(NPERR_NO_ERROR, browser.DestroyInstance(instance));
      }
    EXPECT_EQ(0, HostAllocator::Outstanding()) << "every verdict goes with its stream or its instance";
  }

  // Overwrites the whole record, pdata included, without ending a stream that was open on it.
  // AReusedRecordIsDecidedAnew depends on that. A failed ASSERT leaves only this helper.
  void Open(NPStream* stream, const char* url, const char* type = ProviderMimeType) {
    *stream = StreamFrom(url);
    uint16 stype = NP_NORMAL;
    ASSERT_EQ(NPERR_NO_ERROR, f->newstream(&npp, (NPMIMEType)type, stream, 0, &stype));
  }
  // Reads the recorded choice, which stays once it is written. After one applied file this is true
  // for the rest of the test, so later steps have to look at the file instead.
  bool Applied() { return UserChoice() == "reject"; }

  const std::string file = std::string(krnhtest::Machine::Scratch()) + "\\KRNH0001.acf";
  const std::string signup = krnhtest::SignupUrl("KRNH0001.acf");
  const std::string foreign = "http://evil.example/KRNH0001.acf";
  NPP_t npp = {nullptr, nullptr};
  NPP_t other = {nullptr, nullptr};  // a second instance, for the cases that want one
};

// The stream record is the browser's: what it says later does not change what was decided.
TEST_F(HandOpenedStream, TheVerdictIsMadeWhenTheStreamOpens) {
  NPStream stream;
  Open(&stream, foreign.c_str());
  // The URL now names the sign-up server, but the verdict was fixed in newstream; asfile must not
  // read the URL again.
  stream.url = signup.c_str();
  f->asfile(&npp, &stream, file.c_str());
  EXPECT_FALSE(Applied()) << "opened from " << foreign;
  EXPECT_TRUE(krnhtest::Machine::Exists(file));
  EXPECT_EQ(NPERR_NO_ERROR, f->destroystream(&npp, &stream, NPRES_DONE));

  // The same record and file serve again: the stream before it has ended, and a refused file is
  // still in place.
  Open(&stream, signup.c_str());
  stream.url = foreign.c_str();
  f->asfile(&npp, &stream, file.c_str());
  EXPECT_TRUE(Applied()) << "opened from " << signup;
  EXPECT_FALSE(krnhtest::Machine::Exists(file));
  // The one box is from the foreign stream; the applied file adds none.
  EXPECT_EQ(1u, machine.MessageBoxes().size());
  EXPECT_EQ(NPERR_NO_ERROR, f->destroystream(&npp, &stream, NPRES_DONE));
}

// A page that embeds two objects, or a browser that prefetches: the sign-up stream keeps
// its verdict while others open and close on the same instance.
TEST_F(HandOpenedStream, StreamsOpenTogetherKeepTheirOwnVerdicts) {
  // Four records are open on one instance at once, so a single verdict kept for the instance would
  // be overwritten by the later, foreign ones.
  NPStream genuine, others[3];
  Open(&genuine, signup.c_str());
  Open(&others[0], foreign.c_str());
  Open(&others[1], signup.c_str(), "text/html");
  Open(&others[2], nullptr);
  // Ends a stream opened between the others, so that removing its verdict is shown not to disturb
  // the rest.
  EXPECT_EQ(NPERR_NO_ERROR, f->destroystream(&npp, &others[1], NPRES_DONE));
  f->asfile(&npp, &genuine, file.c_str());
  EXPECT_TRUE(Applied());
  EXPECT_FALSE(krnhtest::Machine::Exists(file));
  EXPECT_TRUE(machine.MessageBoxes().empty());
  // The instance goes with two streams still open: their verdicts go with it.
  EXPECT_EQ(NPERR_NO_ERROR, browser.DestroyInstance(&npp));
}

// A browser may keep a copy of a stream's record and put it back: the record is then its
// stream's own again, with its verdict.
TEST_F(HandOpenedStream, ARecordPutBackKeepsItsVerdict) {
  NPStream genuine;
  Open(&genuine, signup.c_str());
  const NPStream saved = genuine;
  genuine.pdata = &genuine;  // spoiled for a while
  genuine = saved;
  // The verdict is found again because both the record's address and its pdata are what they were
  // at newstream. The next test shows that the same contents at another address are refused.
  f->asfile(&npp, &genuine, file.c_str());
  EXPECT_TRUE(Applied());
  EXPECT_FALSE(krnhtest::Machine::Exists(file));
  EXPECT_TRUE(machine.MessageBoxes().empty());
  EXPECT_EQ(NPERR_NO_ERROR, f->destroystream(&npp, &genuine, NPRES_DONE));
}

// A file on a record the module never saw opened, or on one whose stream has ended, is
// refused and left alone.
TEST_F(HandOpenedStream, AFileOnAStreamNotOpenIsRefused) {
  // Each case leaves the record in a state for which the module holds no verdict on npp. The
  // functions capture nothing, so that they convert to plain pointers, and get the fixture as an
  // argument.
  struct Case {
    const char* name;
    void (*make)(HandOpenedStream* t, NPStream* s);
  } cases[] = {
      {"a copy of an open record",
       [](HandOpenedStream* t, NPStream* s) {
         // Static, so that the record the verdict belongs to still exists after this function
         // returns, when only the copy is delivered.
         static NPStream opened;
         t->Open(&opened, t->signup.c_str());
         *s = opened;
       }},
      {"a record never opened", [](HandOpenedStream* t, NPStream* s) { *s = StreamFrom(t->signup.c_str()); }},
      {"a record never opened, pdata set",
       [](HandOpenedStream* t, NPStream* s) {
         *s = StreamFrom(t->signup.c_str());
         // Set, but to no verdict. The module must find that out by comparing the pointer with
         // those it handed out, not by reading through it.
         s->pdata = s;
       }},
      {"a destroyed stream",
       [](HandOpenedStream* t, NPStream* s) {
         t->Open(s, t->signup.c_str());
         // Kept so that it can be put back once the verdict is freed. From then on the pointer is
         // stale and must be recognised without being read.
         void* verdict = s->pdata;
         EXPECT_EQ(NPERR_NO_ERROR, t->f->destroystream(&t->npp, s, NPRES_DONE));
         // The second call finds pdata null, so it succeeds and frees nothing more.
         EXPECT_EQ(NPERR_NO_ERROR, t->f->destroystream(&t->npp, s, NPRES_DONE)) << "destroyed twice";
         s->pdata = verdict;  // as the browser left it
       }},
      {"a stream of another instance",
       [](HandOpenedStream* t, NPStream* s) {
         // TearDown destroys this second instance, and the verdict of its stream goes with it.
         ASSERT_EQ(NPERR_NO_ERROR, t->browser.NewInstance(&t->other));
         uint16 stype = 0;
         *s = StreamFrom(t->signup.c_str());
         ASSERT_EQ(NPERR_NO_ERROR, t->f->newstream(&t->other, (NPMIMEType)ProviderMimeType, s, 0, &stype));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t boxesBefore = machine.MessageBoxes().size();
    NPStream stream;
    c.make(this, &stream);
    // The delivery names npp in each case, also for the stream that was opened on the other
    // instance, so the verdict has to be looked up by instance too.
    f->asfile(&npp, &stream, file.c_str());
    EXPECT_FALSE(Applied());
    EXPECT_TRUE(krnhtest::Machine::Exists(file));
    // The list of boxes grows over the whole test, so each case is measured against its count at
    // the start.
    EXPECT_EQ(boxesBefore + 1, machine.MessageBoxes().size());
  }
}

// A refused file may be the user's own: read-only or held open by another program, it
// is left exactly as it was.
TEST_F(HandOpenedStream, ARefusedFileIsNeverChanged) {
  // The text is one the run would act on, so a delivery that got past the refusal would change the
  // file and record a choice.
  const std::string own = std::string(krnhtest::Machine::Scratch()) + "\\precious.doc";
  ASSERT_TRUE(krnhtest::Machine::WriteFile(own, "MODE=Cancel\nthe user's own words\n"));
  const std::string url = "file:///C:/krnhtest/precious.doc";
  for (DWORD attributes : {(DWORD)FILE_ATTRIBUTE_ARCHIVE, (DWORD)FILE_ATTRIBUTE_READONLY}) {
    for (bool held : {false, true}) {
      SCOPED_TRACE(std::string(held ? "held open, " : "") + (attributes == FILE_ATTRIBUTE_READONLY ? "read-only" : ""));
      ASSERT_TRUE(SetFileAttributesA(own.c_str(), attributes));
      // Read before the file is held and compared after it is released, so that the hold does not
      // get in the way of the test's own reading.
      const FileState before = StateOf(own);
      NPStream stream;
      Open(&stream, url.c_str());
      {
        // With held false the pointer is null and nothing holds the file. The block around it ends
        // the hold before the state is compared.
        std::unique_ptr<krnhtest::HeldFile> hold(held ? new krnhtest::HeldFile(own) : nullptr);
        f->asfile(&npp, &stream, own.c_str());
      }
      EXPECT_TRUE(before == StateOf(own));
      EXPECT_EQ(NPERR_NO_ERROR, f->destroystream(&npp, &stream, NPRES_DONE));
    }
  }
  // Windows does not delete a read-only file, so the flag is taken off again before the scratch
  // files are cleaned up.
  SetFileAttributesA(own.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_FALSE(Applied());
  // Two attributes, each with the file held and not held, make four refusals with one box each.
  EXPECT_EQ(4u, machine.MessageBoxes().size());
}

// A stream brings one file: a second on the same stream is neither run nor refused.
TEST_F(HandOpenedStream, ASecondFileOnTheSameStreamIsIgnored) {
  const std::string second = std::string(krnhtest::Machine::Scratch()) + "\\second.acf";
  ASSERT_TRUE(krnhtest::Machine::WriteFile(second, "MODE=Configuration\n"));
  // The foreign stream has to come first: it leaves the file in place, whereas the sign-up stream
  // applies and deletes it.
  for (const std::string* url : {&foreign, &signup}) {
    NPStream stream;
    Open(&stream, url->c_str());
    f->asfile(&npp, &stream, file.c_str());
    // The stream has spent its verdict on the first file. This call must return without a run, and
    // on the foreign stream without a second box.
    f->asfile(&npp, &stream, second.c_str());
    EXPECT_TRUE(krnhtest::Machine::Exists(second)) << *url;
    EXPECT_EQ(NPERR_NO_ERROR, f->destroystream(&npp, &stream, NPRES_DONE));
  }
  EXPECT_EQ("reject", UserChoice()) << "the second file would have written accept";
  EXPECT_EQ(1u, machine.MessageBoxes().size()) << "the foreign stream's first file only";
}

// A record the browser reuses for a new stream, without ending the old one, gets the
// new stream's verdict.
TEST_F(HandOpenedStream, AReusedRecordIsDecidedAnew) {
  // Goes through both orders, so that neither an old refusal nor an old permission carries over to
  // the new stream on the record.
  NPStream stream;
  Open(&stream, foreign.c_str());
  Open(&stream, signup.c_str());
  f->asfile(&npp, &stream, file.c_str());
  EXPECT_TRUE(Applied());
  // The file was deleted when it was applied, so the second half needs a new one.
  ASSERT_TRUE(krnhtest::Machine::WriteFile(file, kCancel));
  Open(&stream, signup.c_str());
  Open(&stream, foreign.c_str());
  f->asfile(&npp, &stream, file.c_str());
  // The choice is still "reject" from the first half, so here only the file's survival shows the
  // refusal.
  EXPECT_TRUE(krnhtest::Machine::Exists(file));
  EXPECT_EQ(NPERR_NO_ERROR, f->destroystream(&npp, &stream, NPRES_DONE));
}

// Without a file there is nothing to refuse: no box.
TEST_F(HandOpenedStream, NoPathFromAnotherOriginShowsNothing) {
  NPStream stream;
  Open(&stream, foreign.c_str());
  // The stream is a foreign one, for which a real path would bring up the box; with no path and
  // with an empty one, none appears.
  f->asfile(&npp, &stream, nullptr);
  f->asfile(&npp, &stream, "");
  EXPECT_TRUE(machine.MessageBoxes().empty());
  EXPECT_FALSE(Applied());
  EXPECT_TRUE(krnhtest::Machine::Exists(file));
  EXPECT_EQ(NPERR_NO_ERROR, f->destroystream(&npp, &stream, NPRES_DONE));
}

// ---- One run, one box at a time ----

// A browser that goes on delivering while the refusal box is open: from inside its loop,
// files on other streams of this and another instance, foreign and genuine. Not one of
// them gets a box, a run or a change.
TEST_F(HandOpenedStream, FilesDeliveredWhileTheBoxIsOpenAreRefusedSilently) {
  const std::string nested = std::string(krnhtest::Machine::Scratch()) + "\\nested.acf";
  ASSERT_TRUE(krnhtest::Machine::WriteFile(nested, "MODE=Cancel\n"));
  ASSERT_EQ(NPERR_NO_ERROR, browser.NewInstance(&other));
  int opened = 0;
  // The function runs from inside the box opened by the asfile call below, so each call it makes
  // enters the module a second time while the first is still under way.
  krnhtest::WhileMessageBoxesOpen([&](const krnhtest::BoxRecord&) {
    if (++opened > 3) return;  // the old module nested boxes without end
    // Two instances with two URLs each make four deliveries inside the one box. The sign-up ones
    // are held back too, since a run is not started while a box is open.
    for (NPP_t* instance : {&npp, &other}) {
      for (const std::string* url : {&foreign, &signup}) {
        NPStream s = StreamFrom(url->c_str());
        uint16 stype = 0;
        // Opening and ending streams still works while the box is up; it is the delivery of the
        // file that is turned away.
        ASSERT_EQ(NPERR_NO_ERROR, f->newstream(instance, (NPMIMEType)ProviderMimeType, &s, 0, &stype));
        f->asfile(instance, &s, nested.c_str());
        EXPECT_EQ(NPERR_NO_ERROR, f->destroystream(instance, &s, NPRES_DONE));
      }
    }
  });
  NPStream stream;
  Open(&stream, foreign.c_str());
  f->asfile(&npp, &stream, file.c_str());
  // The function refers to locals of this test, so it is taken off before they go out of scope and
  // before the next file is delivered.
  krnhtest::WhileMessageBoxesOpen(nullptr);
  EXPECT_EQ(1, opened) << "one box at a time";
  EXPECT_EQ(1u, machine.MessageBoxes().size());
  EXPECT_TRUE(krnhtest::Machine::Exists(nested));
  EXPECT_EQ("<missing>", UserChoice());
  EXPECT_EQ(NPERR_NO_ERROR, f->destroystream(&npp, &stream, NPRES_DONE));
  EXPECT_EQ(NPERR_NO_ERROR, browser.DestroyInstance(&other));

  // Once the box has gone, the next genuine file is applied.
  Open(&stream, signup.c_str());
  // Uses the file that was turned away four times above. That it is applied now shows both that it
  // was left whole and that the module did not stay locked after the box closed.
  f->asfile(&npp, &stream, nested.c_str());
  EXPECT_TRUE(Applied());
  EXPECT_EQ(NPERR_NO_ERROR, f->destroystream(&npp, &stream, NPRES_DONE));
}

// ---- The browser's frame is the one closed ----

struct CloseCase {
  const char* name;
  const char* frameTitle;  // the top-level window that holds the instance
  bool withWindow;         // the instance was given its window
  bool frameCloses;        // else the notes window, first in Z order, gets the close
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class CloseTest : public InstanceTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseTest, TheRunClosesTheFrameThatHoldsTheInstance) {
  const CloseCase& c = GetParam();
  krnhtest::TopWindow frame(c.frameTitle);
  krnhtest::ShowFrame(frame.hwnd());
  krnhtest::ChildWindow child(frame.hwnd());
  // Another program's window, made last: above the browser in the Z order.
  krnhtest::TopWindow notes("Notes on Netscape - draft.txt");
  std::string file = std::string(krnhtest::Machine::Scratch()) + "\\KRNH0001.acf";
  ASSERT_TRUE(krnhtest::Machine::WriteFile(file, kCancel));
  NPP_t npp = {nullptr, nullptr};
  ASSERT_EQ(NPERR_NO_ERROR, browser.NewInstance(&npp));
  if (c.withWindow) {
    // The instance gets the child and not the frame, so the module has to climb from this window
    // to the top-level one that holds it.
    ASSERT_EQ(NPERR_NO_ERROR, browser.SetWindow(&npp, child.hwnd()));
  }
  EXPECT_TRUE(browser.DeliverFile(&npp, file).ok);
  EXPECT_EQ(NPERR_NO_ERROR, browser.DestroyInstance(&npp));
  ASSERT_EQ("reject", UserChoice());
  // The frame is pumped before notes.closed() is read, because a posted close reaches a window
  // only when its messages are dispatched. Exactly one of the two windows is expected to close.
  EXPECT_EQ(c.frameCloses, frame.PumpUntilIdle());
  EXPECT_EQ(!c.frameCloses, notes.closed());
}

// The frame gets the close only if it both holds the instance and has a browser's title. "Sign-up
// - Mosaic" holds the instance but fails on the title, and without a window the module has nothing
// to climb from. In both cases the close goes to the notes window, whose title also has "Netscape"
// in it.
INSTANTIATE_TEST_SUITE_P(Frames, CloseTest,
                         ::testing::Values(CloseCase{"BrowserFrame", "Netscape - Sign-up", true, true},
                                           CloseCase{"FrameOfAnotherTitle", "Sign-up - Mosaic", true, false},
                                           CloseCase{"NoInstanceWindow", "Netscape - Sign-up", false, false}),
                         [](const ::testing::TestParamInfo<CloseCase>& i) { return std::string(i.param.name); });

// ---- Calls in any order ----

TEST_F(InstanceTest, CallsBeforeInitializeAndAfterShutdownAreRefused) {
  krnhtest::TopWindow top("Netscape - Sign-up");
  krnhtest::ChildWindow child(top.hwnd());
  std::string file = std::string(krnhtest::Machine::Scratch()) + "\\KRNH0001.acf";
  ASSERT_TRUE(krnhtest::Machine::WriteFile(file, kCancel));
  NPP_t live = {nullptr, nullptr};
  ASSERT_EQ(NPERR_NO_ERROR, browser.NewInstance(&live));
  ASSERT_EQ(NPERR_NO_ERROR, browser.SetWindow(&live, child.hwnd()));
  const std::string url = krnhtest::SignupUrl("KRNH0001.acf");
  // This stream is left open across the shutdown on purpose, so that NP_Shutdown has both an
  // instance and a verdict to free.
  NPStream open = StreamFrom(url.c_str());
  uint16 stype = 0;
  ASSERT_EQ(NPERR_NO_ERROR, f->newstream(&live, (NPMIMEType)ProviderMimeType, &open, 0, &stype));
  ASSERT_EQ(NPERR_NO_ERROR, browser.Shutdown());
  // What the browser left open is freed, and its window has its own procedure back.
  EXPECT_EQ(0, HostAllocator::Outstanding());
  EXPECT_EQ(child.ownProc(), (WNDPROC)GetWindowLongPtrA(child.hwnd(), GWLP_WNDPROC));

  // The stale handle, and a new one, after NP_Shutdown; then the same before NP_Initialize.
  for (int round = 0; round < 2; ++round) {
    // Round 0 has neither a host table nor a new plug-in table. GetEntryPoints at its end brings
    // round 1 to the state before NP_Initialize, where the same answers are expected.
    SCOPED_TRACE(round ? "before NP_Initialize" : "after NP_Shutdown");
    NPP_t fresh = {nullptr, nullptr};
    EXPECT_EQ(NPERR_INVALID_FUNCTABLE_ERROR,
              f->newp((NPMIMEType)ProviderMimeType, &fresh, NP_EMBED, 0, nullptr, nullptr, nullptr));
    EXPECT_EQ(nullptr, fresh.pdata);
    for (NPP_t* npp : {&live, &fresh}) {
      // Neither handle has a live record, so the window must stay as it is; its procedure is
      // compared once more after the rounds.
      EXPECT_EQ(NPERR_GENERIC_ERROR, browser.SetWindow(npp, child.hwnd()));
      EXPECT_EQ(NPERR_INVALID_INSTANCE_ERROR, f->newstream(npp, (NPMIMEType)ProviderMimeType, &open, 0, &stype));
      // Returns nothing, so its effect is checked after the rounds: the file is still there, no
      // choice is recorded and no box was shown.
      f->asfile(npp, &open, file.c_str());
      EXPECT_EQ(NPERR_INVALID_INSTANCE_ERROR, f->destroystream(npp, &open, NPRES_DONE));
    }
    // In round 0 pdata points to the freed record and in round 1 to the handle itself. Both are
    // unknown to the module, which reports an error and clears the pointer; the second call then
    // finds null and succeeds.
    EXPECT_EQ(NPERR_INVALID_INSTANCE_ERROR, browser.DestroyInstance(&live)) << "freed at NP_Shutdown";
    EXPECT_EQ(NPERR_NO_ERROR, browser.DestroyInstance(&live)) << "and forgotten";
    live.pdata = &live;  // a handle the browser made up
    if (round == 0) {
      ASSERT_EQ(NPERR_NO_ERROR, browser.GetEntryPoints());
    }
  }
  EXPECT_EQ(child.ownProc(), (WNDPROC)GetWindowLongPtrA(child.hwnd(), GWLP_WNDPROC));
  EXPECT_TRUE(krnhtest::Machine::Exists(file));
  EXPECT_EQ("<missing>", UserChoice());
  EXPECT_TRUE(machine.MessageBoxes().empty());
  EXPECT_EQ(0, HostAllocator::Outstanding());
  // Both date from before the shutdown, so the newp calls refused in the rounds did not ask the
  // browser for memory.
  EXPECT_EQ(2, HostAllocator::Allocations()) << "the instance and its one stream";
}

TEST_F(InstanceTest, NullStreamRecordsAreRefused) {
  NPP_t npp = {nullptr, nullptr};
  ASSERT_EQ(NPERR_NO_ERROR, browser.NewInstance(&npp));
  uint16 stype = 0;
  EXPECT_EQ(NPERR_INVALID_PARAM, f->newstream(&npp, (NPMIMEType)ProviderMimeType, nullptr, 0, &stype));
  // The type is set only when the stream is accepted, so it still has its starting value.
  EXPECT_EQ(0, stype);
  EXPECT_EQ(NPERR_INVALID_PARAM, f->destroystream(&npp, nullptr, NPRES_DONE));
  std::string file = std::string(krnhtest::Machine::Scratch()) + "\\KRNH0001.acf";
  ASSERT_TRUE(krnhtest::Machine::WriteFile(file, kCancel));
  // Without a record there is no verdict to find, so the file is neither applied nor deleted.
  f->asfile(&npp, nullptr, file.c_str());
  EXPECT_TRUE(krnhtest::Machine::Exists(file));
  EXPECT_EQ("<missing>", UserChoice());
  EXPECT_EQ(NPERR_NO_ERROR, browser.DestroyInstance(&npp));
  EXPECT_EQ(0, HostAllocator::Outstanding());
}

// An instance or a stream whose record could not be had: no run, no box that would say
// the file came from elsewhere, the file untouched.
TEST_F(InstanceTest, RecordsThatCouldNotBeHadApplyNothing) {
  if (!kSignupOrigins[0]) GTEST_SKIP() << "this provider file lets files from any origin through";
  std::string file = std::string(krnhtest::Machine::Scratch()) + "\\KRNH0001.acf";
  ASSERT_TRUE(krnhtest::Machine::WriteFile(file, kCancel));
  NPP_t npp = {nullptr, nullptr};
  // The failure is switched on for single calls only: first for the instance's record, later for
  // the stream's.
  HostAllocator::SetFailing(true);
  EXPECT_EQ(NPERR_OUT_OF_MEMORY_ERROR, browser.NewInstance(&npp));
  HostAllocator::SetFailing(false);
  const std::string url = krnhtest::SignupUrl("KRNH0001.acf");
  NPStream stream = StreamFrom(url.c_str());
  uint16 stype = 0;
  // newp stored null in the handle when it failed, so the stream is refused for want of an
  // instance, not for want of memory.
  EXPECT_EQ(NPERR_INVALID_INSTANCE_ERROR, f->newstream(&npp, (NPMIMEType)ProviderMimeType, &stream, 0, &stype));
  f->asfile(&npp, &stream, file.c_str());
  EXPECT_TRUE(machine.MessageBoxes().empty());

  ASSERT_EQ(NPERR_NO_ERROR, browser.NewInstance(&npp));
  HostAllocator::SetFailing(true);
  EXPECT_EQ(NPERR_OUT_OF_MEMORY_ERROR, f->newstream(&npp, (NPMIMEType)ProviderMimeType, &stream, 0, &stype));
  HostAllocator::SetFailing(false);
  // A failed newstream leaves no pointer behind, so later calls see the record as one that was
  // never opened.
  EXPECT_EQ(nullptr, stream.pdata);
  f->asfile(&npp, &stream, file.c_str());
  // The one box comes from this last delivery, made on a live instance whose stream has no
  // verdict. The delivery before it, without an instance record, was dropped without a box.
  EXPECT_EQ(1u, machine.MessageBoxes().size()) << "a stream never opened";
  EXPECT_TRUE(krnhtest::Machine::Exists(file));
  EXPECT_EQ("<missing>", UserChoice());
  EXPECT_EQ(NPERR_NO_ERROR, f->destroystream(&npp, &stream, NPRES_DONE));
  EXPECT_EQ(NPERR_NO_ERROR, browser.DestroyInstance(&npp));
  EXPECT_EQ(0, HostAllocator::Outstanding());
}

// ---- Printing ----

TEST_F(InstanceTest, PrintClearsPluginPrintedOnlyForAFullPage) {
  NPP_t npp = {nullptr, nullptr};
  ASSERT_EQ(NPERR_NO_ERROR, browser.NewInstance(&npp, NP_FULL));

  NPPrint full;
  // With each byte filled, a write to any field would show. The expected record differs from this
  // one only in pluginPrinted.
  memset(&full, 0x5A, sizeof full);
  full.mode = NP_FULL;
  full.print.fullPrint.pluginPrinted = 1;
  NPPrint expected = full;
  expected.print.fullPrint.pluginPrinted = 0;
  f->print(&npp, &full);
  EXPECT_EQ(0, memcmp(&expected, &full, sizeof full)) << "only pluginPrinted changes";

  // 0 and 3 lie on either side of the two defined modes, so this checks that the record is changed
  // for NP_FULL alone and not for each mode other than NP_EMBED.
  for (uint16 mode : {(uint16)NP_EMBED, (uint16)0, (uint16)3}) {
    NPPrint other;
    memset(&other, 0x5A, sizeof other);
    other.mode = mode;
    NPPrint before = other;
    f->print(&npp, &other);
    EXPECT_EQ(0, memcmp(&before, &other, sizeof other)) << "mode " << mode;
  }
  // A null record with a live instance is accepted and ignored.
  f->print(&npp, nullptr);
  EXPECT_EQ(NPERR_NO_ERROR, browser.DestroyInstance(&npp));
}

// ---- The browser end to end ----

TEST_F(InstanceTest, OneInstanceFromStartToEnd) {
  std::vector<std::string> steps;
  // The function refers to the local vector, while the browser belongs to the fixture and outlives
  // it. It must be taken off again before the test returns.
  browser.onStep = [&](const std::string& s) { steps.push_back(s); };
  browser.OpenFrame("Sign-up");
  std::string file = std::string(krnhtest::Machine::Scratch()) + "\\whole.acf";
  ASSERT_TRUE(krnhtest::Machine::WriteFile(file, "NextURL=http://example.invalid/\n"));
  EXPECT_TRUE(browser.RunInstance(file));
  EXPECT_FALSE(krnhtest::Machine::Exists(file));
  EXPECT_EQ(0, HostAllocator::Outstanding());
  // The frame outlives the run, so its child can still be asked whether it got its own procedure
  // back.
  EXPECT_EQ((WNDPROC)GetWindowLongPtrA(browser.child()->hwnd(), GWLP_WNDPROC), browser.child()->ownProc());
  browser.onStep = nullptr;  // steps goes before the browser does
  // Keeps back() below from being called on an empty vector.
  ASSERT_FALSE(steps.empty());
  // Position 0 means that the last step begins with this text, whatever follows it: the instance
  // is destroyed last.
  EXPECT_EQ(0u, steps.back().find("NPP_Destroy()")) << steps.back();
}

}  // namespace
