// The window manager as the module meets it: Z order, titles, the message queue, sent
// messages to the current procedure, replacing procedures, destruction and painting.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "winsim_test.h"

namespace {

using winsimtest::WinsimTest;

struct Seen {
  HWND hwnd;
  UINT msg;
};
std::vector<Seen> g_seen;
std::map<HWND, bool> g_validAtNcDestroy;
LRESULT g_createResult = 0;
bool g_failNcCreate = false;

void Record(HWND h, UINT m) { g_seen.push_back(Seen{h, m}); }

LRESULT CALLBACK RecordingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  Record(h, m);
  if (m == WM_NCCREATE && g_failNcCreate) return FALSE;
  if (m == WM_CREATE && g_createResult) return g_createResult;
  if (m == WM_NCDESTROY) g_validAtNcDestroy[h] = IsWindow(h) != FALSE;
  return DefWindowProcA(h, m, w, l);
}

// A procedure that paints as a window does: BeginPaint and EndPaint.
PAINTSTRUCT g_lastPaint;
LRESULT CALLBACK PaintingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  Record(h, m);
  if (m == WM_PAINT) {
    BeginPaint(h, &g_lastPaint);
    EndPaint(h, &g_lastPaint);
    return 0;
  }
  return DefWindowProcA(h, m, w, l);
}

WNDPROC g_replaced = nullptr;
LRESULT CALLBACK SubclassProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  Record(h, 0x7000 + m);  // marked as seen by the replacement
  if (m == WM_GETTEXT && w > 3) {
    strcpy(reinterpret_cast<char*>(l), "sub");
    return 3;
  }
  if (m == WM_USER + 5) return 55;
  return CallWindowProcA(g_replaced, h, m, w, l);
}

