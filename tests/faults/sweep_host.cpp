// The fault sweep (host only). A full run of a sign-up file on the sample machine is made
// once cleanly, then once for every platform call it makes, every allocation, every
// write and close of a stream it writes, and every phone-book call, with just that one
// failing as Windows (an exhausted heap, a full disk, a refusing phone book) fails it.
// Only winsim can fail a chosen call, so the whole suite is host-only.
//
// After each failing run: nothing outside the run's targets changed, no key handle or
// file is left open, and every effect of the run that does not depend on the failed step
// is exactly as after the clean run; in particular the steps after it were still taken.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "config/bookmarks.h"
#include "config/browser_mail.h"
#include "config/browser_window.h"
#include "config/host_ini.h"
#include "config/parser.h"
#include "config/provider_values.h"
#include "config/run.h"
#include "dialup/autodial.h"
#include "dialup/dialup.h"
#include "harness/hardening.h"
#include "harness/machine.h"
#include "harness/phonebook.h"
#include "harness/sample_machine.h"
#include "tests/faults/alloc_hook.h"
#include "tests/faults/sweep_common.h"
#include "winsim/winsim.h"

namespace {

using krnhtest::Machine;

const char kDelivered[] = "C:\\Download\\signup.acf";
const char* const kEntryName = ProviderDialUpEntry;
const char kWindowsHostIni[] = "C:\\WINDOWS\\hostcfg.ini";

using sweep::kCancelFile;
using sweep::kRichFile;

// What one run left behind, in groups of effects that belong to one step each.
struct Outcome {
  std::map<std::string, std::string> groups;
  hardening::Snapshot snapshot;
  std::vector<std::string> stray;
  int openKeys = 0;
  int openFilesDelta = 0;
};

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = (char)(c - 32);
  return s;
}

Outcome Observe(const hardening::Snapshot& before, int filesBefore, const krnhtest::PhoneBook& book, HWND browser,
                const hardening::Targets& targets) {
  const krnh::SampleMachine& m = krnh::Sample();
  Outcome o;
  o.openKeys = hardening::OpenKeys();
  o.openFilesDelta = hardening::OpenFiles() - filesBefore;
  o.snapshot = hardening::Capture();
  o.stray = hardening::StrayChanges(before, o.snapshot, targets);
  const auto file = [&](const std::string& path) {
    auto it = o.snapshot.files.find(Upper(path));
    return it == o.snapshot.files.end() ? std::string("<none>") : it->second;
  };

  std::string bookmarks = file(m.bookmarkFile) + "\n-- Favorites --\n";
  for (const auto& f : o.snapshot.files)
    if (f.first.compare(0, m.favorites.size() + 1, Upper(m.favorites) + "\\") == 0)
      bookmarks += f.first + "=" + f.second + "\n";
  o.groups["bookmarks"] = bookmarks;
  const std::string delivered = file(kDelivered);
  o.groups["delivered"] = delivered == "<none>" ? "removed" : delivered.empty() ? "emptied" : "present";
  sweep::RecordGroups(file(m.hostIni), &o.groups);
  o.groups["windows-ini"] = file(kWindowsHostIni);
  o.groups["entry"] = sweep::EntryGroup(book);
  sweep::RegistryGroups(o.snapshot, &o.groups);
  std::string posted;
  for (const winsim::PostedMessage& p : winsim::PostedMessages())
    posted += (p.hwnd == browser ? std::string("browser") : "another window") + ":" + std::to_string(p.message) + "\n";
  o.groups["close"] = posted;
  std::string boxes;
  for (const winsim::MessageBoxRecord& b : winsim::MessageBoxes()) boxes += b.text + "\n";
  o.groups["boxes"] = boxes;
  return o;
}

// The subscriber's entry from an earlier sign-up, which the run replaces.
RASENTRY OldEntry() {
  RASENTRY e;
  memset(&e, 0, sizeof e);
  e.dwSize = sizeof e;
  snprintf(e.szDeviceName, sizeof e.szDeviceName, "%s", "Old Modem");
  snprintf(e.szLocalPhoneNumber, sizeof e.szLocalPhoneNumber, "%s", "5550000");
  return e;
}

