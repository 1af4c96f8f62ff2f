// The fault sweep of the plug-in layer (host only). One browser session with the module
// linked in (an instance, its window taken over, clicks and a repaint, a file from a
// foreign origin, the window given back, a second instance destroyed with its window
// still attached, a third whose window the browser destroys first, shutdown) is made
// once cleanly, then once for each platform call the
// module makes in it and once for each allocation, with that one failing.
//
// After each: no key handle or file open, nothing written, the foreign file exactly as it
// was, every instance and stream record given back to the browser, no object left paired
// with the browser's window, and every effect that does not depend on the failed step as
// after the clean session.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "harness/hardening.h"
#include "harness/machine.h"
#include "harness/test_browser.h"
#include "platform/framework/wnd.h"
#include "tests/faults/alloc_hook.h"
#include "winsim/winsim.h"

namespace {

using krnhtest::Machine;

const char kForeign[] = "C:\\Download\\signup.acf";
const char kForeignText[] = "MODE=Add User\nPASSWORD=Tr1al-only\n";

const char* const kGroups[] = {"results", "boxes", "clicks", "procedure", "foreign"};

struct Phase {
  std::string name;
  long calls = 0;
  long allocs = 0;
};

struct Session {
  std::map<std::string, std::string> groups;
  std::vector<Phase> phases;
  long calls = 0;
  long allocs = 0;
  std::vector<std::string> names;
  std::string failedName;
  std::vector<std::string> stray;
  int openKeys = 0;
  int openFilesDelta = 0;
  int outstanding = 0;  // instance records not given back
  bool paired = false;  // an object still paired with the browser's window
};

std::string Clicks(const std::vector<UINT>& received, size_t from) {
  std::string out;
  for (size_t i = from; i < received.size(); ++i) {
    if (received[i] == WM_LBUTTONDOWN) out += "L";
    if (received[i] == WM_RBUTTONDOWN) out += "R";
  }
  return out;
}

// failCall and failAlloc count from the session's first call into the module (0: none).
Session RunSession(long failCall, long failAlloc) {
  Machine machine;
  krnhtest::TestBrowser browser;
  browser.UseEntryPoints(krnhtest::LinkedEntryPoints());
  EXPECT_EQ(NPERR_NO_ERROR, browser.Start());
  browser.OpenFrame("Kestrune Sign-up");
  const HWND area = browser.child()->hwnd();
  // The third instance's area, which the browser destroys while the instance holds it.
  krnhtest::ChildWindow other(browser.frame()->hwnd());
  const WNDPROC browserProc = browser.child()->ownProc();
  Machine::MakeDirs("C:\\Download");
  Machine::WriteFile(kForeign, kForeignText);
  const hardening::Snapshot before = hardening::Capture();
  const int files = hardening::OpenFiles();

  Session s;
  std::string results;
  const auto result = [&](const char* what, NPError e) {
    results += std::string(what) + "=" + std::to_string(e) + "\n";
  };
  // Messages reach the window as the browser's loop hands them on, through no counted call.
  const auto dispatch = [&](UINT message) {
    MSG m = {};
    m.hwnd = area;
    m.message = message;
    DispatchMessageA(&m);
  };
  long calls = winsim::CallCount();
  const long base = calls;
  const auto step = [&](const char* name) {
    Phase p;
    p.name = name;
    p.calls = winsim::CallCount() - calls;
    p.allocs = allochook::Count() - s.allocs;
    calls = winsim::CallCount();
    s.allocs = allochook::Count();
    s.phases.push_back(p);
  };
  if (failCall) winsim::FailCall(base + failCall);
  allochook::Arm(failAlloc);

  NPP_t one = {nullptr, nullptr};
  result("NPP_New", browser.NewInstance(&one));
  step("new");
  result("NPP_SetWindow", browser.SetWindow(&one, area));
  step("set-window");
  size_t from = browser.child()->received().size();
  dispatch(WM_LBUTTONDOWN);
  dispatch(WM_RBUTTONDOWN);
  dispatch(WM_PAINT);
  std::string clicks = "taken over: " + Clicks(browser.child()->received(), from);
  step("input");
  result("NPP_SetWindow again", browser.SetWindow(&one, area));
  step("repaint");

  NPStream stream = {};
  stream.url = "http://elsewhere.example/signup.acf";
  uint16 type = NP_NORMAL;
  NPPluginFuncs& funcs = browser.pluginFuncs();
  result("NPP_NewStream", funcs.newstream(&one, (NPMIMEType) "application/x-test", &stream, 0, &type));
  funcs.asfile(&one, &stream, kForeign);
  result("NPP_DestroyStream", funcs.destroystream(&one, &stream, NPRES_DONE));
  step("foreign-file");

  result("NPP_SetWindow none", browser.SetWindow(&one, nullptr));
  from = browser.child()->received().size();
  dispatch(WM_LBUTTONDOWN);
  clicks += ", given back: " + Clicks(browser.child()->received(), from);
  step("release");
  result("NPP_Destroy", browser.DestroyInstance(&one));
  step("destroy");

  NPP_t two = {nullptr, nullptr};
  result("second NPP_New", browser.NewInstance(&two));
  result("second NPP_SetWindow", browser.SetWindow(&two, area));
  result("second NPP_Destroy", browser.DestroyInstance(&two));
  step("second");
  NPP_t three = {nullptr, nullptr};
  result("third NPP_New", browser.NewInstance(&three));
  result("third NPP_SetWindow", browser.SetWindow(&three, other.hwnd()));
  other.Destroy();
  result("third NPP_Destroy", browser.DestroyInstance(&three));
  step("window-gone");
  result("NP_Shutdown", browser.Shutdown());
  step("shutdown");

  allochook::Disarm();
  winsim::FailCall(0);
  s.calls = winsim::CallCount() - base;
  for (long i = 1; i <= s.calls; ++i) s.names.push_back(winsim::CallName(base + i));
  if (failCall) s.failedName = winsim::CallName(base + failCall);

  s.groups["results"] = results;
  std::string boxes;
  for (const winsim::MessageBoxRecord& b : winsim::MessageBoxes()) boxes += b.text + "\n";
  s.groups["boxes"] = boxes;
  s.groups["clicks"] = clicks;
  const WNDPROC now = (WNDPROC)GetWindowLongPtrA(area, GWLP_WNDPROC);
  s.groups["procedure"] = now == browserProc                ? "the browser's"
                          : now == CWnd::FrameworkWndProc() ? "the framework's"
                                                            : "another";
  std::string left;
  s.groups["foreign"] = !Machine::ReadFile(kForeign, &left) ? "removed" : left == kForeignText ? "kept" : "changed";
  s.paired = CWnd::FromHandlePermanent(area) != nullptr || CWnd::FromHandlePermanent(other.hwnd()) != nullptr;
  s.outstanding = krnhtest::HostAllocator::Outstanding();
  s.openKeys = hardening::OpenKeys();
  s.openFilesDelta = hardening::OpenFiles() - files;
  hardening::Targets targets;
  s.stray = hardening::StrayChanges(before, hardening::Capture(), targets);
  return s;
}

// The groups a failure in a step may change; the others come out as after the clean run.
std::set<std::string> MayChange(const std::string& phase) {
  // No record, no window taken over: the clicks all reach the browser; and no box for a
  // file that an instance without a record never judged.
  if (phase == "new") return {"results", "clicks", "boxes"};
  // A window that cannot be taken over: its box, its result, and clicks that go on.
  if (phase == "set-window") return {"results", "boxes", "clicks"};
  // A stream record that cannot be had: its result; the file is refused all the same.
  if (phase == "foreign-file") return {"results", "boxes"};
  // A window that cannot be given back keeps the framework's procedure, which the second
  // instance then does not take over.
  if (phase == "release") return {"clicks", "procedure", "results", "boxes"};
  if (phase == "second") return {"results", "boxes", "procedure"};
  if (phase == "window-gone") return {"results", "boxes"};
  // A failed repaint or paint, a destroy, a shutdown: nothing to see.
  if (phase == "input" || phase == "repaint" || phase == "destroy" || phase == "shutdown") return {};
  ADD_FAILURE() << "no such step " << phase;
  return {};
}

class PluginSweep : public ::testing::Test {
 protected:
  void SetUp() override {
    clean_ = RunSession(0, 0);
    long calls = 0, allocs = 0;
    for (const Phase& p : clean_.phases) {
      calls += p.calls;
      allocs += p.allocs;
    }
    ASSERT_EQ(calls, clean_.calls) << "the steps do not add up to the session's calls";
    ASSERT_EQ(allocs, clean_.allocs) << "the steps do not add up to the session's allocations";
    ASSERT_GT(clean_.calls, 0);
    ASSERT_GT(clean_.allocs, 0);
    // What the clean session does, so that a failing one has something to differ from.
    ASSERT_EQ(clean_.groups["clicks"], "taken over: R, given back: L");
    ASSERT_EQ(clean_.groups["procedure"], "the browser's");
    ASSERT_EQ(clean_.groups["foreign"], "kept");
    ASSERT_NE(clean_.groups["boxes"], "") << "the foreign file's box";
    ASSERT_EQ(clean_.groups["results"].find("=-"), std::string::npos)
        << "no NPP call fails: " << clean_.groups["results"];
    Expect(clean_, "the clean session", "");
  }

