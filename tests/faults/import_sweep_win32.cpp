// The fault sweep under Wine, against the built module file: the test browser loads
// NPKRNH.DLL, points its imports at counting wrappers (tests/support/iat_faults_win32.h) and
// runs a whole sign-up through the plug-in interface, once cleanly and then once for every
// counted call the module made, with just that call failing as Windows fails it. The
// Windows twin of the host's fault sweep (sweep_host.cpp), which fails winsim's calls.
//
// After each failing run: it did not crash and it ended; no key handle or stream is left
// open; nothing changed outside the run's targets; and every effect of a step that does
// not depend on the failed call is exactly as after the clean run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "harness/hardening.h"
#include "harness/machine.h"
#include "harness/phonebook.h"
#include "harness/sample_machine.h"
#include "harness/test_browser.h"
#include "report/changes.h"
#include "tests/faults/sweep_common.h"
#include "tests/support/iat_faults_win32.h"

namespace {

using krnhtest::Machine;
namespace faults = krnhtest::importfaults;

const char kRoot[] = "C:\\krnhtest";
const char kDelivered[] = "C:\\krnhtest\\download\\KRNH0001.acf";

krnh::SampleMachine Layout() { return krnh::SampleMachineUnder(kRoot); }

// A run that has not ended after this long never will.
const unsigned kRunSeconds = 60;

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = (char)(c - 32);
  return s;
}

bool Below(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '\\';
}

std::string FileText(const std::string& path) {
  std::string bytes;
  return Machine::ReadFile(path, &bytes) ? bytes : std::string("<none>");
}

// Files as hardening's snapshot holds them under Wine: directories as "<dir>", files by
// size and time; or by size alone, for a folder whose files every run's preparation
// writes anew (the scratch folder: all it holds besides folders are the run's targets).
void ListFolder(const std::string& dir, bool recursive, bool sizeOnly, std::map<std::string, std::string>* out) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = fd.cFileName;
    if (name == "." || name == "..") continue;
    const std::string child = dir + "\\" + name;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      (*out)[Upper(child)] = "<dir>";
      if (recursive) ListFolder(child, true, sizeOnly, out);
    } else {
      char stamp[64];
      snprintf(stamp, sizeof stamp, "%lu:%lu:%lu", (unsigned long)fd.nFileSizeLow,
               sizeOnly ? 0ul : (unsigned long)fd.ftLastWriteTime.dwHighDateTime,
               sizeOnly ? 0ul : (unsigned long)fd.ftLastWriteTime.dwLowDateTime);
      (*out)[Upper(child)] = stamp;
    }
  } while (FindNextFileA(h, &fd));
  FindClose(h);
}

void AddKeys(const krnh::RegState& state, std::map<std::string, std::set<std::string>>* out) {
  for (const auto& key : state) {
    std::set<std::string>& values = (*out)[Upper(key.first)];
    values.clear();
    for (const auto& v : key.second) values.insert(v.first + "=" + krnh::FormatValue(v.second));
  }
}