RASDIALPARAMS OldDialParams() {
  RASDIALPARAMS p;
  memset(&p, 0, sizeof p);
  p.dwSize = sizeof p;
  snprintf(p.szEntryName, sizeof p.szEntryName, "%s", kEntryName);
  snprintf(p.szUserName, sizeof p.szUserName, "%s", "olduser");
  snprintf(p.szPassword, sizeof p.szPassword, "%s", "oldpw");
  return p;
}

void PrepareRun(krnhtest::PhoneBook& book, const std::string& file) {
  EXPECT_TRUE(krnh::PrepareSampleMachine());
  const RASDIALPARAMS params = OldDialParams();
  book.AddEntry(kEntryName, OldEntry(), &params);
  Machine::MakeDirs("C:\\Download");
  Machine::WriteFile(kDelivered, file);
}

// The one thing that fails in a run, counted from the run's first of its kind (0: none).
struct Fault {
  long call = 0;    // a counted platform call
  long alloc = 0;   // an allocation
  long stream = 0;  // a write or close of a stream opened for writing
  krnhtest::PbFn pbFn = krnhtest::PbFn::kDeleteEntry;
  int pbNth = 0;  // the pbNth call of pbFn, with pbStatus
  DWORD pbStatus = 0;
};

// One machine, one run.
struct RunResult {
  Outcome outcome;
  long calls = 0;
  long allocs = 0;
  long streams = 0;
  std::vector<std::string> names;
  std::vector<std::string> streamNames;
  std::vector<krnhtest::PbCall> pbCalls;
  std::vector<krnhtest::PbEntry> pbEntries;
  std::string failedName;
  std::string failedStream;
};

RunResult RunOnce(const std::string& file, const Fault& fault, bool windowsIniAllowed = false, bool applied = true) {
  Machine machine;
  krnhtest::PhoneBook book;
  PrepareRun(book, file);
  krnhtest::TopWindow browser("Netscape - [Kestrune Sign-up]");
  const hardening::Snapshot before = hardening::Capture();
  const int files = hardening::OpenFiles();

  RunResult r;
  const long base = winsim::CallCount();
  const long streamBase = winsim::StreamCallCount();
  if (fault.call) winsim::FailCall(base + fault.call);
  if (fault.stream) winsim::FailStreamCall(streamBase + fault.stream);
  book.FailCall(fault.pbFn, fault.pbNth, fault.pbStatus);
  allochook::Arm(fault.alloc);
  if (applied) {
    NPP_t instance = {};
    ApplyAutoConfigFile(&instance, kDelivered);
  }
  r.allocs = allochook::Disarm();
  winsim::FailCall(0);
  winsim::FailStreamCall(0);
  book.FailCall(fault.pbFn, 0, 0);
  r.calls = winsim::CallCount() - base;
  for (long i = 1; i <= r.calls; ++i) r.names.push_back(winsim::CallName(base + i));
  if (fault.call) r.failedName = winsim::CallName(base + fault.call);
  r.streams = winsim::StreamCallCount() - streamBase;
  for (long i = 1; i <= r.streams; ++i) r.streamNames.push_back(winsim::StreamCallName(streamBase + i));
  if (fault.stream) r.failedStream = winsim::StreamCallName(streamBase + fault.stream);
  r.pbCalls = book.Calls();
  r.pbEntries = book.Entries();
  // The bare "hostcfg.ini" of a run that lost its host directory lands in the Windows
  // directory; only a failure in finding that directory may lead there.
  hardening::Targets targets = hardening::SampleTargets({kDelivered});
  if (windowsIniAllowed) targets.files.push_back(kWindowsHostIni);
  r.outcome = Observe(before, files, book, browser.hwnd(), targets);
  return r;
}