  std::string PhaseOf(long n, bool allocation) const {
    long at = 0;
    for (const Phase& p : clean_.phases) {
      at += allocation ? p.allocs : p.calls;
      if (n <= at) return p.name;
    }
    return "?";
  }

  void Expect(const Session& s, const std::string& what, const std::string& phase) {
    EXPECT_TRUE(s.stray.empty()) << what << ": " << s.stray.front();
    EXPECT_EQ(s.openKeys, 0) << what << ": key handles left open";
    EXPECT_EQ(s.openFilesDelta, 0) << what << ": files left open";
    EXPECT_EQ(s.outstanding, 0) << what << ": instance or stream records not given back";
    EXPECT_FALSE(s.paired) << what << ": an object still paired with the browser's window";
    EXPECT_EQ(s.groups.at("foreign"), "kept") << what << ": the foreign file was touched";
    if (phase.empty()) return;
    const std::set<std::string> may = MayChange(phase);
    for (const char* g : kGroups) {
      if (may.count(g)) continue;
      EXPECT_EQ(s.groups.at(g), clean_.groups.at(g)) << what << " (in step " << phase << ") changed " << g;
    }
  }

  Session clean_;
};

TEST_F(PluginSweep, EveryPlatformCallFailing) {
  std::map<std::string, int> byName;
  for (long n = 1; n <= clean_.calls; ++n) {
    const Session s = RunSession(n, 0);
    ASSERT_EQ(s.failedName, clean_.names[(size_t)n - 1]) << "call " << n << " is another call than in the clean run";
    Expect(s, "call " + std::to_string(n) + " " + s.failedName, PhaseOf(n, false));
    byName[s.failedName]++;
    if (HasFailure()) break;
  }
  std::string names;
  for (const auto& b : byName) names += " " + b.first + " x" + std::to_string(b.second);
  RecordProperty("sweep_points", std::to_string(clean_.calls));
  printf("[  sweep   ] plug-in session: %ld platform calls failed one at a time:%s\n", clean_.calls, names.c_str());
}

TEST_F(PluginSweep, EveryAllocationFailing) {
  for (long n = 1; n <= clean_.allocs; ++n) {
    const Session s = RunSession(0, n);
    Expect(s, "allocation " + std::to_string(n), PhaseOf(n, true));
    if (HasFailure()) break;
  }
  RecordProperty("sweep_points", std::to_string(clean_.allocs));
  printf("[  sweep   ] plug-in session: %ld allocations failed one at a time\n", clean_.allocs);
}

}  // namespace
