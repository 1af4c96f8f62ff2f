// The window-class framework under the module: pairing, message maps, default
// processing, the window's last message, the paint context and the message box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "harness/machine.h"
#include "harness/test_browser.h"
#include "platform/framework/app.h"
#include "platform/framework/wnd.h"
#include "plugin/app.h"

namespace {

using krnhtest::ChildWindow;
using krnhtest::TopWindow;

WNDPROC ProcOf(HWND hwnd) { return (WNDPROC)GetWindowLongPtrA(hwnd, GWLP_WNDPROC); }

size_t Count(const std::vector<UINT>& received, UINT message) {
  return (size_t)std::count(received.begin(), received.end(), message);
}

// A window class of the tests' own: one raw handler that either keeps its message or
// passes it on, a paint handler, and a count of PostNcDestroy.
class ProbeWnd : public CWnd {
 public:
  std::vector<UINT> handled;
  int postNcDestroy = 0;
  bool passOn = false;
  bool paintedValid = false;

 protected:
  LRESULT OnProbe(WPARAM, LPARAM) {
    handled.push_back(WM_USER + 1);
    return passOn ? Default() + 1000 : 42;
  }
  void OnPaint() {
    CPaintDC dc(this);
    RECT r;
    paintedValid = dc.GetSafeHdc() != nullptr && !GetUpdateRect(m_hWnd, &r, FALSE);
    handled.push_back(WM_PAINT);
  }
  void PostNcDestroy() override { ++postNcDestroy; }

  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ProbeWnd, CWnd)
ON_MESSAGE(WM_USER + 1, OnProbe)
ON_WM_PAINT()
END_MESSAGE_MAP()

// One level further down: its map adds one message and inherits the rest.
class DerivedProbeWnd : public ProbeWnd {
 protected:
  LRESULT OnOther(WPARAM wParam, LPARAM lParam) { return (LRESULT)(wParam + lParam); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(DerivedProbeWnd, ProbeWnd)
ON_MESSAGE(WM_USER + 2, OnOther)
END_MESSAGE_MAP()

class FrameworkTest : public ::testing::Test {
 protected:
  void SetUp() override { krnhtest::ShowFrame(top.hwnd()); }
  krnhtest::Machine machine;
  TopWindow top{"framework"};
};

TEST_F(FrameworkTest, SubclassPairsAndKeepsTheReplacedProcedure) {
  ChildWindow child(top.hwnd());
  ProbeWnd wnd;
  ASSERT_TRUE(wnd.SubclassWindow(child.hwnd()));
  EXPECT_EQ(child.hwnd(), wnd.m_hWnd);
  EXPECT_EQ(child.ownProc(), *wnd.GetSuperWndProcAddr());
  EXPECT_EQ(CWnd::FrameworkWndProc(), ProcOf(child.hwnd()));
  EXPECT_EQ(&wnd, CWnd::FromHandlePermanent(child.hwnd()));
}

TEST_F(FrameworkTest, SubclassRefusals) {
  ChildWindow a(top.hwnd());
  ChildWindow b(top.hwnd());
  HWND gone;
  {
    ChildWindow c(top.hwnd());
    gone = c.hwnd();
  }

  ProbeWnd paired;
  ASSERT_TRUE(paired.SubclassWindow(a.hwnd()));
  EXPECT_FALSE(paired.SubclassWindow(b.hwnd())) << "an object pairs with one window";
  EXPECT_EQ(b.ownProc(), ProcOf(b.hwnd()));

  ProbeWnd other;
  EXPECT_FALSE(other.SubclassWindow(a.hwnd())) << "a window pairs with one object";
  EXPECT_FALSE(other.SubclassWindow(gone)) << "a destroyed window";
  EXPECT_FALSE(other.SubclassWindow(nullptr));
  EXPECT_EQ(nullptr, other.m_hWnd);
  EXPECT_EQ(nullptr, *other.GetSuperWndProcAddr());
  EXPECT_EQ(&paired, CWnd::FromHandlePermanent(a.hwnd()));
  // The refused object can still pair with a free window.
  EXPECT_TRUE(other.SubclassWindow(b.hwnd()));
}

TEST_F(FrameworkTest, MessagesFollowTheMapChain) {
  ChildWindow child(top.hwnd());
  DerivedProbeWnd wnd;
  ASSERT_TRUE(wnd.SubclassWindow(child.hwnd()));

  EXPECT_EQ(42, SendMessageA(child.hwnd(), WM_USER + 1, 0, 0)) << "the base class's entry";
  EXPECT_EQ(7, SendMessageA(child.hwnd(), WM_USER + 2, 3, 4)) << "the class's own entry";
  EXPECT_EQ(0u, Count(child.received(), WM_USER + 1));
  EXPECT_EQ(0u, Count(child.received(), WM_USER + 2));

  // Not in any map: the replaced procedure gets it.
  SendMessageA(child.hwnd(), WM_USER + 3, 0, 0);
  EXPECT_EQ(1u, Count(child.received(), WM_USER + 3));
  // A handler's Default() hands the message being handled on.
  wnd.passOn = true;
  SendMessageA(child.hwnd(), WM_USER + 1, 0, 0);
  EXPECT_EQ(1u, Count(child.received(), WM_USER + 1));
  EXPECT_EQ(2u, wnd.handled.size());
}

TEST_F(FrameworkTest, PaintContextValidatesTheArea) {
  ChildWindow child(top.hwnd());
  ProbeWnd wnd;
  ASSERT_TRUE(wnd.SubclassWindow(child.hwnd()));
  wnd.Invalidate(TRUE);
  wnd.UpdateWindow();
  ASSERT_EQ(1u, Count(wnd.handled, WM_PAINT));
  EXPECT_TRUE(wnd.paintedValid);
  RECT r;
  EXPECT_FALSE(GetUpdateRect(child.hwnd(), &r, FALSE));
}

TEST_F(FrameworkTest, DetachLeavesTheWindowAsItIs) {
  ChildWindow child(top.hwnd());
  ProbeWnd wnd;
  ASSERT_TRUE(wnd.SubclassWindow(child.hwnd()));
  EXPECT_EQ(child.hwnd(), wnd.Detach());
  EXPECT_EQ(nullptr, wnd.m_hWnd);
  EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(child.hwnd()));
  EXPECT_EQ(CWnd::FrameworkWndProc(), ProcOf(child.hwnd())) << "the caller puts the procedure back";
  EXPECT_EQ(nullptr, wnd.Detach());
  // Unclaimed messages still get default processing, not a crash.
  SendMessageA(child.hwnd(), WM_USER + 1, 0, 0);
  SetWindowLongPtrA(child.hwnd(), GWLP_WNDPROC, (LONG_PTR)*wnd.GetSuperWndProcAddr());
}

// What a pairing leaves when its window could not be given back: the framework's own
// procedure and no object. Another object taking that over would go on to the same
// procedure, which would hand every unclaimed message round to itself for ever.
TEST_F(FrameworkTest, WindowLeftWithTheFrameworkProcedureIsNotTakenOverAgain) {
  ChildWindow child(top.hwnd());
  ProbeWnd first;
  ASSERT_TRUE(first.SubclassWindow(child.hwnd()));
  first.Detach();
  ProbeWnd second;
  EXPECT_FALSE(second.SubclassWindow(child.hwnd()));
  EXPECT_EQ(nullptr, second.m_hWnd);
  EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(child.hwnd()));
  EXPECT_EQ(CWnd::FrameworkWndProc(), ProcOf(child.hwnd()));
  EXPECT_EQ(0, SendMessageA(child.hwnd(), WM_USER + 3, 0, 0)) << "default processing, once";
  SetWindowLongPtrA(child.hwnd(), GWLP_WNDPROC, (LONG_PTR)*first.GetSuperWndProcAddr());
  EXPECT_TRUE(second.SubclassWindow(child.hwnd()));
  EXPECT_EQ(child.ownProc(), *second.GetSuperWndProcAddr());
}

TEST_F(FrameworkTest, LastMessageRestoresTheProcedureAndUnpairs) {
  ChildWindow child(top.hwnd());
  HWND hwnd = child.hwnd();
  ProbeWnd wnd;
  ASSERT_TRUE(wnd.SubclassWindow(hwnd));
  child.Destroy();
  EXPECT_EQ(1u, Count(child.received(), WM_NCDESTROY)) << "passed on to the replaced procedure";
  EXPECT_EQ(nullptr, wnd.m_hWnd);
  EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(hwnd));
  EXPECT_EQ(1, wnd.postNcDestroy);
  // A handle never comes back paired: a new window may pair with the same object.
  ChildWindow again(top.hwnd());
  EXPECT_TRUE(wnd.SubclassWindow(again.hwnd()));
}

