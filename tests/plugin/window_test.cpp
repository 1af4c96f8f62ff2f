// The instance window: taking over the browser's child window, giving it back, the
// messages it keeps and passes on, and the box shown when it cannot be taken over.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "harness/machine.h"
#include "harness/test_browser.h"
#include "plugin/plugin.h"
#include "plugin/window.h"

namespace {

using krnhtest::ChildWindow;
using krnhtest::HostAllocator;
using krnhtest::TopWindow;

// Compared with a child's ownProc(), this tells whether the window is subclassed at the moment.
WNDPROC ProcOf(HWND hwnd) { return (WNDPROC)GetWindowLongPtrA(hwnd, GWLP_WNDPROC); }

// How often a message reached a window's own procedure since a given point.
size_t CountSince(const std::vector<UINT>& received, size_t from, UINT message) {
  // An iterator past the end would be undefined. A start equal to the size is fine and counts an
  // empty range.
  if (from > received.size()) return 0;
  return (size_t)std::count(received.begin() + (long)from, received.end(), message);
}

// Each test starts with a running browser and one instance that has no window yet. The tests
// create the child windows themselves and hand them over with SetWindow.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Windows paints only visible windows, so the repaint tests need the frame shown before its
    // children are used.
    krnhtest::ShowFrame(frame.hwnd());
    browser.UseEntryPoints(krnhtest::LinkedEntryPoints());
    ASSERT_EQ(NPERR_NO_ERROR, browser.Start());
    ASSERT_EQ(NPERR_NO_ERROR, browser.NewInstance(&npp));
  }
  // Expects a live instance, so a test that destroys it must create another. ChildWindow locals
  // are already destroyed here, so an instance still paired at the end of a test loses its window
  // first.
  void TearDown() override {
    EXPECT_EQ(NPERR_NO_ERROR, browser.DestroyInstance(&npp));
    EXPECT_EQ(0, HostAllocator::Outstanding());
  }

  // Reads pdata anew on each call, because destroying and creating an instance replaces the
  // record.
  PluginInstance* Record() { return static_cast<PluginInstance*>(npp.pdata); }
  PluginWindow* Window() { return Record()->pluginWindow; }

  // Checks the pairing from both sides: the object knows the window, the record and the old
  // procedure, and the window leads back to the object. A failed ASSERT leaves only this helper,
  // not the test that called it.
  void ExpectTakenOver(const ChildWindow& child) {
    ASSERT_NE(nullptr, Window());
    EXPECT_EQ(child.hwnd(), Window()->m_hWnd);
    EXPECT_EQ(Record(), Window()->instance);
    EXPECT_EQ(child.ownProc(), *Window()->GetSuperWndProcAddr()) << "the browser's procedure is kept";
    EXPECT_EQ(CWnd::FrameworkWndProc(), ProcOf(child.hwnd()));
    EXPECT_EQ(static_cast<CWnd*>(Window()), CWnd::FromHandlePermanent(child.hwnd()));
  }
  void ExpectOwnProcedure(const ChildWindow& child) {
    EXPECT_EQ(child.ownProc(), ProcOf(child.hwnd()));
    EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(child.hwnd()));
  }

  // Declared first and so destroyed last: the browser and the frame go while the machine still
  // exists.
  krnhtest::Machine machine;
  krnhtest::TestBrowser browser;
  NPP_t npp = {nullptr, nullptr};
  TopWindow frame{"Netscape - Sign-up"};
};

TEST_F(WindowTest, FirstWindowIsTakenOver) {
  ChildWindow a(frame.hwnd());
  EXPECT_EQ(NPERR_NO_ERROR, browser.SetWindow(&npp, a.hwnd()));
  ExpectTakenOver(a);
  EXPECT_TRUE(machine.MessageBoxes().empty());
}