class WindowsTest : public WinsimTest {
 protected:
  void SetUp() override {
    WinsimTest::SetUp();
    g_seen.clear();
    g_validAtNcDestroy.clear();
    g_createResult = 0;
    g_failNcCreate = false;
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc;
      memset(&wc, 0, sizeof wc);
      wc.lpfnWndProc = RecordingProc;
      wc.lpszClassName = "WinsimRecording";
      wc.cbWndExtra = 2 * sizeof(LONG_PTR);
      ASSERT_NE(0, RegisterClassA(&wc));
      wc.lpfnWndProc = PaintingProc;
      wc.lpszClassName = "WinsimPainting";
      wc.cbWndExtra = 0;
      ASSERT_NE(0, RegisterClassA(&wc));
      registered = true;
    }
  }
  static HWND Top(const char* title, DWORD style = WS_OVERLAPPEDWINDOW, const char* cls = "WinsimRecording") {
    return CreateWindowExA(0, cls, title, style, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
  }
  static HWND Child(HWND parent, DWORD style = WS_CHILD | WS_VISIBLE, const char* cls = "WinsimRecording") {
    return CreateWindowExA(0, cls, "", style, 0, 0, 200, 100, parent, nullptr, nullptr, nullptr);
  }
  static std::vector<HWND> TopLevel() {
    std::vector<HWND> out;
    for (HWND h = GetWindow(GetDesktopWindow(), GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) out.push_back(h);
    return out;
  }
  static std::vector<UINT> SeenBy(HWND h) {
    std::vector<UINT> out;
    for (const Seen& s : g_seen)
      if (s.hwnd == h) out.push_back(s.msg);
    return out;
  }
  static std::string Title(HWND h, int size = 1000) {
    char buf[1000];
    memset(buf, 'x', sizeof buf);
    int n = GetWindowTextA(h, buf, size);
    EXPECT_EQ(strlen(buf), (size_t)n);
    return buf;
  }
};

TEST_F(WindowsTest, TopLevelWindowsInZOrderNewestOnTop) {
  EXPECT_TRUE(TopLevel().empty());
  HWND a = Top("Netscape - first");
  HWND b = Top("Other");
  HWND c = Top("Netscape - third");
  EXPECT_EQ((std::vector<HWND>{c, b, a}), TopLevel());
  EXPECT_EQ(nullptr, GetWindow(a, GW_HWNDNEXT));
  EXPECT_EQ(b, GetWindow(a, GW_HWNDPREV));
  EXPECT_EQ(c, GetWindow(a, GW_HWNDFIRST));
  EXPECT_EQ(a, GetWindow(c, GW_HWNDLAST));
  DestroyWindow(b);
  EXPECT_EQ((std::vector<HWND>{c, a}), TopLevel());
  DestroyWindow(c);
  DestroyWindow(a);
  EXPECT_TRUE(TopLevel().empty());
}

TEST_F(WindowsTest, ChildWindowsAreNotTopLevel) {
  HWND top = Top("Frame");
  HWND first = Child(top);
  HWND second = Child(top);
  EXPECT_EQ(std::vector<HWND>{top}, TopLevel());
  EXPECT_EQ(second, GetWindow(top, GW_CHILD));
  EXPECT_EQ(first, GetWindow(second, GW_HWNDNEXT));
  EXPECT_EQ(nullptr, GetWindow(first, GW_HWNDNEXT));
  EXPECT_EQ(top, GetParent(first));
  EXPECT_EQ(nullptr, GetParent(top));
  // A child style without a parent is refused.
  EXPECT_EQ(nullptr, CreateWindowExA(0, "WinsimRecording", "", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(ERROR_TLW_WITH_WSCHILD, GetLastError());
  // An owned popup names its owner; it is still top-level.
  HWND popup = CreateWindowExA(0, "WinsimRecording", "Box", WS_POPUP, 0, 0, 1, 1, first, nullptr, nullptr, nullptr);
  EXPECT_EQ(top, GetWindow(popup, GW_OWNER));
  EXPECT_EQ(top, GetParent(popup));
  EXPECT_EQ((std::vector<HWND>{popup, top}), TopLevel());
  DestroyWindow(top);
  EXPECT_FALSE(IsWindow(popup)) << "owned windows go with their owner";
}

TEST_F(WindowsTest, CreationMessagesAndTheTitle) {
  int param = 42;
  HWND h = CreateWindowExA(0, "WINSIMRECORDING", "Netscape - Kestrune", WS_OVERLAPPED, 1, 2, 30, 40, nullptr, nullptr,
                           nullptr, &param);
  ASSERT_NE(nullptr, h);
  EXPECT_EQ((std::vector<UINT>{WM_NCCREATE, WM_CREATE}), SeenBy(h));
  EXPECT_EQ("Netscape - Kestrune", Title(h));
  RECT r;
  ASSERT_TRUE(GetClientRect(h, &r));
  EXPECT_EQ(30, r.right - r.left);
  EXPECT_EQ(40, r.bottom - r.top);
  DestroyWindow(h);

  g_failNcCreate = true;
  h = Top("refused");
  EXPECT_EQ(nullptr, h);
  ASSERT_GE(g_seen.size(), 2u);
  EXPECT_EQ((UINT)WM_NCDESTROY, g_seen.back().msg);
  EXPECT_TRUE(TopLevel().empty());
  g_failNcCreate = false;

  g_createResult = -1;
  EXPECT_EQ(nullptr, Top("refused too"));
  EXPECT_TRUE(TopLevel().empty());

  EXPECT_EQ(nullptr, Top("x", WS_OVERLAPPED, "NoSuchClass"));
  EXPECT_EQ(ERROR_CANNOT_FIND_WND_CLASS, GetLastError());
}

TEST_F(WindowsTest, TitlesAreCutToTheBuffer) {
  HWND h = Top("Netscape - Kestrune Sign-Up");
  EXPECT_EQ("Netscape", Title(h, 9));
  EXPECT_EQ("", Title(h, 1));
  char keep = 'k';
  EXPECT_EQ(0, GetWindowTextA(h, &keep, 0));
  EXPECT_EQ('k', keep);
  EXPECT_TRUE(SetWindowTextA(h, "Renamed"));
  EXPECT_EQ("Renamed", Title(h));
  EXPECT_TRUE(SetWindowTextA(h, nullptr));
  EXPECT_EQ("", Title(h));
  HWND untitled = CreateWindowExA(0, "WinsimRecording", nullptr, 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ("", Title(untitled));
  // The title is asked of the window's own procedure.
  EXPECT_EQ(WM_GETTEXT, SeenBy(untitled).back());
  std::string long999(1500, 'L');
  SetWindowTextA(h, long999.c_str());
  EXPECT_EQ(std::string(999, 'L'), Title(h, 1000));
}

TEST_F(WindowsTest, DestroyingSendsTheLastMessagesAndInvalidatesTheHandles) {
  HWND top = Top("Frame");
  HWND child = Child(top);
  HWND grandchild = Child(child);
  g_seen.clear();
  ASSERT_TRUE(DestroyWindow(top));
  std::vector<std::pair<HWND, UINT>> order;
  for (const Seen& s : g_seen) order.push_back({s.hwnd, s.msg});
  // WM_DESTROY from the top down while all still exist, WM_NCDESTROY children first.
  EXPECT_EQ((std::vector<std::pair<HWND, UINT>>{{top, WM_DESTROY},
                                                 {child, WM_DESTROY},
                                                 {grandchild, WM_DESTROY},
                                                 {grandchild, WM_NCDESTROY},
                                                 {child, WM_NCDESTROY},
                                                 {top, WM_NCDESTROY}}),
            order);
  EXPECT_TRUE(g_validAtNcDestroy[top]) << "the handle still works during its last message";
  for (HWND h : {top, child, grandchild}) {
    EXPECT_FALSE(IsWindow(h));
    SetLastError(0);
    char buf[8];
    EXPECT_EQ(0, GetWindowTextA(h, buf, sizeof buf));
    EXPECT_EQ(ERROR_INVALID_WINDOW_HANDLE, GetLastError());
    EXPECT_FALSE(DestroyWindow(h));
    EXPECT_EQ(0, SendMessageA(h, WM_USER, 0, 0));
    EXPECT_EQ(nullptr, GetWindow(h, GW_HWNDNEXT));
  }
  EXPECT_TRUE(TopLevel().empty());
}

TEST_F(WindowsTest, PostedMessagesWaitInTheQueue) {
  HWND h = Top("Netscape - Page");
  g_seen.clear();
  ASSERT_TRUE(PostMessageA(h, WM_USER + 1, 7, 8));
  ASSERT_TRUE(PostMessageA(h, WM_CLOSE, 0, 0));
  EXPECT_TRUE(g_seen.empty()) << "posting returns at once";
  ASSERT_EQ(2u, winsim::PostedMessages().size());
  EXPECT_EQ(h, winsim::PostedMessages()[1].hwnd);
  EXPECT_EQ((UINT)WM_CLOSE, winsim::PostedMessages()[1].message);

  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ((UINT)WM_USER + 1, m.message);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_CLOSE, WM_CLOSE, PM_REMOVE)) << "filtered by range";
  EXPECT_EQ((UINT)WM_CLOSE, m.message);
  ASSERT_EQ(1, GetMessageA(&m, nullptr, 0, 0));
  EXPECT_EQ((UINT)WM_USER + 1, m.message);
  EXPECT_EQ(7u, m.wParam);
  EXPECT_EQ(8, m.lParam);
  DispatchMessageA(&m);
  EXPECT_EQ(std::vector<UINT>{WM_USER + 1}, SeenBy(h));
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  // Taken messages are still on the record.
  EXPECT_EQ(2u, winsim::PostedMessages().size());

  EXPECT_FALSE(PostMessageA((HWND)0x4321, WM_CLOSE, 0, 0));
  EXPECT_EQ(ERROR_INVALID_WINDOW_HANDLE, GetLastError());
  EXPECT_EQ(2u, winsim::PostedMessages().size());
}

TEST_F(WindowsTest, QuitEndsTheMessageLoopAfterThePostedMessages) {
  HWND h = Top("Loop");
  PostQuitMessage(3);
  PostMessageA(h, WM_USER, 0, 0);
  MSG m;
  std::vector<UINT> got;
  int rc;
  while ((rc = GetMessageA(&m, nullptr, 0, 0)) > 0) {
    got.push_back(m.message);
    DispatchMessageA(&m);
  }
  EXPECT_EQ(0, rc);
  EXPECT_EQ((UINT)WM_QUIT, m.message);
  EXPECT_EQ(3u, m.wParam);
  EXPECT_EQ(std::vector<UINT>{WM_USER}, got);
}

TEST_F(WindowsTest, AClosedWindowIsDestroyedByDefaultProcessing) {
  HWND h = Top("Netscape - Page");
  PostMessageA(h, WM_CLOSE, 0, 0);
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ((std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_CLOSE, WM_DESTROY, WM_NCDESTROY}), SeenBy(h));
}

TEST_F(WindowsTest, SentMessagesReachTheCurrentProcedureAtOnce) {
  HWND h = Top("Sent");
  g_seen.clear();
  EXPECT_EQ(0, SendMessageA(h, WM_USER + 5, 0, 0));
  EXPECT_EQ(std::vector<UINT>{WM_USER + 5}, SeenBy(h));

  g_replaced = (WNDPROC)SetWindowLongPtrA(h, GWLP_WNDPROC, (LONG_PTR)SubclassProc);
  EXPECT_EQ((WNDPROC)RecordingProc, g_replaced);
  EXPECT_EQ((LONG_PTR)SubclassProc, GetWindowLongPtrA(h, GWLP_WNDPROC));
  g_seen.clear();
  EXPECT_EQ(55, SendMessageA(h, WM_USER + 5, 0, 0));
  EXPECT_EQ(std::vector<UINT>{0x7000 + WM_USER + 5}, SeenBy(h));
  EXPECT_EQ("sub", Title(h)) << "the replacement answers WM_GETTEXT";
  // Chained on to the replaced procedure.
  g_seen.clear();
  SendMessageA(h, WM_RBUTTONDOWN, 0, 0);
  EXPECT_EQ((std::vector<UINT>{0x7000 + WM_RBUTTONDOWN, WM_RBUTTONDOWN}), SeenBy(h));
  // Put back, the old procedure gets the messages again.
  EXPECT_EQ((LONG_PTR)SubclassProc, SetWindowLongPtrA(h, GWLP_WNDPROC, (LONG_PTR)g_replaced));
  g_seen.clear();
  PostMessageA(h, WM_LBUTTONDOWN, 0, 0);
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  EXPECT_EQ(std::vector<UINT>{WM_LBUTTONDOWN}, SeenBy(h));
}

TEST_F(WindowsTest, HostOnly_RefusedSubclassingLeavesTheProcedure) {
  // A window of another process, whose procedure cannot be replaced; winsim only.
  HWND h = Top("Foreign");
  winsim::RefuseSubclassing(h, true);
  SetLastError(0);
  EXPECT_EQ(0, SetWindowLongPtrA(h, GWLP_WNDPROC, (LONG_PTR)SubclassProc));
  EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
  EXPECT_EQ((LONG_PTR)RecordingProc, GetWindowLongPtrA(h, GWLP_WNDPROC));
  g_seen.clear();
  SendMessageA(h, WM_USER, 0, 0);
  EXPECT_EQ(std::vector<UINT>{WM_USER}, SeenBy(h));
  winsim::RefuseSubclassing(h, false);
  EXPECT_EQ((LONG_PTR)RecordingProc, SetWindowLongPtrA(h, GWLP_WNDPROC, (LONG_PTR)SubclassProc));
}

TEST_F(WindowsTest, WindowLongs) {
  HWND h = Top("Longs", WS_OVERLAPPEDWINDOW);
  EXPECT_EQ((LONG_PTR)WS_OVERLAPPEDWINDOW, GetWindowLongPtrA(h, GWL_STYLE));
  EXPECT_EQ(0, SetWindowLongPtrA(h, GWLP_USERDATA, 1234));
  EXPECT_EQ(1234, GetWindowLongPtrA(h, GWLP_USERDATA));
  EXPECT_EQ(0, SetWindowLongPtrA(h, 0, 77)) << "the class's extra bytes";
  EXPECT_EQ(77, GetWindowLongPtrA(h, 0));
  SetLastError(0);
  EXPECT_EQ(0, GetWindowLongPtrA(h, 2 * (int)sizeof(LONG_PTR)));
  EXPECT_EQ(ERROR_INVALID_INDEX, GetLastError());
}

// ---- Painting -------------------------------------------------------------------------------

TEST_F(WindowsTest, InvalidateThenUpdatePaintsOnceBeforeReturning) {
  HWND top = Top("Frame");
  HWND h = Child(top, WS_CHILD | WS_VISIBLE, "WinsimPainting");
  // Shown at creation, it has everything to paint; validated, nothing.
  RECT r;
  EXPECT_TRUE(GetUpdateRect(h, &r, FALSE));
  ValidateRect(h, nullptr);
  g_seen.clear();
  UpdateWindow(h);
  EXPECT_EQ(0, winsim::PaintCount(h)) << "nothing to paint";
  ASSERT_TRUE(InvalidateRect(h, nullptr, TRUE));
  EXPECT_TRUE(GetUpdateRect(h, &r, FALSE));
  EXPECT_EQ(200, r.right);
  EXPECT_EQ(100, r.bottom);
  ASSERT_TRUE(UpdateWindow(h));
  EXPECT_EQ(1, winsim::PaintCount(h));
  // BeginPaint had the background erased by default processing.
  EXPECT_EQ((std::vector<UINT>{WM_PAINT, WM_ERASEBKGND}), SeenBy(h));
  EXPECT_EQ(1, winsim::EraseCount(h));
  EXPECT_FALSE(g_lastPaint.fErase);
  EXPECT_NE(nullptr, g_lastPaint.hdc);
  EXPECT_EQ(200, g_lastPaint.rcPaint.right);
  EXPECT_FALSE(GetUpdateRect(h, &r, FALSE)) << "BeginPaint validated it";
  UpdateWindow(h);
  EXPECT_EQ(1, winsim::PaintCount(h));

  // Without erasing, no WM_ERASEBKGND.
  g_seen.clear();
  InvalidateRect(h, nullptr, FALSE);
  UpdateWindow(h);
  EXPECT_EQ(std::vector<UINT>{WM_PAINT}, SeenBy(h));
  EXPECT_EQ(2, winsim::PaintCount(h));
}

TEST_F(WindowsTest, UpdateRegions) {
  HWND h = Top("Region", WS_OVERLAPPED, "WinsimPainting");
  RECT part = {10, 20, 30, 40};
  InvalidateRect(h, &part, FALSE);
  RECT more = {50, 5, 60, 25};
  InvalidateRect(h, &more, FALSE);
  RECT r;
  ASSERT_TRUE(GetUpdateRect(h, &r, FALSE));
  EXPECT_EQ(10, r.left);
  EXPECT_EQ(5, r.top);
  EXPECT_EQ(60, r.right);
  EXPECT_EQ(40, r.bottom);
  RECT outside = {500, 500, 600, 600};
  ValidateRect(h, nullptr);
  InvalidateRect(h, &outside, TRUE);
  EXPECT_FALSE(GetUpdateRect(h, &r, FALSE)) << "clipped to the client area, nothing is left";
  InvalidateRect(h, nullptr, TRUE);
  ValidateRect(h, nullptr);
  UpdateWindow(h);
  EXPECT_EQ(0, winsim::PaintCount(h));
}

TEST_F(WindowsTest, TheMessageLoopPaintsVisibleWindowsOnly) {
  HWND hidden = Top("Hidden", WS_OVERLAPPED, "WinsimPainting");
  HWND shown = Top("Shown", WS_OVERLAPPED | WS_VISIBLE, "WinsimPainting");
  InvalidateRect(hidden, nullptr, TRUE);
  MSG m;
  int rounds = 0;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE) && rounds++ < 10) DispatchMessageA(&m);
  EXPECT_EQ(1, winsim::PaintCount(shown)) << "a window shown at creation is painted once";
  EXPECT_EQ(0, winsim::PaintCount(hidden));
  EXPECT_LT(rounds, 10);
}