// The run's steps, made one by one as the run makes them, to learn which calls and
// allocations belong to which step. The sweep checks that together they make exactly
// the run's sequence of calls.
using sweep::kAllocs;
using sweep::kCalls;
using sweep::Kind;
using sweep::kPhoneBook;
using sweep::kStreams;

struct Phase {
  std::string name;
  long counts[4] = {0, 0, 0, 0};  // by Kind
};

std::vector<Phase> StepByStep(const std::string& file) {
  Machine machine;
  krnhtest::PhoneBook book;
  PrepareRun(book, file);
  krnhtest::TopWindow browser("Netscape - [Kestrune Sign-up]");

  std::vector<Phase> phases;
  long calls = winsim::CallCount();
  long streams = winsim::StreamCallCount();
  long pbCalls = 0;
  allochook::Arm(0);
  const auto step = [&](const char* name) {
    Phase p;
    p.name = name;
    p.counts[kCalls] = winsim::CallCount() - calls;
    p.counts[kAllocs] = allochook::Count();
    p.counts[kStreams] = winsim::StreamCallCount() - streams;
    p.counts[kPhoneBook] = (long)book.Calls().size() - pbCalls;
    calls = winsim::CallCount();
    streams = winsim::StreamCallCount();
    pbCalls = (long)book.Calls().size();
    allochook::Arm(0);
    phases.push_back(p);
  };

  BookmarkState bookmarks;
  LoadExistingBookmarks(bookmarks);
  step("load-bookmarks");
  char hostDir[kHostDirSize];
  FindHostDirectory(hostDir);
  step("host-directory");
  ConfigSettings settings;
  ReadAutoConfigFile(kDelivered, settings, bookmarks);
  step("read");
  FinishBookmarks(bookmarks);
  step("finish-bookmarks");
  CString hostIniPath = MakeHostIniPath(hostDir);
  step("host-ini-path");
  if (settings.configMode == "Cancel") {
    DisableDialUpAutodial();
    step("autodial");
    WritePrivateProfileStringA("User Information", "USERCHOICE", "reject", hostIniPath);
    step("choice");
    CloseBrowserWindow();
    step("close");
  } else {
    char registered[500] = "";
    GetPrivateProfileStringA("User Information", "REGISTERED", "", registered, 299, hostIniPath);
    step("registered");
    EXPECT_STREQ(registered, "NO") << "the sweep wants the account steps to run";
    const AccountFields fields = ReadAccountFields(settings, hostIniPath);
    WriteHostIniRecord(settings, fields, hostIniPath);
    step("record");
    CreateDialUpEntry(kEntryName, fields);
    step("dialup");
    WriteBrowserSettings(settings);
    WriteMailNewsSettings(settings, fields.password);
    step("browser");
    EXPECT_EQ(settings.configMode, "Add User") << "the sweep's rich file adds a user";
    WritePrivateProfileStringA("User Information", "USERCHOICE", "acceptfull", hostIniPath);
    step("choice");
    EnableDialUpAutodial();
    step("autodial");
    CloseBrowserWindow();
    step("close");
  }
  allochook::Disarm();
  return phases;
}

struct SweepCase {
  const char* name;
  const char* file;
};

void PrintTo(const SweepCase& c, std::ostream* os) { *os << c.name; }

class FaultSweep : public ::testing::TestWithParam<SweepCase> {
 protected:
  void SetUp() override {
    clean_ = RunOnce(GetParam().file, Fault());
    initial_ = RunOnce(GetParam().file, Fault(), false, false).outcome;
    phases_ = StepByStep(GetParam().file);
    long totals[4] = {0, 0, 0, 0};
    for (const Phase& p : phases_)
      for (int k = 0; k < 4; ++k) totals[k] += p.counts[k];
    ASSERT_EQ(totals[kCalls], clean_.calls) << "the steps one by one make another number of calls than the run";
    ASSERT_EQ(totals[kAllocs], clean_.allocs) << "the steps one by one make another number of allocations than the run";
    ASSERT_EQ(totals[kStreams], clean_.streams)
        << "the steps one by one make another number of stream writes and closes than the run";
    ASSERT_EQ(totals[kPhoneBook], (long)clean_.pbCalls.size())
        << "the steps one by one make another number of phone-book calls than the run";
    ASSERT_TRUE(clean_.outcome.stray.empty())
        << "the clean run itself writes outside its targets: " << clean_.outcome.stray.front();
    ASSERT_EQ(clean_.outcome.openKeys, 0);
    ASSERT_EQ(clean_.outcome.openFilesDelta, 0);
    ASSERT_EQ(clean_.outcome.groups["delivered"], "removed");
    ASSERT_NE(clean_.outcome.groups["close"], "") << "the clean run closes the browser window";
  }