TEST_F(WindowTest, ALaterWindowIsNotTakenOverAndOnlyTheFirstIsRepainted) {
  ChildWindow a(frame.hwnd());
  ChildWindow b(frame.hwnd());
  ASSERT_EQ(NPERR_NO_ERROR, browser.SetWindow(&npp, a.hwnd()));
  PluginWindow* first = Window();

  // Clears any pending repaint of both windows, so that an erase counted later comes from the
  // SetWindow call alone.
  ValidateRect(a.hwnd(), nullptr);
  ValidateRect(b.hwnd(), nullptr);
  // Positions in the two message logs; CountSince ignores what came before them.
  size_t aFrom = a.received().size(), bFrom = b.received().size();
  EXPECT_EQ(NPERR_NO_ERROR, browser.SetWindow(&npp, b.hwnd()));

  EXPECT_EQ(first, Window()) << "no new window object";
  ExpectTakenOver(a);
  ExpectOwnProcedure(b);
  EXPECT_EQ(1u, CountSince(a.received(), aFrom, WM_ERASEBKGND)) << "A is repainted";
  EXPECT_EQ(0u, CountSince(b.received(), bFrom, WM_ERASEBKGND)) << "B is not";
}

TEST_F(WindowTest, NullHandleGivesTheWindowBackAndTheNextIsTakenOver) {
  ChildWindow a(frame.hwnd());
  ChildWindow b(frame.hwnd());
  ASSERT_EQ(NPERR_NO_ERROR, browser.SetWindow(&npp, a.hwnd()));
  EXPECT_EQ(NPERR_NO_ERROR, browser.SetWindow(&npp, nullptr));
  // The object must be gone, not merely unpaired: as long as the record holds one, the next handle
  // is treated as a later window and not taken over.
  EXPECT_EQ(nullptr, Window());
  ExpectOwnProcedure(a);
  EXPECT_TRUE(IsWindow(a.hwnd())) << "the window is the browser's and stays";

  EXPECT_EQ(NPERR_NO_ERROR, browser.SetWindow(&npp, b.hwnd()));
  ExpectTakenOver(b);
  ExpectOwnProcedure(a);
  // A null handle again releases B the same way.
  EXPECT_EQ(NPERR_NO_ERROR, browser.SetWindow(&npp, nullptr));
  EXPECT_EQ(nullptr, Window());
  ExpectOwnProcedure(b);
}

TEST_F(WindowTest, DestroyGivesTheWindowBackToTheBrowser) {
  ChildWindow a(frame.hwnd());
  ASSERT_EQ(NPERR_NO_ERROR, browser.SetWindow(&npp, a.hwnd()));
  ASSERT_EQ(NPERR_NO_ERROR, browser.DestroyInstance(&npp));
  ExpectOwnProcedure(a);
  ASSERT_TRUE(IsWindow(a.hwnd()));
  // Its own procedure gets every message again, a left click too.
  size_t from = a.received().size();
  // A left click is the telling message here, since the plug-in keeps it for itself while it holds
  // the window.
  SendMessageA(a.hwnd(), WM_LBUTTONDOWN, 0, 0);
  EXPECT_EQ(1u, CountSince(a.received(), from, WM_LBUTTONDOWN));
  ASSERT_EQ(NPERR_NO_ERROR, browser.NewInstance(&npp));  // for TearDown
}