// What the window's own procedure sees when its last message reaches it.
WNDPROC g_procAtLastMessage = nullptr;
CWnd* g_pairedAtLastMessage = nullptr;
int g_lastMessages = 0;
LRESULT CALLBACK LastMessageProbe(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCDESTROY) {
    ++g_lastMessages;
    g_procAtLastMessage = ProcOf(hwnd);
    g_pairedAtLastMessage = CWnd::FromHandlePermanent(hwnd);
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

TEST_F(FrameworkTest, LastMessageReachesTheOwnProcedureAlreadyReinstalled) {
  WNDCLASSA wc;
  memset(&wc, 0, sizeof wc);
  wc.lpfnWndProc = LastMessageProbe;
  wc.lpszClassName = "KrnhLastMessageProbe";
  RegisterClassA(&wc);
  HWND hwnd = CreateWindowExA(0, "KrnhLastMessageProbe", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, top.hwnd(), nullptr,
                              nullptr, nullptr);
  ASSERT_NE(nullptr, hwnd);
  g_lastMessages = 0;
  ProbeWnd wnd;
  ASSERT_TRUE(wnd.SubclassWindow(hwnd));
  DestroyWindow(hwnd);
  EXPECT_EQ(1, g_lastMessages);
  EXPECT_EQ(LastMessageProbe, g_procAtLastMessage) << "the own procedure is back before the message goes on";
  EXPECT_EQ(&wnd, g_pairedAtLastMessage) << "and the pairing goes only after it";
  EXPECT_EQ(nullptr, wnd.m_hWnd);
}

TEST_F(FrameworkTest, DeletingAPairedObjectGivesTheWindowBack) {
  ChildWindow child(top.hwnd());
  {
    ProbeWnd wnd;
    ASSERT_TRUE(wnd.SubclassWindow(child.hwnd()));
  }
  EXPECT_TRUE(IsWindow(child.hwnd()));
  EXPECT_EQ(child.ownProc(), ProcOf(child.hwnd()));
  EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(child.hwnd()));
  SendMessageA(child.hwnd(), WM_USER + 1, 0, 0);
  EXPECT_EQ(1u, Count(child.received(), WM_USER + 1));
}

