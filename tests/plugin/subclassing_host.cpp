// Faults that only the simulated machine can make: a window whose procedure cannot be
// replaced (Windows refuses it for another process's window, which a test cannot own).
#include <gtest/gtest.h>

#include "harness/machine.h"
#include "harness/test_browser.h"
#include "platform/framework/wnd.h"
#include "plugin/plugin.h"
#include "plugin/window.h"
#include "winsim/winsim.h"

namespace {

// One CWnd is refused a window and then given the same one, to show that a failed attempt leaves
// nothing behind on either side.
TEST(FrameworkFault, RefusedProcedureReplacementLeavesNoPairing) {
  krnhtest::Machine machine;
  krnhtest::TopWindow top("refused");
  krnhtest::ChildWindow child(top.hwnd());
  winsim::RefuseSubclassing(child.hwnd(), true);

  CWnd wnd;
  EXPECT_FALSE(wnd.SubclassWindow(child.hwnd()));
  EXPECT_EQ(nullptr, wnd.m_hWnd);
  // The function returns the address of the slot for the saved procedure, so it is read through
  // the pointer. The slot must be empty again after the refusal.
  EXPECT_EQ(nullptr, *wnd.GetSuperWndProcAddr());
  EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(child.hwnd()));
  EXPECT_EQ(child.ownProc(), (WNDPROC)GetWindowLongPtrA(child.hwnd(), GWLP_WNDPROC));

  // With the refusal lifted, the same object must still be usable.
  winsim::RefuseSubclassing(child.hwnd(), false);
  EXPECT_TRUE(wnd.SubclassWindow(child.hwnd()));
}

// The same fault, reached through the plug-in's entry points: the error goes back to the browser,
// and the user sees one box.
TEST(InstanceFault, RefusedSubclassingShowsTheBoxAndReportsFailure) {
  krnhtest::Machine machine;
  krnhtest::TestBrowser browser;
  browser.UseEntryPoints(krnhtest::LinkedEntryPoints());
  ASSERT_EQ(NPERR_NO_ERROR, browser.Start());
  browser.OpenFrame("refused");
  HWND area = browser.child()->hwnd();
  winsim::RefuseSubclassing(area, true);

  NPP_t npp = {nullptr, nullptr};
  ASSERT_EQ(NPERR_NO_ERROR, browser.NewInstance(&npp));
  EXPECT_EQ(NPERR_GENERIC_ERROR, browser.SetWindow(&npp, area));
  std::vector<krnhtest::BoxRecord> boxes = machine.MessageBoxes();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ(nullptr, boxes[0].owner);
  EXPECT_EQ("SubclassWindow Failed", boxes[0].text);
  EXPECT_EQ("Plug-in-test", boxes[0].caption);
  EXPECT_EQ((UINT)MB_OK, boxes[0].style);

  PluginInstance* record = static_cast<PluginInstance*>(npp.pdata);
  // The failed window object stays in the record without a handle. Destroying the instance must
  // still free it, which the count of outstanding host allocations would help to show.
  ASSERT_NE(nullptr, record->pluginWindow);
  EXPECT_EQ(nullptr, record->pluginWindow->m_hWnd);
  EXPECT_EQ(NPERR_NO_ERROR, browser.DestroyInstance(&npp));
  EXPECT_EQ(0, krnhtest::HostAllocator::Outstanding());
  // Destroying an instance that never held the window must leave the window's procedure alone.
  EXPECT_EQ(browser.child()->ownProc(), (WNDPROC)GetWindowLongPtrA(area, GWLP_WNDPROC));
}

}  // namespace