TEST_F(WindowTest, BrowserDestroyingItsWindowUnpairsTheObject) {
  ChildWindow a(frame.hwnd());
  // Kept apart, because the checks below need the handle's value after the window is gone.
  HWND hwnd = a.hwnd();
  ASSERT_EQ(NPERR_NO_ERROR, browser.SetWindow(&npp, hwnd));
  size_t from = a.received().size();
  a.Destroy();

  ASSERT_FALSE(IsWindow(hwnd));
  // WM_NCDESTROY is the last message a window gets. The object has to unpair on it and still pass
  // it to the browser's procedure.
  EXPECT_EQ(1u, CountSince(a.received(), from, WM_NCDESTROY)) << "the last message goes on to the browser";
  ASSERT_NE(nullptr, Window()) << "the object stays in the record";
  EXPECT_EQ(nullptr, Window()->m_hWnd);
  // Windows can give the same handle value to a new window, so an entry left behind could match
  // the wrong one.
  EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(hwnd));

  // Unpaired: a later window is not taken over, and is not repainted.
  ChildWindow b(frame.hwnd());
  ValidateRect(b.hwnd(), nullptr);
  size_t bFrom = b.received().size();
  EXPECT_EQ(NPERR_NO_ERROR, browser.SetWindow(&npp, b.hwnd()));
  ExpectOwnProcedure(b);
  EXPECT_EQ(0u, CountSince(b.received(), bFrom, WM_ERASEBKGND));
  // TearDown's NPP_Destroy deletes it without touching any window.
}

// reachesBrowser tells whether the window's own procedure sees the message too, or the plug-in
// keeps it.
struct MessageCase {
  UINT message;
  bool reachesBrowser;
  const char* name;
};

class WindowMessages : public WindowTest, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(WindowMessages, KeptOrPassedOn) {
  ChildWindow a(frame.hwnd());
  ASSERT_EQ(NPERR_NO_ERROR, browser.SetWindow(&npp, a.hwnd()));
  // Taken after the takeover, so the messages of the first repaint do not count.
  size_t from = a.received().size();
  // A click at (10, 20) in the instance area.
  SendMessageA(a.hwnd(), GetParam().message, 0, (LPARAM)((20 << 16) | 10));
  // SendMessage returns only when the procedure has run, so the log is complete by now. One entry
  // means passed on exactly once, none means kept.
  EXPECT_EQ(GetParam().reachesBrowser ? 1u : 0u, CountSince(a.received(), from, GetParam().message));
  ExpectTakenOver(a);
}

INSTANTIATE_TEST_SUITE_P(Messages, WindowMessages,
                         ::testing::Values(MessageCase{WM_LBUTTONDOWN, false, "LeftClick"},
                                           MessageCase{WM_RBUTTONDOWN, true, "RightClick"},
                                           MessageCase{WM_PALETTECHANGED, false, "PaletteChanged"},
                                           MessageCase{WM_LBUTTONUP, true, "LeftButtonUp"},
                                           MessageCase{WM_MOUSEMOVE, true, "MouseMove"},
                                           MessageCase{WM_USER + 7, true, "UserMessage"}),
                         [](const ::testing::TestParamInfo<MessageCase>& info) { return info.param.name; });

TEST_F(WindowTest, SetWindowRepaintsAtOnceWithoutDrawing) {
  ChildWindow a(frame.hwnd());
  // Taken before SetWindow, since the repaint under test happens inside that call.
  size_t from = a.received().size();
  ASSERT_EQ(NPERR_NO_ERROR, browser.SetWindow(&npp, a.hwnd()));
  // Painted before NPP_SetWindow returned: the background erased by the browser's
  // procedure, the paint itself kept, the whole area valid again.
  EXPECT_EQ(1u, CountSince(a.received(), from, WM_ERASEBKGND));
  EXPECT_EQ(0u, CountSince(a.received(), from, WM_PAINT));
  RECT update;
  // A false result means that nothing is waiting to be painted. The last argument stays FALSE
  // because TRUE would send an erase message of its own and upset the counts.
  EXPECT_FALSE(GetUpdateRect(a.hwnd(), &update, FALSE));

  // Each later call repaints it again.
  ValidateRect(a.hwnd(), nullptr);
  // A new starting point, so the count of 1 belongs to the second call alone.
  from = a.received().size();
  ASSERT_EQ(NPERR_NO_ERROR, browser.SetWindow(&npp, a.hwnd()));
  EXPECT_EQ(1u, CountSince(a.received(), from, WM_ERASEBKGND));
  EXPECT_FALSE(GetUpdateRect(a.hwnd(), &update, FALSE));
}

