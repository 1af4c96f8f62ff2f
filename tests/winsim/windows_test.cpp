// The window manager as the module meets it: Z order, titles, the message queue, sent
// messages to the current procedure, replacing procedures, destruction and painting.
// Windows sends a window more than these tests watch (sizing, activation, the non-client
// area); the module handles none of that, and the recording procedure keeps only the
// messages below.
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/winsim/winsim_test.h"

namespace {

using winsimtest::ConformanceTest;

// One watched message and the window it went to. The procedures below log to g_seen through Record
// before they act, so the log has the order of arrival, nested messages included. Tests clear it,
// make calls, and read it back through SeenBy and Count, or directly where there is no handle to
// ask by.
struct Seen {
  HWND hwnd;
  UINT msg;
};
std::vector<Seen> g_seen;
// What IsWindow said while WM_NCDESTROY was being handled. It has to be asked at that moment,
// since the handle is dead once DestroyWindow returns.
std::map<HWND, bool> g_validAtNcDestroy;
// When not 0, RecordingProc returns this from WM_CREATE; -1 makes the window's creation fail. 0
// leaves the message to default processing.
LRESULT g_createResult = 0;
bool g_failNcCreate = false;

bool Watched(UINT m) {
  switch (m) {
    case WM_NCCREATE:
    case WM_CREATE:
    case WM_DESTROY:
    case WM_NCDESTROY:
    case WM_CLOSE:
    case WM_GETTEXT:
    case WM_SETTEXT:
    case WM_PAINT:
    case WM_ERASEBKGND:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: return true;
    // Of the private messages only the first 0x100 are kept, so WM_USER + 5 is logged and WM_USER
    // + 0x100 is not.
    default: return m >= WM_USER && m < WM_USER + 0x100;
  }
}

void Record(HWND h, UINT m, UINT mark = 0) {
  // The filter looks at the plain message and the mark is added afterwards, so a marked entry is
  // kept or dropped just as an unmarked one would be.
  if (Watched(m)) g_seen.push_back(Seen{h, mark + m});
}

LRESULT CALLBACK RecordingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  // Logged before the early returns, so a refused WM_NCCREATE or WM_CREATE is on record too.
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
    // BeginPaint may send WM_ERASEBKGND back into this same procedure before it returns, which is
    // why the log shows WM_PAINT first and the erase after it. The structure is global so that
    // tests can read fErase and rcPaint later; its hdc is then only good for a null check, as
    // EndPaint has released it.
    BeginPaint(h, &g_lastPaint);
    EndPaint(h, &g_lastPaint);
    return 0;
  }
  return DefWindowProcA(h, m, w, l);
}

// The procedure SubclassProc passes on to. It must be set before a subclassed window gets a
// message that SubclassProc does not answer itself.
WNDPROC g_replaced = nullptr;
LRESULT CALLBACK SubclassProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  Record(h, m, 0x7000);  // marked as seen by the replacement
  // wParam is the buffer size with the nul counted: "sub" needs 4 bytes, so a size of 3 or less
  // goes to the old procedure. The value returned leaves the nul out.
  if (m == WM_GETTEXT && w > 3) {
    strcpy(reinterpret_cast<char*>(l), "sub");
    return 3;
  }
  // Answered here and not passed on, so the log gets the marked entry alone.
  if (m == WM_USER + 5) return 55;
  // Goes through CallWindowProcA because the value SetWindowLongPtrA returns may be a handle that
  // only this function can resolve, not a plain function pointer.
  return CallWindowProcA(g_replaced, h, m, w, l);
}