TEST_F(FrameworkTest, HandleMapHoldsManyPairs) {
  std::vector<std::unique_ptr<ChildWindow>> children;
  std::vector<std::unique_ptr<ProbeWnd>> wnds;
  for (int i = 0; i < 40; ++i) {
    children.emplace_back(new ChildWindow(top.hwnd()));
    wnds.emplace_back(new ProbeWnd);
    ASSERT_TRUE(wnds.back()->SubclassWindow(children.back()->hwnd())) << i;
  }
  // Unpair from the middle, then check every pairing still resolves.
  wnds[17]->Detach();
  SetWindowLongPtrA(children[17]->hwnd(), GWLP_WNDPROC, (LONG_PTR)children[17]->ownProc());
  for (int i = 0; i < 40; ++i)
    EXPECT_EQ(i == 17 ? nullptr : wnds[i].get(), CWnd::FromHandlePermanent(children[i]->hwnd())) << i;
  wnds.clear();
  for (int i = 0; i < 40; ++i) EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(children[i]->hwnd()));
}

TEST_F(FrameworkTest, FrameworkMessageBoxGoesThroughTheNamelessApplication) {
  ASSERT_EQ(static_cast<CWinApp*>(&theApp), AfxGetApp());
  EXPECT_EQ(IDOK, AfxMessageBox("Can't find Phone Book APIs\n"));
  {
    CWinApp named("Named Application");
    EXPECT_EQ(&named, AfxGetApp());
    AfxMessageBox("through a named one", MB_OK | MB_ICONHAND);
  }
  EXPECT_EQ(static_cast<CWinApp*>(&theApp), AfxGetApp()) << "the module's object is current again";

  std::vector<krnhtest::BoxRecord> boxes = machine.MessageBoxes();
  ASSERT_EQ(2u, boxes.size());
  EXPECT_EQ(nullptr, boxes[0].owner);
  EXPECT_EQ("Can't find Phone Book APIs", boxes[0].text.substr(0, boxes[0].text.find('\n')));
  EXPECT_EQ("Error", boxes[0].caption) << "no name: the system's default caption";
  EXPECT_EQ((UINT)(MB_OK | MB_ICONEXCLAMATION), boxes[0].style);
  EXPECT_EQ("Named Application", boxes[1].caption);
  EXPECT_EQ((UINT)(MB_OK | MB_ICONHAND), boxes[1].style) << "a given icon stays";
}

}  // namespace