// A key's own values and the names of its children, not what lies below them.
void ListKey(HKEY root, const char* path, std::map<std::string, std::set<std::string>>* out) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  const std::string name = Upper(std::string(krnh::RootName(root)) + (*path ? std::string("\\") + path : ""));
  std::set<std::string>& values = (*out)[name];
  for (DWORD i = 0;; ++i) {
    char value[512];
    DWORD n = sizeof value, type = 0, size = 0;
    if (RegEnumValueA(key, i, value, &n, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
    std::string data(size, '\0');
    DWORD got = size;
    n = sizeof value;
    if (RegEnumValueA(key, i, value, &n, nullptr, &type, size ? (BYTE*)&data[0] : nullptr, &got) != ERROR_SUCCESS)
      break;
    krnh::RegValue v;
    v.type = type;
    v.bytes = data.substr(0, got);
    values.insert(std::string(value, n) + "=" + krnh::FormatValue(v));
  }
  for (DWORD i = 0;; ++i) {
    char sub[512];
    DWORD n = sizeof sub;
    if (RegEnumKeyExA(key, i, sub, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    (*out)[name + "\\" + Upper(sub)];
  }
  RegCloseKey(key);
}

// What one run left behind, in groups of effects that belong to one step each.
struct Outcome {
  std::map<std::string, std::string> groups;
  std::vector<std::string> stray;
  std::vector<std::string> openKeys;
  std::vector<std::string> openStreams;
};

const char* const kGroups[] = {"window", "bookmarks", "delivered", "record", "choice", "windows-ini",
                               "entry",  "browser",   "autodial",  "close",  "boxes"};

void ObserveMachine(const Machine& machine, const krnhtest::PhoneBook& book, const hardening::Snapshot& around,
                    Outcome* o) {
  const krnh::SampleMachine m = Layout();
  std::string bookmarks = FileText(m.bookmarkFile) + "\n-- Favorites --\n";
  for (const std::string& f : Machine::ListTree(m.favorites))
    bookmarks += f + (f.back() == '\\' ? "" : "=" + FileText(m.favorites + "\\" + f)) + "\n";
  o->groups["bookmarks"] = bookmarks;
  const std::string delivered = FileText(kDelivered);
  o->groups["delivered"] = !Machine::Exists(kDelivered) ? "removed" : delivered.empty() ? "emptied" : "present";
  sweep::RecordGroups(FileText(m.hostIni), &o->groups);
  o->groups["windows-ini"] = FileText(machine.WindowsDir() + "\\hostcfg.ini");
  o->groups["entry"] = sweep::EntryGroup(book);
  sweep::RegistryGroups(around, &o->groups);
  std::string boxes;
  for (const krnhtest::BoxRecord& b : machine.MessageBoxes()) boxes += b.text + "\n";
  o->groups["boxes"] = boxes;
}

// The whole machine takes a few hundred milliseconds to capture under Wine, so each run
// captures what lies around its targets: the scratch folder, the folders a relative or
// bare name would land in, and the keys the run writes with their parents' other
// children. Every run starts from the same machine, so that is captured once; the whole
// machine is compared once around each sweep.
hardening::Snapshot Around(const std::string& windowsDir) {
  hardening::Snapshot s;
  ListFolder(kRoot, true, true, &s.files);
  ListFolder("C:", false, false, &s.files);
  ListFolder(windowsDir, false, false, &s.files);
  // Written anew by the preparation too: by its bytes.
  s.files[Upper(windowsDir + "\\win.ini")] = FileText(windowsDir + "\\win.ini");
  char cwd[MAX_PATH] = "";
  GetCurrentDirectoryA(sizeof cwd, cwd);
  ListFolder(cwd, false, false, &s.files);
  const struct {
    HKEY root;
    const char* path;
  } parents[] = {{HKEY_CURRENT_USER, ""},
                 {HKEY_CURRENT_USER, "Software"},
                 {HKEY_CURRENT_USER, "Software\\Microsoft"},
                 {HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion"},
                 {HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings"},
                 {HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"},
                 {HKEY_USERS, ""},
                 {HKEY_USERS, ".Default"},
                 {HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion"},
                 {HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Services"}};
  for (const auto& p : parents) ListKey(p.root, p.path, &s.keys);
  krnh::RegState below;
  for (const auto& k : std::vector<std::pair<HKEY, std::string>>{
           {HKEY_CURRENT_USER, "Software\\Microsoft\\Internet Explorer"},
           {HKEY_CURRENT_USER, "Software\\Microsoft\\Internet Mail and News"},
           {HKEY_CURRENT_USER, "Software\\Netscape"},
           {HKEY_CURRENT_USER, "RemoteAccess"},
           {HKEY_USERS, ".Default\\RemoteAccess"},
           {HKEY_USERS, "Software"},
           {HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths"},
           {HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Services\\Winsock"}})
    krnh::DumpKey(k.first, k.second, below);
  AddKeys(below, &s.keys);
  return s;
}

// Changes outside the targets, but for Wine's own: it keeps the system colours below its
// key once the process makes its first window.
std::vector<std::string> Stray(const hardening::Snapshot& before, const hardening::Snapshot& after,
                               const hardening::Targets& targets) {
  std::vector<std::string> out;
  for (const std::string& s : hardening::StrayChanges(before, after, targets))
    if (s.find("HKEY_CURRENT_USER\\SOFTWARE\\WINE") == std::string::npos) out.push_back(s);
  return out;
}

// Every change the module's own calls made must name a target; so must every change the
// machine shows.
std::vector<std::string> StrayCalls(const hardening::Targets& targets) {
  std::vector<std::string> out;
  for (const faults::Change& c : faults::Changes()) {
    bool inside = c.kind == faults::Change::kPhoneBook;
    if (c.kind == faults::Change::kFile) {
      for (const std::string& f : targets.files) inside = inside || c.place == Upper(f);
      for (const std::string& d : targets.folders) inside = inside || Below(c.place, Upper(d));
    } else if (c.kind == faults::Change::kKey) {
      for (const auto& k : targets.keys) {
        const std::string t = Upper(std::string(krnh::RootName(k.first)) + "\\" + k.second);
        inside = inside || c.place == t || Below(c.place, t);
      }
    }
    if (!inside) out.push_back(std::string(c.by) + " changed " + c.place);
  }
  return out;
}

// The browser's own steps, with the number of counted calls made when each was logged.
struct BrowserStep {
  long calls;
  std::string line;
};

struct RunResult {
  bool loaded = false;
  std::string loadError;
  bool crashed = false;
  std::string crash;
  std::vector<faults::Call> log;
  std::vector<BrowserStep> steps;
  Outcome outcome;
};

// The part of a run that calls into the module, run under the guard.
struct Drive {
  long failAt;
  RunResult* result;
  std::string window;
  bool closed = false;
};

void DriveBrowser(void* arg) {
  Drive& d = *static_cast<Drive*>(arg);
  // On the heap: a crash leaves it behind rather than unwinding through it.
  krnhtest::TestBrowser* browser = new krnhtest::TestBrowser;
  browser->onModuleLoaded = [](HMODULE module, std::string* error) { return faults::Attach(module, error); };
  browser->onStep = [&d](const std::string& line) { d.result->steps.push_back(BrowserStep{faults::Calls(), line}); };
  faults::Arm(d.failAt);
  const char* dll = getenv("KRNH_DLL");
  d.result->loaded = dll && browser->LoadModule(krnhtest::WindowsPath(dll), &d.result->loadError);
  if (!d.result->loaded) {
    delete browser;
    return;
  }
  browser->Start();
  browser->OpenFrame("Kestrune Sign-up");
  browser->RunInstance(kDelivered);
  // The instance is gone: its window must be the browser's own again.
  HWND child = browser->child()->hwnd();
  d.window = (WNDPROC)GetWindowLongPtrA(child, GWLP_WNDPROC) == browser->child()->ownProc() ? "the browser's procedure"
                                                                                            : "another procedure";
  for (const BrowserStep& s : d.result->steps)
    if (s.line.compare(0, 13, "NPP_SetWindow") == 0) d.window += "; " + s.line.substr(s.line.find("->"));
  d.closed = browser->PumpMessages();
  delete browser;
}

// The sample machine with the file delivered, as every run finds it.
void Prepare(const std::string& file) {
  EXPECT_TRUE(krnh::PrepareMachine(Layout()));
  EXPECT_TRUE(Machine::MakeDirs(std::string(kRoot) + "\\download"));
  EXPECT_TRUE(Machine::WriteFile(kDelivered, file));
}

RunResult RunOnce(const std::string& file, long failAt, const hardening::Snapshot& before,
                  bool windowsIniAllowed = false) {
  RunResult r;
  Machine machine;
  Prepare(file);
  krnhtest::PhoneBook book;

  Drive d{failAt, &r, std::string(), false};
  r.crashed =
      !faults::RunGuarded(DriveBrowser, &d, kRunSeconds, "run failing call " + std::to_string(failAt), &r.crash);
  r.log = faults::Log();
  if (r.crashed || !r.loaded) return r;

  Outcome& o = r.outcome;
  o.openKeys = faults::OpenKeys();
  o.openStreams = faults::OpenStreams();
  // The bare "hostcfg.ini" of a run that lost its host directory lands in the Windows
  // directory; only a failure in finding that directory may lead there.
  hardening::Targets targets = hardening::TargetsOf(Layout(), {kDelivered});
  if (windowsIniAllowed) targets.files.push_back(machine.WindowsDir() + "\\hostcfg.ini");
  o.stray = StrayCalls(targets);
  const hardening::Snapshot after = Around(machine.WindowsDir());
  for (const std::string& s : Stray(before, after, targets)) o.stray.push_back(s);
  ObserveMachine(machine, book, after, &o);
  o.groups["window"] = d.window;
  o.groups["close"] = d.closed ? "closed" : "open";
  return r;
}

// The run's steps, found in the clean run's calls: each starts at its first call, known
// by what it asks for, and runs up to the next one's. The browser's own steps frame them.
struct Phase {
  std::string name;
  long first;  // 1-based; the phase ends where the next begins
};

bool Is(const faults::Call& c, const char* name, const char* subject = "") {
  return std::string(c.name) == name && Upper(c.subject).find(Upper(subject)) != std::string::npos;
}

bool IsAllocation(const faults::Call& c) { return Is(c, "malloc") || Is(c, "calloc") || Is(c, "realloc"); }

class Phases {
 public:
  Phases(const RunResult& clean, bool cancel) : log_(clean.log) {
    long runStart = 0, runEnd = 0;
    for (const BrowserStep& s : clean.steps) {
      if (s.line.compare(0, 17, "NPP_StreamAsFile(") == 0 && s.line.find("...") != std::string::npos)
        runStart = s.calls + 1;
      if (s.line == "NPP_StreamAsFile returned") runEnd = s.calls;
    }
    if (!runStart || !runEnd) {
      error_ = "the browser never handed the file over";
      return;
    }
    Add("plugin-start", 1);
    Add("load-bookmarks", runStart);
    if (!Is(log_[(size_t)runStart - 1], "RegOpenKeyExA", "Explorer\\Shell Folders"))
      error_ = "the run does not start by reading the Favorites folder";
    Find("host-directory", [](const faults::Call& c) { return Is(c, "RegOpenKeyExA", "App Paths\\IEXPLORE.EXE"); });
    Find("read", [](const faults::Call& c) { return Is(c, "_fsopen", kDelivered); });
    // The delivered file's removal ends the read; the bookmark file, open since the read's
    // first append, is finished after it.
    Find(
        "finish-bookmarks", [](const faults::Call& c) { return Is(c, "remove", kDelivered); }, 1);
    const faults::Call& finish = log_[(size_t)phases_.back().first - 1];
    if (error_.empty() && !Is(finish, "vfprintf", Layout().bookmarkFile.c_str()) &&
        !Is(finish, "_fsopen", Layout().bookmarkFile.c_str()))
      error_ = "the bookmark file is not finished after the read";
    Find("host-ini-path", IsAllocation);
    const auto choice = [](const faults::Call& c) { return Is(c, "WritePrivateProfileStringA", "] USERCHOICE"); };
    const auto autodial = [](const faults::Call& c) { return Is(c, "RegOpenKeyA", "HKEY_CURRENT_USER\\RemoteAccess"); };
    if (cancel) {
      Find("autodial", autodial);
      Find("choice", choice);
    } else {
      Find("registered", [](const faults::Call& c) { return Is(c, "GetPrivateProfileStringA", "] REGISTERED"); });
      Find("record", [](const faults::Call& c) { return Is(c, "GetPrivateProfileStringA", "] FINDPOPAREACODE"); });
      Find("dialup", [](const faults::Call& c) { return Is(c, "LoadLibraryA", "rasapi32.dll"); });
      Find("browser", [](const faults::Call& c) { return Is(c, "RegCreateKeyA", "Internet Explorer\\Main"); });
      Find("choice", choice);
      Find("autodial", autodial);
    }
    // The frame that holds the instance first, then the search by title.
    Find("close", [](const faults::Call& c) { return Is(c, "GetAncestor") || Is(c, "GetWindow"); });
    if (error_.empty() && phases_.back().first > runEnd) error_ = "the steps run past the file's hand-over";
    Add("plugin-end", runEnd + 1);
  }

  const std::string& error() const { return error_; }
  void Print() const {
    for (size_t i = 0; i < log_.size(); ++i)
      printf("%5zu %-16s %-26s %s\n", i + 1, Of((long)i + 1).c_str(), log_[i].name, log_[i].subject.c_str());
  }
  const std::vector<Phase>& list() const { return phases_; }

  std::string Of(long n) const {
    std::string name = "?";
    for (const Phase& p : phases_)
      if (n >= p.first) name = p.name;
    return name;
  }
  long First(const std::string& name) const {
    for (const Phase& p : phases_)
      if (p.name == name) return p.first;
    return 0;
  }

 private:
  void Add(const char* name, long first) { phases_.push_back(Phase{name, first}); }
  // The next phase starts at the first call after the last one's start that matches (and
  // `after` calls behind it).
  template <typename Match>
  void Find(const char* name, Match match, long after = 0) {
    if (!error_.empty()) return;
    for (size_t i = (size_t)phases_.back().first; i < log_.size(); ++i) {
      if (match(log_[i])) {
        Add(name, (long)i + 1 + after);
        return;
      }
    }
    error_ = std::string("no first call found for the step ") + name;
  }

  const std::vector<faults::Call>& log_;
  std::vector<Phase> phases_;
  std::string error_;
};

// The plug-in layer's own steps, around the run's: taking the window over may cost the
// window and show a box, giving it back may cost the window.
std::set<std::string> StepMayChange(const std::string& phase, sweep::Kind kind) {
  if (phase == "plugin-start") return {"window", "boxes"};
  if (phase == "plugin-end") return {"window"};
  return sweep::MayChange(phase, kind);
}

// What kind of failure a call's is. A read error, like an allocation, can cost the read
// any line of the file; so can a seek that leaves the file elsewhere than its start.
sweep::Kind KindOf(const faults::Call& c) {
  if (IsAllocation(c) || Is(c, "fread") || Is(c, "fseek") || Is(c, "ftell")) return sweep::kAllocs;
  // A close is one of the stream's writes when it was opened to write.
  const bool written = c.subject.size() < 2 || c.subject.compare(c.subject.size() - 2, 2, " r") != 0;
  if (Is(c, "vfprintf") || Is(c, "fflush") || (Is(c, "fclose") && written)) return sweep::kStreams;
  if (std::string(c.name).compare(0, 3, "Ras") == 0) return sweep::kPhoneBook;
  return sweep::kCalls;
}

struct SweepCase {
  const char* name;
  const char* file;
  bool cancel;
};

void PrintTo(const SweepCase& c, std::ostream* os) { *os << c.name; }

class ImportSweep : public ::testing::TestWithParam<SweepCase> {
 protected:
  void SetUp() override {
    if (!getenv("KRNH_DLL")) GTEST_SKIP() << "KRNH_DLL names the module file to load";
    // The machine as every run finds it; its effects as a file that was never read leaves them.
    {
      Machine machine;
      Prepare(GetParam().file);
      ASSERT_FALSE(HasFailure());
      krnhtest::PhoneBook book;
      before_ = Around(machine.WindowsDir());
      ObserveMachine(machine, book, before_, &initial_);
      initial_.groups["close"] = "open";
    }
    clean_ = RunOnce(GetParam().file, 0, before_);
    ASSERT_FALSE(clean_.crashed) << clean_.crash;
    ASSERT_TRUE(clean_.loaded) << clean_.loadError;
    initial_.groups["window"] = clean_.outcome.groups.at("window");
    const Outcome& o = clean_.outcome;
    ASSERT_TRUE(o.stray.empty()) << "the clean run itself writes outside its targets: " << o.stray.front();
    ASSERT_TRUE(o.openKeys.empty()) << o.openKeys.front();
    ASSERT_TRUE(o.openStreams.empty()) << o.openStreams.front();
    ASSERT_EQ(o.groups.at("delivered"), "removed");
    ASSERT_EQ(o.groups.at("close"), "closed") << "the clean run closes the browser window";
    ASSERT_EQ(o.groups.at("boxes"), "");
    ASSERT_EQ(o.groups.at("entry").empty(), GetParam().cancel) << "only an account makes a dial-up entry";
    phases_.reset(new Phases(clean_, GetParam().cancel));
    // KRNH_SWEEP_LOG=1 prints the clean run's calls with their steps.
    if (getenv("KRNH_SWEEP_LOG") || !phases_->error().empty()) phases_->Print();
    ASSERT_EQ(phases_->error(), "");
  }

  void Expect(const RunResult& r, long n, const std::string& what) {
    const std::string phase = phases_->Of(n);
    const bool unread = n == phases_->First("read");
    const Outcome& o = r.outcome;
    EXPECT_TRUE(o.stray.empty()) << what << ": " << o.stray.front();
    EXPECT_TRUE(o.openKeys.empty()) << what << ": key handle left open: " << o.openKeys.front();
    EXPECT_TRUE(o.openStreams.empty()) << what << ": stream left open: " << o.openStreams.front();
    sweep::ExpectEffects(o.groups, clean_.outcome.groups, initial_.groups, StepMayChange(phase, KindOf(n)), unread,
                         !unread, what, phase);
    ExpectOneAppendLost(r, n, what);
  }

  // A write to the bookmark file that fails, or its flush, costs that one literal: the
  // file is the clean run's but for one whole line, and the appends after it are there. A
  // failed close of it, after the last flush, costs nothing. The shortcuts stay as they were.
  void ExpectOneAppendLost(const RunResult& r, long n, const std::string& what) {
    const faults::Call& c = clean_.log[(size_t)n - 1];
    const std::string bookmarkFile = Upper(Layout().bookmarkFile) + " A+";
    const bool write = Is(c, "vfprintf") || Is(c, "fflush") || Is(c, "fclose");
    if (!write || Upper(c.subject).find(bookmarkFile) == std::string::npos) return;
    const std::string sep = "\n-- Favorites --\n";
    const std::string& clean = clean_.outcome.groups.at("bookmarks");
    const std::string& got = r.outcome.groups.at("bookmarks");
    const std::string cleanFile = clean.substr(0, clean.find(sep)), gotFile = got.substr(0, got.find(sep));
    EXPECT_EQ(got.substr(got.find(sep)), clean.substr(clean.find(sep))) << what << ": the shortcuts";
    if (Is(c, "fclose")) {
      EXPECT_EQ(gotFile, cleanFile) << what << ": a close after the last flush lost something";
      return;
    }
    size_t head = 0;
    while (head < gotFile.size() && gotFile[head] == cleanFile[head]) ++head;
    // Lines alike at their start may match part of the way: the lost one starts a line.
    const size_t lineStart = head ? cleanFile.rfind('\n', head - 1) : std::string::npos;
    head = lineStart == std::string::npos ? 0 : lineStart + 1;
    ASSERT_LT(gotFile.size(), cleanFile.size()) << what << ": no literal lost";
    const std::string lost = cleanFile.substr(head, cleanFile.size() - gotFile.size());
    EXPECT_EQ(gotFile, cleanFile.substr(0, head) + cleanFile.substr(head + lost.size())) << what;
    EXPECT_TRUE(lost.size() >= 2 && lost.compare(lost.size() - 2, 2, "\r\n") == 0 &&
                lost.find("\r\n") == lost.size() - 2)
        << what << ": lost more than one line: " << lost;
  }

  sweep::Kind KindOf(long n) const { return ::KindOf(clean_.log[(size_t)n - 1]); }

  hardening::Snapshot before_;
  RunResult clean_;
  Outcome initial_;
  std::unique_ptr<Phases> phases_;
};

TEST_P(ImportSweep, EveryImportedCallFailing) {
  const long calls = (long)clean_.log.size();
  const DWORD start = GetTickCount();
  // The whole machine as the clean run left it, against the same after the last run.
  const hardening::Snapshot whole = hardening::Capture();
  std::map<std::string, int> byName;
  for (long n = 1; n <= calls; ++n) {
    const faults::Call& expected = clean_.log[(size_t)n - 1];
    const RunResult r =
        RunOnce(GetParam().file, n, before_, StepMayChange(phases_->Of(n), KindOf(n)).count("windows-ini") > 0);
    const std::string what = "call " + std::to_string(n) + " " + expected.name + "(" + expected.subject + ")";
    ASSERT_FALSE(r.crashed) << what << " crashed the module: " << r.crash;
    ASSERT_TRUE(r.loaded) << r.loadError;
    ASSERT_GE(r.log.size(), (size_t)n) << what << ": the run made fewer calls than the clean one";
    for (long i = 0; i < n; ++i)
      ASSERT_EQ(std::string(r.log[(size_t)i].name), clean_.log[(size_t)i].name)
          << "call " << i + 1 << " is another call than in the clean run";
    ASSERT_TRUE(r.log[(size_t)n - 1].failed);
    Expect(r, n, what);
    byName[expected.name]++;
    if (getenv("KRNH_SWEEP_LOG")) {
      std::string changed;
      for (const char* g : kGroups)
        if (r.outcome.groups.at(g) != clean_.outcome.groups.at(g)) changed += std::string(" ") + g;
      printf("[  point   ] %s in %s:%s\n", what.c_str(), phases_->Of(n).c_str(),
             changed.empty() ? " no effect" : changed.c_str());
    }
    if (HasFailure()) break;
  }
  if (!HasFailure()) {
    char windowsDir[MAX_PATH] = "";
    GetWindowsDirectoryA(windowsDir, sizeof windowsDir);
    // win.ini too: the fixture writes the host directory into it before every run (each
    // run's own check watches it).
    const std::string windows = windowsDir;
    hardening::Targets targets =
        hardening::TargetsOf(Layout(), {kDelivered, windows + "\\hostcfg.ini", windows + "\\win.ini"});
    const std::vector<std::string> stray = Stray(whole, hardening::Capture(), targets);
    EXPECT_TRUE(stray.empty()) << "the sweep changed the machine outside the targets: " << stray.front();
  }
  std::string names;
  long failed = 0;
  for (const auto& b : byName) {
    names += " " + b.first + " x" + std::to_string(b.second);
    failed += b.second;
  }
  RecordProperty("sweep_points", std::to_string(failed));
  printf("[  sweep   ] %s: %ld of %ld imported calls failed one at a time in %.1f s:%s\n", GetParam().name, failed,
         calls, (GetTickCount() - start) / 1000.0, names.c_str());
}

INSTANTIATE_TEST_SUITE_P(Runs, ImportSweep,
                         ::testing::Values(SweepCase{"AddUser", sweep::kRichFile, false},
                                           SweepCase{"Cancel", sweep::kCancelFile, true}),
                         [](const ::testing::TestParamInfo<SweepCase>& info) { return info.param.name; });

}  // namespace

namespace {

void Crash(void*) {
  volatile int* volatile nowhere = nullptr;
  *nowhere = 1;
}

LRESULT CALLBACK CrashingProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_USER) Crash(nullptr);
  return DefWindowProcA(hwnd, msg, wp, lp);
}

void CrashInWindowProc(void*) {
  WNDCLASSA c = {};
  c.lpfnWndProc = CrashingProc;
  c.lpszClassName = "KrnhCrashProbe";
  RegisterClassA(&c);
  HWND w = CreateWindowA("KrnhCrashProbe", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  SendMessageA(w, WM_USER, 0, 0);
}

// The guard that keeps a crashing run from ending the sweep reports the crash, and guards
// the next run as well.
TEST(ImportSweepGuard, ACrashComesBackAsAFailedRun) {
  std::string crash;
  EXPECT_TRUE(faults::RunGuarded([](void*) {}, nullptr, 10, "a quiet run", &crash));
  EXPECT_FALSE(faults::RunGuarded(Crash, nullptr, 10, "a crashing run", &crash));
  EXPECT_NE(crash.find("0xc0000005"), std::string::npos) << crash;
  crash.clear();
  EXPECT_FALSE(faults::RunGuarded(CrashInWindowProc, nullptr, 10, "a crashing window", &crash));
  EXPECT_NE(crash.find("0xc0000005"), std::string::npos) << crash;
  DestroyWindow(FindWindowA("KrnhCrashProbe", nullptr));
  EXPECT_TRUE(faults::RunGuarded([](void*) {}, nullptr, 10, "a quiet run", &crash));
}

}  // namespace
