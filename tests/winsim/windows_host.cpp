// Host only: the simulated window manager's record of posted messages, message boxes and
// painting, its refused subclassing, and a desktop that holds nothing but the test's.
#include <cstring>
#include <string>
#include <vector>

#include "tests/winsim/winsim_host.h"

namespace {

using winsimtest::WinsimTest;

// Messages that reached Plain, oldest first. It is a global because a window procedure is a plain
// callback with no test object to write to; SetUp empties it, and a test clears it again to leave
// out the creation messages.
std::vector<UINT> g_seen;

LRESULT CALLBACK Plain(HWND h, UINT m, WPARAM w, LPARAM l) {
  g_seen.push_back(m);
  return DefWindowProcA(h, m, w, l);
}

// BeginPaint validates the window. Without it the update region would stay and WM_PAINT would keep
// coming.
LRESULT CALLBACK Painting(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_PAINT) {
    PAINTSTRUCT ps;
    BeginPaint(h, &ps);
    EndPaint(h, &ps);
    return 0;
  }
  return DefWindowProcA(h, m, w, l);
}

// Behaves as Plain does but records nothing. Its use is its different address, which shows whether
// a replacement took effect.
LRESULT CALLBACK Other(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

class WindowsHostTest : public WinsimTest {
 protected:
  void SetUp() override {
    WinsimTest::SetUp();
    g_seen.clear();
    // Static, because classes outlive the reset between tests: registering the same name a second
    // time would return 0 and fail the assertion.
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc;
      memset(&wc, 0, sizeof wc);
      wc.lpfnWndProc = Plain;
      wc.lpszClassName = "WinsimHostPlain";
      ASSERT_NE(0, RegisterClassA(&wc));
      wc.lpfnWndProc = Painting;
      wc.lpszClassName = "WinsimHostPainting";
      // The same structure serves both classes, so the brush is set only now: WinsimHostPlain is
      // registered without one.
      wc.hbrBackground = (HBRUSH)(uintptr_t)(5 + 1);  // COLOR_WINDOW + 1
      ASSERT_NE(0, RegisterClassA(&wc));
      registered = true;
    }
  }
  static HWND Top(const char* title, DWORD style = WS_OVERLAPPED, const char* cls = "WinsimHostPlain") {
    return CreateWindowExA(0, cls, title, style, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
  }
  static std::vector<HWND> TopLevel() {
    std::vector<HWND> out;
    // GW_CHILD of the desktop is the topmost window and GW_HWNDNEXT steps downwards, so the result
    // runs from top to bottom.
    for (HWND h = GetWindow(GetDesktopWindow(), GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) out.push_back(h);
    return out;
  }
};

TEST_F(WindowsHostTest, TheDesktopHoldsOnlyTheTestsWindows) {
  EXPECT_TRUE(TopLevel().empty());
  HWND a = Top("first");
  HWND b = Top("second");
  EXPECT_EQ((std::vector<HWND>{b, a}), TopLevel());
  EXPECT_EQ(nullptr, GetWindow(a, GW_HWNDNEXT));
  EXPECT_EQ(b, GetWindow(a, GW_HWNDFIRST));
  EXPECT_EQ(a, GetWindow(b, GW_HWNDLAST));
}

TEST_F(WindowsHostTest, AnUnknownClassIsNotFound) {
  // As Windows reports it; Wine reports ERROR_CLASS_DOES_NOT_EXIST.
  EXPECT_EQ(nullptr, Top("x", WS_OVERLAPPED, "NoSuchClass"));
  EXPECT_EQ(ERROR_CANNOT_FIND_WND_CLASS, GetLastError());
}

TEST_F(WindowsHostTest, PostedMessagesAreRecorded) {
  HWND h = Top("Netscape - Page");
  ASSERT_TRUE(PostMessageA(h, WM_USER + 1, 7, 8));
  ASSERT_TRUE(PostMessageA(h, WM_CLOSE, 0, 0));
  ASSERT_EQ(2u, winsim::PostedMessages().size());
  EXPECT_EQ(h, winsim::PostedMessages()[1].hwnd);
  EXPECT_EQ((UINT)WM_CLOSE, winsim::PostedMessages()[1].message);
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  EXPECT_EQ(2u, winsim::PostedMessages().size()) << "taken messages are still on the record";
  // A post to a handle that names no window fails and must not reach the record, which stays at 2.
  EXPECT_FALSE(PostMessageA((HWND)0x4321, WM_CLOSE, 0, 0));
  EXPECT_EQ(2u, winsim::PostedMessages().size());
  // With nothing queued, a message loop ends as on WM_QUIT: no other thread can post.
  EXPECT_EQ(0, GetMessageA(&m, nullptr, 0, 0));
  EXPECT_EQ((UINT)WM_QUIT, m.message);
}

TEST_F(WindowsHostTest, RefusedSubclassingLeavesTheProcedure) {
  // A window of another process, whose procedure cannot be replaced.
  HWND h = Top("Foreign");
  winsim::RefuseSubclassing(h, true);
  // SetWindowLongPtrA returns 0 on failure, but also when the old value was 0, so the last error
  // is cleared first to tell which it was.
  SetLastError(0);
  EXPECT_EQ(0, SetWindowLongPtrA(h, GWLP_WNDPROC, (LONG_PTR)Other));
  EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
  EXPECT_EQ((LONG_PTR)Plain, GetWindowLongPtrA(h, GWLP_WNDPROC));
  g_seen.clear();
  // Checks delivery as well as the stored pointer: the message must still arrive at Plain.
  SendMessageA(h, WM_USER, 0, 0);
  EXPECT_EQ(std::vector<UINT>{WM_USER}, g_seen);
  winsim::RefuseSubclassing(h, false);
  EXPECT_EQ((LONG_PTR)Plain, SetWindowLongPtrA(h, GWLP_WNDPROC, (LONG_PTR)Other));
}

TEST_F(WindowsHostTest, PaintsAndErasesAreCounted) {
  HWND h = Top("Count", WS_OVERLAPPED | WS_VISIBLE, "WinsimHostPainting");
  // Shown at creation, the whole client area is waiting with its erase, so this one update gives
  // one paint and one erase.
  UpdateWindow(h);
  EXPECT_EQ(1, winsim::PaintCount(h));
  EXPECT_EQ(1, winsim::EraseCount(h));
  // FALSE asks for no erase: the paint count goes to 2 and the erase count stays at 1.
  InvalidateRect(h, nullptr, FALSE);
  UpdateWindow(h);
  EXPECT_EQ(2, winsim::PaintCount(h));
  EXPECT_EQ(1, winsim::EraseCount(h));
}

TEST_F(WindowsHostTest, MessageBoxesAreRecordedAndAnsweredOk) {
  EXPECT_EQ(IDOK, MessageBoxA(nullptr, "SubclassWindow Failed", "Plug-in-test", MB_OK));
  // A null caption is recorded as "Error", which is what the user would see; captionWasNull tells
  // it from a caller who passed that word.
  EXPECT_EQ(IDOK, MessageBoxA(nullptr, "Can't find Phone Book APIs\n", nullptr, MB_OK | MB_ICONEXCLAMATION));
  HWND owner = Top("Owner");
  // A null text is recorded as an empty string, and the answer is IDOK even where Cancel is
  // offered.
  EXPECT_EQ(IDOK, MessageBoxA(owner, nullptr, "", MB_OKCANCEL));
  // Copied, so the refused box further down is checked against the live record and not this one.
  std::vector<winsim::MessageBoxRecord> boxes = winsim::MessageBoxes();
  ASSERT_EQ(3u, boxes.size());
  EXPECT_EQ(nullptr, boxes[0].owner);
  EXPECT_EQ("SubclassWindow Failed", boxes[0].text);
  EXPECT_EQ("Plug-in-test", boxes[0].caption);
  EXPECT_FALSE(boxes[0].captionWasNull);
  EXPECT_EQ((UINT)MB_OK, boxes[0].style);
  EXPECT_EQ("Can't find Phone Book APIs\n", boxes[1].text);
  EXPECT_EQ("Error", boxes[1].caption);
  EXPECT_TRUE(boxes[1].captionWasNull);
  EXPECT_EQ((UINT)(MB_OK | MB_ICONEXCLAMATION), boxes[1].style);
  EXPECT_EQ(owner, boxes[2].owner);
  EXPECT_EQ("", boxes[2].text);
  EXPECT_EQ(0, MessageBoxA((HWND)0x9999, "x", "y", MB_OK)) << "a bad owner";
  EXPECT_EQ(3u, winsim::MessageBoxes().size());
}

TEST_F(WindowsHostTest, ClassesOutliveAResetWindowsDoNot) {
  HWND h = Top("Before");
  // Left undispatched, so that both the record and the queue hold something for Reset to clear.
  PostMessageA(h, WM_USER, 0, 0);
  winsim::Reset(winsimtest::MachineRoot());
  EXPECT_FALSE(IsWindow(h));
  EXPECT_TRUE(TopLevel().empty());
  EXPECT_TRUE(winsim::PostedMessages().empty());
  MSG m;
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  // Nothing registers the class again here, so a window proves that the class survived.
  HWND after = Top("After");
  EXPECT_NE(nullptr, after);
  EXPECT_NE(h, after) << "handles are not reused";
}

}  // namespace