class WindowsTest : public ConformanceTest {
 protected:
  void SetUp() override {
    ConformanceTest::SetUp();
    g_seen.clear();
    g_validAtNcDestroy.clear();
    // Reset here as well as in the tests: one that stopped at a failed assertion could leave
    // window creation refused for those after it.
    g_createResult = 0;
    g_failNcCreate = false;
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc;
      memset(&wc, 0, sizeof wc);
      wc.lpfnWndProc = RecordingProc;
      wc.lpszClassName = "WinsimRecording";
      // Room for two LONG_PTR slots. In a 64-bit build the valid offsets 0 and 8 name them, and 16
      // is the first offset past the end.
      wc.cbWndExtra = 2 * sizeof(LONG_PTR);
      ASSERT_NE(0, RegisterClassA(&wc));
      wc.lpfnWndProc = PaintingProc;
      wc.lpszClassName = "WinsimPainting";
      wc.cbWndExtra = 0;
      ASSERT_NE(0, RegisterClassA(&wc));
      // Still PaintingProc: this class differs from WinsimPainting only in its brush, so a
      // difference in erasing comes from the brush.
      wc.lpszClassName = "WinsimBrushed";
      wc.hbrBackground = (HBRUSH)(uintptr_t)(5 + 1);  // COLOR_WINDOW + 1
      ASSERT_NE(0, RegisterClassA(&wc));
      registered = true;
    }
  }
  void TearDown() override {
    // Destroying a window takes its children and owned windows with it, so each handle is checked
    // first. The windows must go before the queue is drained: one that never validates would
    // otherwise have a new WM_PAINT ready each time and the loop would not end.
    for (HWND h : ours_)
      if (IsWindow(h)) DestroyWindow(h);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    ConformanceTest::TearDown();
  }
  // Remembers a window for TearDown and TopLevel. A null handle passes through unrecorded, so
  // creations that are meant to fail can be wrapped too.
  HWND Mine(HWND h) {
    if (h) ours_.push_back(h);
    return h;
  }
  HWND Top(const char* title, DWORD style = WS_OVERLAPPEDWINDOW, const char* cls = "WinsimRecording") {
    return Mine(CreateWindowExA(0, cls, title, style, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr));
  }
  // 200 by 100 with no border, so the client area has the same size; the painting tests rely on
  // those numbers.
  HWND Child(HWND parent, DWORD style = WS_CHILD | WS_VISIBLE, const char* cls = "WinsimRecording") {
    return Mine(CreateWindowExA(0, cls, "", style, 0, 0, 200, 100, parent, nullptr, nullptr, nullptr));
  }
  // This test's top-level windows, in Z order: other programs have theirs on the desktop.
  std::vector<HWND> TopLevel() const {
    std::set<HWND> mine(ours_.begin(), ours_.end());
    std::vector<HWND> out;
    for (HWND h = GetWindow(GetDesktopWindow(), GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
      if (mine.count(h)) out.push_back(h);
    return out;
  }
  static std::vector<UINT> SeenBy(HWND h) {
    std::vector<UINT> out;
    for (const Seen& s : g_seen)
      if (s.hwnd == h) out.push_back(s.msg);
    return out;
  }
  static int Count(HWND h, UINT msg) {
    int n = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (const Seen& s : g_seen) n += s.hwnd == h && s.msg == msg;
    return n;
  }
  // size must be from 1 to 1000, the length of the buffer. With 0 nothing is written, not even a
  // nul, so that case is tested without this helper. The 'x' filling makes sure an empty result
  // was written by the call.
  static std::string Title(HWND h, int size = 1000) {
    char buf[1000];
    memset(buf, 'x', sizeof buf);
    int n = GetWindowTextA(h, buf, size);
    EXPECT_EQ(strlen(buf), (size_t)n);
    return buf;
  }
  static void Pump() {
    MSG m;
    // Bounded, because a window that leaves its update region in place gets WM_PAINT for as long
    // as messages are taken.
    for (int rounds = 0; rounds < 50 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++rounds) DispatchMessageA(&m);
  }

  // In order of creation, and destroyed windows stay in the list, so a handle from it needs
  // IsWindow before use.
  std::vector<HWND> ours_;
};

TEST_F(WindowsTest, TopLevelWindowsInZOrderNewestOnTop) {
  HWND a = Top("Netscape - first");
  HWND b = Top("Other");
  HWND c = Top("Netscape - third");
  EXPECT_EQ((std::vector<HWND>{c, b, a}), TopLevel());
  EXPECT_EQ(b, GetWindow(a, GW_HWNDPREV));
  EXPECT_EQ(a, GetWindow(b, GW_HWNDNEXT));
  DestroyWindow(b);
  EXPECT_EQ((std::vector<HWND>{c, a}), TopLevel());
  EXPECT_EQ(a, GetWindow(c, GW_HWNDNEXT));
  DestroyWindow(c);
  DestroyWindow(a);
  EXPECT_TRUE(TopLevel().empty());
}

TEST_F(WindowsTest, ChildWindowsAreNotTopLevel) {
  HWND top = Top("Frame");
  HWND first = Child(top);
  HWND second = Child(top);
  EXPECT_EQ(std::vector<HWND>{top}, TopLevel());
  // A new child goes to the bottom of its siblings' Z order.
  EXPECT_EQ(first, GetWindow(top, GW_CHILD));
  EXPECT_EQ(second, GetWindow(first, GW_HWNDNEXT));
  EXPECT_EQ(nullptr, GetWindow(second, GW_HWNDNEXT));
  EXPECT_EQ(top, GetParent(first));
  EXPECT_EQ(nullptr, GetParent(top));
  // A child style without a parent is refused.
  EXPECT_EQ(nullptr,
            Mine(CreateWindowExA(0, "WinsimRecording", "", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr)));
  EXPECT_EQ(ERROR_TLW_WITH_WSCHILD, GetLastError());
  // An owned popup names its owner; it is still top-level.
  HWND popup =
      Mine(CreateWindowExA(0, "WinsimRecording", "Box", WS_POPUP, 0, 0, 1, 1, first, nullptr, nullptr, nullptr));
  // The popup was given a child as its owner. Ownership goes to the top-level window above that
  // child, so the answer is top and not first.
  EXPECT_EQ(top, GetWindow(popup, GW_OWNER));
  EXPECT_EQ(top, GetParent(popup));
  EXPECT_EQ((std::vector<HWND>{popup, top}), TopLevel());
  DestroyWindow(top);
  EXPECT_FALSE(IsWindow(popup)) << "owned windows go with their owner";
}

TEST_F(WindowsTest, CreationMessagesAndTheTitle) {
  int param = 42;
  // The class was registered as WinsimRecording: the lookup ignores case.
  HWND h = Mine(CreateWindowExA(0, "WINSIMRECORDING", "Netscape - Kestrune", WS_OVERLAPPED, 1, 2, 30, 40, nullptr,
                                nullptr, nullptr, &param));
  ASSERT_NE(nullptr, h);
  EXPECT_EQ((std::vector<UINT>{WM_NCCREATE, WM_CREATE}), SeenBy(h));
  EXPECT_EQ("Netscape - Kestrune", Title(h));
  DestroyWindow(h);

  g_failNcCreate = true;
  g_seen.clear();
  h = Top("refused");
  EXPECT_EQ(nullptr, h);
  // Creation gave back no handle to pass to SeenBy, so the log is read directly. Only its two ends
  // are fixed: the refused message comes first, and the window is still told of its end.
  ASSERT_FALSE(g_seen.empty());
  EXPECT_EQ((UINT)WM_NCCREATE, g_seen.front().msg);
  EXPECT_EQ((UINT)WM_NCDESTROY, g_seen.back().msg);
  EXPECT_TRUE(TopLevel().empty());
  g_failNcCreate = false;

  // -1 from WM_CREATE destroys the window, and CreateWindowExA returns null.
  g_createResult = -1;
  EXPECT_EQ(nullptr, Top("refused too"));
  EXPECT_TRUE(TopLevel().empty());
  g_createResult = 0;

  // (Windows says ERROR_CANNOT_FIND_WND_CLASS, Wine ERROR_CLASS_DOES_NOT_EXIST: the
  // host suite holds winsim to Windows.)
  EXPECT_EQ(nullptr, Top("x", WS_OVERLAPPED, "NoSuchClass"));
}

TEST_F(WindowsTest, TitlesAreCutToTheBuffer) {
  HWND h = Top("Netscape - Kestrune Sign-Up");
  // 9 bytes hold the 8 letters of "Netscape" and the nul; a size of 1 leaves room for the nul
  // alone.
  EXPECT_EQ("Netscape", Title(h, 9));
  EXPECT_EQ("", Title(h, 1));
  char keep = 'k';
  // A size of 0 must leave the buffer untouched, terminator included.
  EXPECT_EQ(0, GetWindowTextA(h, &keep, 0));
  EXPECT_EQ('k', keep);
  EXPECT_TRUE(SetWindowTextA(h, "Renamed"));
  EXPECT_EQ("Renamed", Title(h));
  EXPECT_TRUE(SetWindowTextA(h, nullptr));
  EXPECT_EQ("", Title(h));
  HWND untitled =
      Mine(CreateWindowExA(0, "WinsimRecording", nullptr, 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ("", Title(untitled));
  // The title is asked of the window's own procedure.
  EXPECT_EQ(WM_GETTEXT, SeenBy(untitled).back());
  std::string long1500(1500, 'L');
  SetWindowTextA(h, long1500.c_str());
  // The window keeps all 1500 characters; the cut is made on reading, to 999 and a nul.
  EXPECT_EQ(std::string(999, 'L'), Title(h, 1000));
  SetWindowTextA(h, "Caf\xE9 \x80");
  EXPECT_EQ("Caf\xE9 \x80", Title(h)) << "code page 1252 both ways";
}

TEST_F(WindowsTest, DestroyingSendsTheLastMessagesAndInvalidatesTheHandles) {
  HWND top = Top("Frame");
  HWND child = Child(top);
  HWND grandchild = Child(child);
  g_seen.clear();
  ASSERT_TRUE(DestroyWindow(top));
  // Turned into pairs because Seen has no equality operator to compare with.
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
    // Cleared in each round, so the error left by the handle before cannot pass for this one's.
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

  MSG m;
  // PM_NOREMOVE only looks: the message stays at the head of the queue and is the one GetMessageA
  // takes further down.
  ASSERT_TRUE(PeekMessageA(&m, h, 0, 0, PM_NOREMOVE));
  EXPECT_EQ((UINT)WM_USER + 1, m.message);
  // WM_CLOSE is taken from behind WM_USER + 1, which does not fit the range and keeps its place.
  ASSERT_TRUE(PeekMessageA(&m, h, WM_CLOSE, WM_CLOSE, PM_REMOVE)) << "filtered by range";
  EXPECT_EQ((UINT)WM_CLOSE, m.message);
  EXPECT_EQ(h, m.hwnd);
  ASSERT_EQ(1, GetMessageA(&m, h, 0, 0));
  EXPECT_EQ((UINT)WM_USER + 1, m.message);
  EXPECT_EQ(7u, m.wParam);
  EXPECT_EQ(8, m.lParam);
  DispatchMessageA(&m);
  // WM_CLOSE was removed but never dispatched, so the procedure has not seen it and the window is
  // still alive.
  EXPECT_EQ(std::vector<UINT>{WM_USER + 1}, SeenBy(h));
  EXPECT_FALSE(PeekMessageA(&m, h, 0, 0, PM_REMOVE));

  EXPECT_FALSE(PostMessageA((HWND)0x4321, WM_CLOSE, 0, 0));
  EXPECT_EQ(ERROR_INVALID_WINDOW_HANDLE, GetLastError());
}

TEST_F(WindowsTest, QuitEndsTheMessageLoopAfterThePostedMessages) {
  HWND h = Top("Loop");
  // Posted first but delivered last: the request to quit is kept apart from the queue, and WM_QUIT
  // appears once no posted message is left.
  PostQuitMessage(3);
  PostMessageA(h, WM_USER, 0, 0);
  MSG m;
  std::vector<UINT> got;
  int rc;
  // GetMessageA gives 0 for WM_QUIT and -1 for an error. Both end the loop, so rc is checked
  // afterwards.
  while ((rc = GetMessageA(&m, nullptr, 0, 0)) > 0) {
    if (m.hwnd == h) got.push_back(m.message);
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
  Pump();
  EXPECT_FALSE(IsWindow(h));
  // The log was not cleared after creation, so it shows the window's whole life: default handling
  // of WM_CLOSE calls DestroyWindow, which sends the last two.
  EXPECT_EQ((std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_CLOSE, WM_DESTROY, WM_NCDESTROY}), SeenBy(h));
}

TEST_F(WindowsTest, SentMessagesReachTheCurrentProcedureAtOnce) {
  HWND h = Top("Sent");
  g_seen.clear();
  EXPECT_EQ(0, SendMessageA(h, WM_USER + 5, 0, 0));
  EXPECT_EQ(std::vector<UINT>{WM_USER + 5}, SeenBy(h));

  // Returns the procedure that was in place, which SubclassProc needs for passing messages on.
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
  // One message, two entries: the marked one from SubclassProc, then the plain one from
  // RecordingProc it was passed to.
  EXPECT_EQ((std::vector<UINT>{0x7000 + WM_RBUTTONDOWN, WM_RBUTTONDOWN}), SeenBy(h));
  // Put back, the old procedure gets the messages again.
  EXPECT_EQ((LONG_PTR)SubclassProc, SetWindowLongPtrA(h, GWLP_WNDPROC, (LONG_PTR)g_replaced));
  g_seen.clear();
  PostMessageA(h, WM_LBUTTONDOWN, 0, 0);
  Pump();
  EXPECT_EQ(std::vector<UINT>{WM_LBUTTONDOWN}, SeenBy(h));
}

TEST_F(WindowsTest, WindowLongs) {
  HWND h = Top("Longs", WS_OVERLAPPEDWINDOW);
  // Every window but a child clips its siblings; an overlapped one has a caption.
  EXPECT_EQ((LONG_PTR)(WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS), GetWindowLongPtrA(h, GWL_STYLE));
  HWND bare = Top("Bare", WS_OVERLAPPED);
  // WS_OVERLAPPED is 0, so both the caption and the clipping bits were added at creation.
  EXPECT_EQ((LONG_PTR)(WS_CAPTION | WS_CLIPSIBLINGS), GetWindowLongPtrA(bare, GWL_STYLE));
  HWND popup = Top("Popup", WS_POPUP);
  // WS_POPUP is the top bit of 32. The cast to LONG makes the value negative, so it is
  // sign-extended to a 64-bit LONG_PTR as the returned style is; without the cast the two would
  // differ there.
  EXPECT_EQ((LONG_PTR)(LONG)(WS_POPUP | WS_CLIPSIBLINGS), GetWindowLongPtrA(popup, GWL_STYLE));
  // The setter returns the previous value, which is 0 for a new window.
  EXPECT_EQ(0, SetWindowLongPtrA(h, GWLP_USERDATA, 1234));
  EXPECT_EQ(1234, GetWindowLongPtrA(h, GWLP_USERDATA));
  EXPECT_EQ(0, SetWindowLongPtrA(h, 0, 77)) << "the class's extra bytes";
  EXPECT_EQ(77, GetWindowLongPtrA(h, 0));
  SetLastError(0);
  // One past the second slot. 0 is also what an unused slot holds, so only the last error shows
  // the refusal.
  EXPECT_EQ(0, GetWindowLongPtrA(h, 2 * (int)sizeof(LONG_PTR)));
  EXPECT_EQ(ERROR_INVALID_INDEX, GetLastError());
  HWND child = Child(h, WS_CHILD);
  EXPECT_EQ((LONG_PTR)WS_CHILD, GetWindowLongPtrA(child, GWL_STYLE));
}

TEST_F(WindowsTest, AClassNameIsRegisteredOnceWhateverItsCase) {
  WNDCLASSA wc;
  memset(&wc, 0, sizeof wc);
  wc.lpfnWndProc = RecordingProc;
  wc.lpszClassName = "winsimrecording";
  EXPECT_EQ(0, RegisterClassA(&wc));
  EXPECT_EQ(ERROR_CLASS_ALREADY_EXISTS, GetLastError());
}

// ---- Painting -------------------------------------------------------------------------------

TEST_F(WindowsTest, InvalidateThenUpdatePaintsOnceBeforeReturning) {
  // The frame has to be visible as well, since a child of a hidden window is not painted.
  HWND top = Top("Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND h = Child(top, WS_CHILD | WS_VISIBLE, "WinsimPainting");
  // Shown at creation, it has everything to paint; validated, nothing.
  RECT r;
  EXPECT_TRUE(GetUpdateRect(h, &r, FALSE));
  ValidateRect(h, nullptr);
  g_seen.clear();
  UpdateWindow(h);
  EXPECT_EQ(0, Count(h, WM_PAINT)) << "nothing to paint";
  ASSERT_TRUE(InvalidateRect(h, nullptr, TRUE));
  EXPECT_TRUE(GetUpdateRect(h, &r, FALSE));
  EXPECT_EQ(200, r.right);
  EXPECT_EQ(100, r.bottom);
  ASSERT_TRUE(UpdateWindow(h));
  // BeginPaint asked for the background to be erased; without a class brush default
  // processing erases nothing, and the window is told it must.
  EXPECT_EQ((std::vector<UINT>{WM_PAINT, WM_ERASEBKGND}), SeenBy(h));
  EXPECT_TRUE(g_lastPaint.fErase);
  EXPECT_NE(nullptr, g_lastPaint.hdc);
  EXPECT_EQ(200, g_lastPaint.rcPaint.right);
  EXPECT_FALSE(GetUpdateRect(h, &r, FALSE)) << "BeginPaint validated it";
  // No region is left after BeginPaint, so this update sends nothing and the count stays at 1.
  UpdateWindow(h);
  EXPECT_EQ(1, Count(h, WM_PAINT));

  // Without erasing, no WM_ERASEBKGND.
  g_seen.clear();
  InvalidateRect(h, nullptr, FALSE);
  UpdateWindow(h);
  EXPECT_EQ(std::vector<UINT>{WM_PAINT}, SeenBy(h));
}

TEST_F(WindowsTest, UpdateRegions) {
  HWND h = Top("Region", WS_OVERLAPPED | WS_VISIBLE, "WinsimPainting");
  ValidateRect(h, nullptr);
  RECT part = {10, 20, 30, 40};
  InvalidateRect(h, &part, FALSE);
  RECT more = {50, 5, 60, 25};
  InvalidateRect(h, &more, FALSE);
  RECT r;
  // The answer is the box around both parts: left 10 and bottom 40 come from the first, top 5 and
  // right 60 from the second.
  ASSERT_TRUE(GetUpdateRect(h, &r, FALSE));
  EXPECT_EQ(10, r.left);
  EXPECT_EQ(5, r.top);
  EXPECT_EQ(60, r.right);
  EXPECT_EQ(40, r.bottom);
  // The window is 400 by 300, so a rectangle starting at 500, 500 lies wholly outside it.
  RECT outside = {500, 500, 600, 600};
  ValidateRect(h, nullptr);
  InvalidateRect(h, &outside, TRUE);
  EXPECT_FALSE(GetUpdateRect(h, &r, FALSE)) << "clipped to the client area, nothing is left";
  InvalidateRect(h, nullptr, TRUE);
  ValidateRect(h, nullptr);
  g_seen.clear();
  UpdateWindow(h);
  EXPECT_EQ(0, Count(h, WM_PAINT));
}

TEST_F(WindowsTest, TheMessageLoopPaintsVisibleWindowsOnly) {
  HWND hidden = Top("Hidden", WS_OVERLAPPED, "WinsimPainting");
  HWND shown = Top("Shown", WS_OVERLAPPED | WS_VISIBLE, "WinsimPainting");
  InvalidateRect(hidden, nullptr, TRUE);
  Pump();
  // WM_PAINT is made on demand while the region is not empty. PaintingProc validates on the first
  // one, so Pump finds no second.
  EXPECT_EQ(1, Count(shown, WM_PAINT)) << "a window shown at creation is painted once";
  EXPECT_EQ(0, Count(hidden, WM_PAINT));
}

TEST_F(WindowsTest, DefaultProcessingErasesWithTheClassBrush) {
  // PaintingProc leaves WM_ERASEBKGND to default processing, which fills with the class brush and
  // reports it done; BeginPaint then clears fErase.
  HWND h = Top("Brushed", WS_OVERLAPPED | WS_VISIBLE, "WinsimBrushed");
  g_seen.clear();
  InvalidateRect(h, nullptr, TRUE);
  UpdateWindow(h);
  EXPECT_EQ((std::vector<UINT>{WM_PAINT, WM_ERASEBKGND}), SeenBy(h));
  EXPECT_FALSE(g_lastPaint.fErase) << "erased already";
}

// Returns 0 for WM_PAINT without calling BeginPaint or default processing, so the update region is
// never emptied.
LRESULT CALLBACK IgnoresPaint(HWND, UINT, WPARAM, LPARAM) { return 0; }

TEST_F(WindowsTest, AWindowThatDoesNotValidateIsSentPaintAgain) {
  HWND h = Top("Lazy", WS_OVERLAPPED | WS_VISIBLE);
  SetWindowLongPtrA(h, GWLP_WNDPROC, (LONG_PTR)IgnoresPaint);
  MSG m;
  int paints = 0;
  // Each round offers WM_PAINT again, so the rounds are limited to 10. Asking for only 5 paints
  // leaves room for other messages among them.
  for (int rounds = 0; rounds < 10 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++rounds) {
    paints += m.message == WM_PAINT && m.hwnd == h;
    DispatchMessageA(&m);
  }
  EXPECT_GE(paints, 5);
  // IgnoresPaint is still in place, so validating from outside is what stops the paints and lets
  // the last loop end.
  ValidateRect(h, nullptr);
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) EXPECT_FALSE(m.message == WM_PAINT && m.hwnd == h);
}

}  // namespace