// ---- Subclassing refused ----

void ExpectSubclassBox(const krnhtest::Machine& machine, size_t count) {
  std::vector<krnhtest::BoxRecord> boxes = machine.MessageBoxes();
  // Counts all boxes since the machine was made, so a repeated call with the same number shows
  // that no further box appeared.
  ASSERT_EQ(count, boxes.size());
  for (const krnhtest::BoxRecord& box : boxes) {
    EXPECT_EQ(nullptr, box.owner);
    EXPECT_EQ("SubclassWindow Failed", box.text);
    EXPECT_EQ("Plug-in-test", box.caption);
    EXPECT_EQ((UINT)MB_OK, box.style) << "an OK button and no icon";
  }
}

TEST_F(WindowTest, DestroyedWindowCannotBeTakenOver) {
  HWND gone;
  {
    ChildWindow a(frame.hwnd());
    // The handle outlives the block, while the window is destroyed with its ChildWindow at the
    // closing brace.
    gone = a.hwnd();
  }
  ASSERT_FALSE(IsWindow(gone));
  EXPECT_EQ(NPERR_GENERIC_ERROR, browser.SetWindow(&npp, gone));
  ExpectSubclassBox(machine, 1);
  ASSERT_NE(nullptr, Window()) << "the object stays, unpaired";
  EXPECT_EQ(nullptr, Window()->m_hWnd);
  // A failed takeover must not leave the object pointing back to the instance.
  EXPECT_EQ(nullptr, Window()->instance);

  // Still unpaired, a good window is neither taken over nor repainted...
  ChildWindow b(frame.hwnd());
  ValidateRect(b.hwnd(), nullptr);
  size_t from = b.received().size();
  // The call reports success although the window is not taken over: the record still holds the
  // unpaired object.
  EXPECT_EQ(NPERR_NO_ERROR, browser.SetWindow(&npp, b.hwnd()));
  ExpectOwnProcedure(b);
  EXPECT_EQ(0u, CountSince(b.received(), from, WM_ERASEBKGND));
  ExpectSubclassBox(machine, 1);
  // ...until a null handle lets the record start again.
  EXPECT_EQ(NPERR_NO_ERROR, browser.SetWindow(&npp, nullptr));
  // The null handle removes the failed object, which makes the next window a first one again.
  EXPECT_EQ(nullptr, Window());
  EXPECT_EQ(NPERR_NO_ERROR, browser.SetWindow(&npp, b.hwnd()));
  ExpectTakenOver(b);
}

TEST_F(WindowTest, WindowHeldByAnotherInstanceCannotBeTakenOver) {
  ChildWindow a(frame.hwnd());
  ASSERT_EQ(NPERR_NO_ERROR, browser.SetWindow(&npp, a.hwnd()));
  PluginWindow* holder = Window();

  NPP_t other = {nullptr, nullptr};
  ASSERT_EQ(NPERR_NO_ERROR, browser.NewInstance(&other));
  // The window already belongs to the first instance's object, so the second attempt fails like
  // one on a dead window, with the error and one box.
  EXPECT_EQ(NPERR_GENERIC_ERROR, browser.SetWindow(&other, a.hwnd()));
  ExpectSubclassBox(machine, 1);
  PluginInstance* otherRecord = static_cast<PluginInstance*>(other.pdata);
  ASSERT_NE(nullptr, otherRecord->pluginWindow);
  EXPECT_EQ(nullptr, otherRecord->pluginWindow->m_hWnd);

  // The first instance keeps the window, and destroying the second leaves it so.
  EXPECT_EQ(NPERR_NO_ERROR, browser.DestroyInstance(&other));
  // The second instance's object never had a handle, so destroying it must not restore the
  // browser's procedure, which would take the window from its holder.
  EXPECT_EQ(holder, Window());
  ExpectTakenOver(a);
}

}  // namespace