  std::string PhaseOf(long n, Kind kind) const {
    long at = 0;
    for (const Phase& p : phases_) {
      at += p.counts[kind];
      if (n <= at) return p.name;
    }
    return "?";
  }

  // Checks one failing run against the clean one.
  // The first call of the read: opening the delivered file.
  long OpeningCall() const {
    long at = 0;
    for (const Phase& p : phases_) {
      if (p.name == "read") return at + 1;
      at += p.counts[kCalls];
    }
    return 0;
  }

  void Expect(const RunResult& r, const std::string& what, const std::string& phase, Kind kind, bool fileUnread) {
    const Outcome& o = r.outcome;
    EXPECT_TRUE(o.stray.empty()) << what << ": " << o.stray.front();
    EXPECT_EQ(o.openKeys, 0) << what << ": key handles left open";
    EXPECT_EQ(o.openFilesDelta, 0) << what << ": files left open";
    // A file the run read never stays with its password in it. (One it could not open, for
    // want of memory, is not read, and the run changes nothing at all.)
    const bool opened = !fileUnread && !(kind == kAllocs && o.groups == initial_.groups);
    sweep::ExpectEffects(o.groups, clean_.outcome.groups, initial_.groups, sweep::MayChange(phase, kind), fileUnread,
                         opened, what, phase);
  }

  RunResult clean_;
  Outcome initial_;
  std::vector<Phase> phases_;
};

TEST_P(FaultSweep, EveryPlatformCallFailing) {
  std::map<std::string, int> byName;
  for (long n = 1; n <= clean_.calls; ++n) {
    const std::string phase = PhaseOf(n, kCalls);
    Fault fault;
    fault.call = n;
    const RunResult r = RunOnce(GetParam().file, fault, sweep::MayChange(phase, kCalls).count("windows-ini") > 0);
    ASSERT_EQ(r.failedName, clean_.names[(size_t)n - 1]) << "call " << n << " is another call than in the clean run";
    const std::string what = "call " + std::to_string(n) + " " + r.failedName;
    if (n == OpeningCall()) {
      ASSERT_EQ(r.failedName, "OpenStream") << "the read does not start by opening the file";
    }
    Expect(r, what, phase, kCalls, n == OpeningCall());
    byName[r.failedName]++;
    if (HasFailure()) break;
  }
  std::string names;
  for (const auto& b : byName) names += " " + b.first + " x" + std::to_string(b.second);
  RecordProperty("sweep_points", std::to_string(clean_.calls));
  printf("[  sweep   ] %s: %ld platform calls failed one at a time:%s\n", GetParam().name, clean_.calls, names.c_str());
}

TEST_P(FaultSweep, EveryAllocationFailing) {
  for (long n = 1; n <= clean_.allocs; ++n) {
    const std::string phase = PhaseOf(n, kAllocs);
    Fault fault;
    fault.alloc = n;
    const RunResult r = RunOnce(GetParam().file, fault, sweep::MayChange(phase, kAllocs).count("windows-ini") > 0);
    Expect(r, "allocation " + std::to_string(n), phase, kAllocs, false);
    if (HasFailure()) break;
  }
  RecordProperty("sweep_points", std::to_string(clean_.allocs));
  printf("[  sweep   ] %s: %ld allocations failed one at a time\n", GetParam().name, clean_.allocs);
}