TEST_F(WindowsTest, AWindowThatIgnoresPaintIsNotPaintedForEver) {
  HWND h = Top("Lazy", WS_OVERLAPPED | WS_VISIBLE);
  SetWindowLongPtrA(h, GWLP_WNDPROC, (LONG_PTR)(WNDPROC)[](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
  MSG m;
  int rounds = 0;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE) && rounds < 10) {
    DispatchMessageA(&m);
    ++rounds;
  }
  EXPECT_EQ(1, rounds);
}

// ---- Message boxes and classes -----------------------------------------------------------

TEST_F(WindowsTest, MessageBoxesAreRecordedAndAnsweredOk) {
  EXPECT_EQ(IDOK, MessageBoxA(nullptr, "SubclassWindow Failed", "Plug-in-test", MB_OK));
  EXPECT_EQ(IDOK, MessageBoxA(nullptr, "Can't find Phone Book APIs\n", nullptr, MB_OK | MB_ICONEXCLAMATION));
  HWND owner = Top("Owner");
  EXPECT_EQ(IDOK, MessageBoxA(owner, nullptr, "", MB_OKCANCEL));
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

TEST_F(WindowsTest, ClassesOutliveAResetWindowsDoNot) {
  WNDCLASSA wc;
  memset(&wc, 0, sizeof wc);
  wc.lpfnWndProc = RecordingProc;
  wc.lpszClassName = "winsimrecording";
  EXPECT_EQ(0, RegisterClassA(&wc));
  EXPECT_EQ(ERROR_CLASS_ALREADY_EXISTS, GetLastError());
  HWND h = Top("Before");
  PostMessageA(h, WM_USER, 0, 0);
  winsim::Reset(winsimtest::MachineRoot());
  EXPECT_FALSE(IsWindow(h));
  EXPECT_TRUE(TopLevel().empty());
  EXPECT_TRUE(winsim::PostedMessages().empty());
  MSG m;
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  HWND after = Top("After");
  EXPECT_NE(nullptr, after);
  EXPECT_NE(h, after) << "handles are not reused";
}

}  // namespace