// A full disk while the run writes the bookmark file or a shortcut. A shortcut that could
// not be written whole is gone; every other shortcut is as after the clean run. An append
// whose write failed leaves the half it stored (an append cannot be taken back), so the
// bookmark file is the clean run's but for the rest of that one line; the appends after
// it are all there. A failed close of an append loses nothing.
TEST_P(FaultSweep, EveryStreamWriteAndCloseFailing) {
  const krnh::SampleMachine& m = krnh::Sample();
  const std::string bookmarkFile = Upper(m.bookmarkFile);
  const std::string favorites = Upper(m.favorites) + "\\";
  const auto fileIn = [](const Outcome& o, const std::string& path) {
    auto it = o.snapshot.files.find(path);
    return it == o.snapshot.files.end() ? std::string("<none>") : it->second;
  };
  const std::string cleanBookmarks = fileIn(clean_.outcome, bookmarkFile);
  std::map<std::string, int> byKind;
  for (long n = 1; n <= clean_.streams; ++n) {
    const std::string phase = PhaseOf(n, kStreams);
    Fault fault;
    fault.stream = n;
    const RunResult r = RunOnce(GetParam().file, fault);
    ASSERT_EQ(r.failedStream, clean_.streamNames[(size_t)n - 1]) << "stream call " << n << " is another one";
    const std::string what = "stream call " + std::to_string(n) + " " + r.failedStream;
    Expect(r, what, phase, kStreams, false);
    const bool write = r.failedStream.rfind("StreamWrite ", 0) == 0;
    const std::string target = Upper(r.failedStream.substr(r.failedStream.find(' ') + 1));
    const bool shortcut = target != bookmarkFile;
    if (shortcut) {
      ASSERT_EQ(target.compare(0, favorites.size(), favorites), 0) << what << ": no shortcut";
    }
    byKind[std::string(shortcut ? "shortcut " : "bookmark file ") + (write ? "write" : "close")]++;

    // Favorites: the shortcut of the failed call gone, everything else as after the clean run.
    for (const auto& f : clean_.outcome.snapshot.files) {
      if (f.first.compare(0, favorites.size(), favorites) != 0) continue;
      const std::string got = fileIn(r.outcome, f.first);
      if (shortcut && f.first == target) {
        EXPECT_EQ(got, "<none>") << what << ": a shortcut not written whole stays";
      } else {
        EXPECT_EQ(got, f.second) << what << ": " << f.first;
      }
    }
    for (const auto& f : r.outcome.snapshot.files) {
      if (f.first.compare(0, favorites.size(), favorites) == 0) {
        EXPECT_TRUE(clean_.outcome.snapshot.files.count(f.first)) << what << ": " << f.first << " appeared";
      }
    }

    const std::string got = fileIn(r.outcome, bookmarkFile);
    if (shortcut || !write) {
      EXPECT_EQ(got, cleanBookmarks) << what << ": the bookmark file";
      continue;
    }
    // One piece of one line missing, nothing else.
    size_t head = 0;
    while (head < got.size() && got[head] == cleanBookmarks[head]) ++head;
    size_t tail = 0;
    while (tail < got.size() - head && got[got.size() - 1 - tail] == cleanBookmarks[cleanBookmarks.size() - 1 - tail])
      ++tail;
    ASSERT_LT(got.size(), cleanBookmarks.size()) << what << ": nothing of the line was lost";
    EXPECT_EQ(head + tail, got.size()) << what << ": more than one piece changed";
    const std::string lost = cleanBookmarks.substr(head, cleanBookmarks.size() - got.size());
    EXPECT_LE(std::count(lost.begin(), lost.end(), '\n'), 1) << what << ": more than one line lost: " << lost;
    if (HasFailure()) break;
  }
  std::string kinds;
  for (const auto& k : byKind) kinds += " " + k.first + " x" + std::to_string(k.second);
  RecordProperty("sweep_points", std::to_string(clean_.streams));
  printf("[  sweep   ] %s: %ld stream writes and closes failed one at a time:%s\n", GetParam().name, clean_.streams,
         kinds.c_str());
}

// Each phone-book call of the run refused by the phone book. The subscriber keeps an entry
// that dials: the earlier one as it was, or the run's (whole, as after the clean run),
// and dial parameters are never saved onto the earlier entry.
TEST_P(FaultSweep, EveryPhoneBookCallFailing) {
  const RASENTRY oldEntry = OldEntry();
  const RASDIALPARAMS oldParams = OldDialParams();
  const std::vector<unsigned char> oldBytes((const unsigned char*)&oldEntry, (const unsigned char*)(&oldEntry + 1));
  const std::vector<unsigned char> oldParamBytes((const unsigned char*)&oldParams,
                                                 (const unsigned char*)(&oldParams + 1));
  std::map<std::string, int> byName;
  std::map<krnhtest::PbFn, int> seen;
  if (!clean_.pbCalls.empty()) {
    ASSERT_EQ(clean_.pbEntries.size(), 1u) << "the clean run replaces the earlier entry";
    ASSERT_TRUE(clean_.pbEntries[0].hasDialParams);
  }
  for (size_t i = 0; i < clean_.pbCalls.size(); ++i) {
    Fault fault;
    fault.pbFn = clean_.pbCalls[i].fn;
    fault.pbNth = ++seen[fault.pbFn];
    // What a phone book answers when it cannot do what it is asked.
    fault.pbStatus = fault.pbFn == krnhtest::PbFn::kEnumDevices ? ERROR_NOT_ENOUGH_MEMORY : 624;
    const RunResult r = RunOnce(GetParam().file, fault);
    const std::string what = "phone-book call " + std::to_string(i + 1) + " " + krnhtest::FnName(fault.pbFn) + " (" +
                             std::to_string(fault.pbStatus) + ")";
    ASSERT_GT(r.pbCalls.size(), i) << what;
    ASSERT_EQ(r.pbCalls[i].fn, fault.pbFn) << what << " is another call than in the clean run";
    EXPECT_EQ(r.pbCalls[i].status, fault.pbStatus) << what << ": the call did not fail";
    Expect(r, what, "dialup", kPhoneBook, false);
    byName[krnhtest::FnName(fault.pbFn)]++;

    // The subscriber keeps an entry that dials: the earlier one whole, or the run's.
    const krnhtest::PbEntry& made = clean_.pbEntries[0];
    bool oldWhole = false, newWhole = false;
    for (const krnhtest::PbEntry& e : r.pbEntries) {
      if (e.name == kEntryName && e.entry == oldBytes && e.hasDialParams && e.dialParams == oldParamBytes) {
        oldWhole = true;
        continue;
      }
      // Anything else is the run's entry, with the run's dial parameters or none.
      EXPECT_TRUE(e.entry == made.entry) << what << ": entry " << e.name << " holds other settings";
      if (e.hasDialParams) {
        EXPECT_TRUE(e.dialParams == made.dialParams) << what << ": entry " << e.name;
      }
      newWhole = true;
    }
    EXPECT_TRUE(oldWhole || newWhole) << what << ": the subscriber is left without an entry";
    if (HasFailure()) break;
  }
  std::string names;
  for (const auto& b : byName) names += " " + b.first + " x" + std::to_string(b.second);
  RecordProperty("sweep_points", std::to_string(clean_.pbCalls.size()));
  printf("[  sweep   ] %s: %zu phone-book calls failed one at a time:%s\n", GetParam().name, clean_.pbCalls.size(),
         names.c_str());
}

INSTANTIATE_TEST_SUITE_P(Runs, FaultSweep,
                         ::testing::Values(SweepCase{"AddUser", kRichFile}, SweepCase{"Cancel", kCancelFile}),
                         [](const ::testing::TestParamInfo<SweepCase>& info) { return info.param.name; });

}  // namespace
