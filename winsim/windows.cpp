// The window manager of one thread: classes, a desktop with top-level windows in Z order,
// child windows, window procedures and their replacement, the thread's message queue,
// update regions and painting, and message boxes answered OK.
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>

#include "winsim/internal.h"

namespace winsim {

namespace {

// Keeps one thread's windows in memory and plays the part of Windows for them, without drawing
// anything. Handles are looked up in a table, and messages that are sent or dispatched pass
// through one delivery routine into the window's current procedure, which may fall back on default
// processing. Posted messages wait in a queue, while WM_QUIT and WM_PAINT are made up on demand
// from a flag and from the windows' update rectangles. Since a procedure may destroy any window,
// code here looks a handle up again after a delivery before using the window further. ResetWindows
// has to run before the first window is made, because it gives the desktop its handle and size.
struct WindowClass {
  std::string name;
  WNDPROC proc;
  int extraBytes;
  HBRUSH background;
  // Accepted in place of the name wherever FindClass does the lookup.
  ATOM atom;
};

// One window's state. What it needs from its class (name, procedure, brush, extra bytes) is copied
// in at creation, so replacing the procedure here leaves the class and its other windows alone.
struct Window {
  HWND hwnd;
  std::string className;
  WNDPROC proc;
  std::string title;
  DWORD style;
  DWORD exStyle;
  HWND parent;  // the desktop for top-level windows
  // Set for top-level windows created with another window as parent; null for children. Destroy
  // uses it to take owned windows down first.
  HWND owner;
  std::vector<HWND> children;  // top of the Z order first
  int width;
  int height;
  HMENU id;
  HINSTANCE instance;
  LONG_PTR userData;
  // Zero-filled at creation to the class's extra size, and reached by the non-negative indexes of
  // GetWindowLongPtrA and SetWindowLongPtrA.
  std::vector<char> extra;
  HBRUSH background;  // the class's, which default processing erases with
  bool hasUpdate;
  // One bounding rectangle in client coordinates, not a true region; it has meaning while
  // hasUpdate is true.
  RECT update;
  // An erase is still owed for the update area. It stays set until the area is validated or
  // GetUpdateRect has the background erased.
  bool erase;
  // Set on a whole tree before its first WM_DESTROY, so that a nested destroy call from a
  // procedure returns at once.
  bool destroying;
};

// Classes belong to the program, not to the machine: they outlive a reset.
std::map<std::string, WindowClass> g_classes;  // by lower-case name
// Starts in the range Windows uses for string atoms and stays below 0x10000, the limit by which
// FindClass tells an atom from a name pointer.
ATOM g_nextAtom = 0xC000;

const HWND kDesktop = (HWND)(uintptr_t)0x10010;
Window g_desktop;
// Each window is held by pointer, so a Window* stays good when the table grows. It dangles once
// that window is destroyed.
std::unordered_map<HWND, std::unique_ptr<Window>> g_windows;
uintptr_t g_nextWindow = 0x20000;  // handles are never reused

std::deque<MSG> g_queue;
// A log of successful PostMessageA calls. Unlike g_queue it is not drained by the message loop; a
// reset empties it.
std::vector<PostedMessage> g_posted;
// WM_QUIT is a flag rather than a queue entry, so it comes after the posted messages that match,
// however early PostQuitMessage was called.
bool g_quitPending = false;
int g_quitCode = 0;

// Counts by handle, kept after the window is gone; as handles are not reused, a count cannot pass
// to a later window.
std::unordered_map<HWND, int> g_paints;
std::unordered_map<HWND, int> g_erases;
std::set<HWND> g_refuseSubclass;
std::vector<MessageBoxRecord> g_boxes;
std::function<void(const MessageBoxRecord&)> g_whileBoxOpen;

// The desktop lives outside g_windows, so it is answered first. A null or destroyed handle gives
// null, and the last error is left alone.
Window* Find(HWND hwnd) {
  if (hwnd == kDesktop) return &g_desktop;
  auto it = g_windows.find(hwnd);
  return it == g_windows.end() ? nullptr : it->second.get();
}

// A window the caller may act on; sets the error Windows gives for a bad handle.
Window* Valid(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

// Takes a name or an atom, as the Win32 calls do: a value below 0x10000 is an atom and must not be
// read as a string. Names match in any letter case.
const WindowClass* FindClass(LPCSTR name) {
  if ((uintptr_t)name < 0x10000) {
    ATOM atom = (ATOM)(uintptr_t)name;
    for (const auto& c : g_classes)
      if (c.second.atom == atom) return &c.second;
    return nullptr;
  }
  auto it = g_classes.find(detail::Lower(name));
  return it == g_classes.end() ? nullptr : &it->second;
}

// Window handles go up in steps of 0x10, so the low bit is free to mark a device context: window
// 0x20000 has 0x20001.
HDC DcOf(HWND hwnd) { return (HDC)((uintptr_t)hwnd | 1); }

bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// The whole window counts as client area: no border or caption is taken off, and the origin is its
// own top left corner.
RECT ClientOf(const Window* w) {
  RECT r = {0, 0, w->width, w->height};
  return r;
}

// Climbs the parent links, so a window is not its own descendant. Every top-level window and all
// below it descend from the desktop; a destroyed or null child descends from nothing.
bool IsDescendant(HWND child, HWND ancestor) {
  for (Window* w = Find(child); w && w->hwnd != kDesktop; w = Find(w->parent))
    if (w->parent == ancestor) return true;
  return false;
}

// A window shows only if it and each parent up to the desktop have WS_VISIBLE. A chain that breaks
// before the desktop counts as hidden.
bool EffectivelyVisible(const Window* w) {
  for (; w && w->hwnd != kDesktop; w = Find(w->parent))
    if (!(w->style & WS_VISIBLE)) return false;
  return w != nullptr;
}

// A message reaches the window's current procedure.
LRESULT Deliver(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = Find(hwnd);
  // Messages to the desktop or to a window already gone are dropped with 0, so callers may deliver
  // to handles they collected earlier.
  if (!w || hwnd == kDesktop) return 0;
  // Counted before the procedure runs, so PaintCount includes a WM_PAINT that the procedure
  // ignores or that was sent directly.
  if (msg == WM_PAINT) g_paints[hwnd]++;
  // The window is not touched after this call, as the procedure may destroy it.
  WNDPROC proc = w->proc;
  if (!proc) return DefWindowProcA(hwnd, msg, wp, lp);
  return proc(hwnd, msg, wp, lp);
}

// Takes the handle out of its parent's Z order. It must run while the window still exists, since
// the parent is found through it.
void Unlink(Window* w) {
  if (Window* p = Find(w->parent)) {
    auto& list = p->children;
    for (size_t i = 0; i < list.size(); ++i) {
      if (list[i] == w->hwnd) {
        list.erase(list.begin() + (long)i);
        break;
      }
    }
  }
}

// Lists the window before its children, the order in which Destroy sends WM_DESTROY.
void CollectTree(HWND hwnd, std::vector<HWND>* out) {
  out->push_back(hwnd);
  if (Window* w = Find(hwnd)) {
    std::vector<HWND> children = w->children;
    for (HWND c : children) CollectTree(c, out);
  }
}

// The window's last message, then its handle goes: children before their parent.
void FreeTree(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return;
  // A copy, because each child freed unlinks itself from the list being walked.
  std::vector<HWND> children = w->children;
  for (HWND c : children) FreeTree(c);
  Deliver(hwnd, WM_NCDESTROY, 0, 0);
  // Looked up again: the procedure may have changed the table while handling WM_NCDESTROY.
  if ((w = Find(hwnd))) {
    Unlink(w);
    g_windows.erase(hwnd);
  }
}

// Takes down owned windows, then the window's own tree. With sendDestroy false, as for a failed
// creation, WM_DESTROY is left out for this tree, but WM_NCDESTROY is still sent by FreeTree.
BOOL Destroy(HWND hwnd, bool sendDestroy) {
  Window* w = Find(hwnd);
  if (!w || hwnd == kDesktop) return FALSE;
  // Reached when a procedure calls DestroyWindow while its tree is going down; the outer call
  // finishes the work.
  if (w->destroying) return TRUE;
  // Owned windows go before their owner.
  std::vector<HWND> owned;
  for (HWND top : g_desktop.children)
    if (Window* o = Find(top))
      if (o->owner == hwnd) owned.push_back(top);
  // Runs from the collected handles, since each call changes the desktop's list of children.
  for (HWND o : owned) Destroy(o, true);
  std::vector<HWND> tree;
  CollectTree(hwnd, &tree);
  for (HWND h : tree)
    if (Window* t = Find(h)) t->destroying = true;
  // WM_DESTROY goes to the window first, then to its children, all of which still exist.
  if (sendDestroy)
    for (HWND h : tree)
      if (Find(h)) Deliver(h, WM_DESTROY, 0, 0);
  FreeTree(hwnd);
  return TRUE;
}

// Clips the rectangle to the client area and joins it to what is pending; null means the whole
// area. In a 100 by 100 window, {-5, 90, 20, 120} becomes {0, 90, 20, 100}. Joining {0, 0, 10, 10}
// and {50, 50, 60, 60} gives {0, 0, 60, 60}, so the gap between them is painted too.
void Invalidate(Window* w, const RECT* rect, BOOL erase) {
  RECT client = ClientOf(w);
  RECT r = rect ? *rect : client;
  if (r.left < client.left) r.left = client.left;
  if (r.top < client.top) r.top = client.top;
  if (r.right > client.right) r.right = client.right;
  if (r.bottom > client.bottom) r.bottom = client.bottom;
  // Nothing inside the client area: neither the update nor the erase flag changes.
  if (IsEmpty(r)) return;
  if (w->hasUpdate) {
    RECT& u = w->update;
    if (r.left < u.left) u.left = r.left;
    if (r.top < u.top) u.top = r.top;
    if (r.right > u.right) u.right = r.right;
    if (r.bottom > u.bottom) u.bottom = r.bottom;
  } else {
    w->update = r;
    w->hasUpdate = true;
  }
  // Only ever raised here, so a later call without erase does not cancel an erase already asked
  // for.
  if (erase) w->erase = true;
}

// Takes a rectangle off the pending update, or all of it for null. With {0, 0, 100, 100} pending,
// validating {0, 0, 100, 40} leaves {0, 40, 100, 100}. A corner or a middle strip cannot be cut
// out of one rectangle, so the update then stays whole.
void Validate(Window* w, const RECT* rect) {
  if (!w->hasUpdate) return;
  RECT& u = w->update;
  if (rect) {
    const RECT& r = *rect;
    bool coversWidth = r.left <= u.left && r.right >= u.right;
    bool coversHeight = r.top <= u.top && r.bottom >= u.bottom;
    if (!(coversWidth && coversHeight)) {
      // What is left is kept as its bounding rectangle.
      if (coversWidth && r.top <= u.top && r.bottom > u.top) u.top = r.bottom;
      else if (coversWidth && r.bottom >= u.bottom && r.top < u.bottom) u.bottom = r.top;
      else if (coversHeight && r.left <= u.left && r.right > u.left) u.left = r.right;
      else if (coversHeight && r.right >= u.right && r.left < u.right) u.right = r.left;
      // Something is left to paint, so the update and its erase flag both stand.
      if (!IsEmpty(u)) return;
    }
  }
  w->hasUpdate = false;
  w->erase = false;
  u = RECT{0, 0, 0, 0};
}

// Shared by BeginPaint and the default WM_PAINT. It reports the update rectangle and clears it,
// which is what stops the message loop from offering WM_PAINT again.
HDC Begin(HWND hwnd, LPPAINTSTRUCT ps) {
  Window* w = Find(hwnd);
  if (!w || !ps) return nullptr;
  memset(ps, 0, sizeof *ps);
  ps->hdc = DcOf(hwnd);
  ps->rcPaint = w->hasUpdate ? w->update : RECT{0, 0, 0, 0};
  // Saved first because Validate clears the flag. Validating before WM_ERASEBKGND also means that
  // anything the procedure invalidates while erasing is kept for the next paint.
  bool erase = w->erase;
  Validate(w, nullptr);
  // A zero answer means the background was not erased, so fErase tells the painter to do it.
  if (erase) ps->fErase = Deliver(hwnd, WM_ERASEBKGND, (WPARAM)ps->hdc, 0) == 0;
  return ps->hdc;
}

// A range of 0 to 0 lets every message through. A null window matches any message, -1 matches
// those posted to no window, and a real handle matches itself and its descendants.
bool Matches(const MSG& m, HWND hwnd, UINT lo, UINT hi) {
  if (lo || hi)
    if (m.message < lo || m.message > hi) return false;
  if (!hwnd) return true;
  if (hwnd == (HWND)(intptr_t)-1) return m.hwnd == nullptr;
  return m.hwnd == hwnd || IsDescendant(m.hwnd, hwnd);
}

// A window waiting to be painted, for the message loop's WM_PAINT.
HWND NeedsPaint(HWND filter, HWND from) {
  Window* w = Find(from);
  if (!w) return nullptr;
  for (HWND c : w->children) {
    Window* cw = Find(c);
    if (!cw) continue;
    // Checks a window before its children and siblings from the top of the Z order down. A hidden
    // window keeps its update, which becomes due once it and its parents are visible.
    if (cw->hasUpdate && EffectivelyVisible(cw) && (!filter || c == filter || IsDescendant(c, filter))) return c;
    if (HWND deeper = NeedsPaint(filter, c)) return deeper;
  }
  return nullptr;
}

// The next message for the loop: posted ones first, then WM_QUIT, then WM_PAINT.
bool Take(LPMSG out, HWND hwnd, UINT lo, UINT hi, bool remove) {
  for (size_t i = 0; i < g_queue.size(); ++i) {
    if (!Matches(g_queue[i], hwnd, lo, hi)) continue;
    *out = g_queue[i];
    // Leaves the loop at once, so the erased position is not used again.
    if (remove) g_queue.erase(g_queue.begin() + (long)i);
    return true;
  }
  MSG m;
  memset(&m, 0, sizeof m);
  // The window filter is not applied to WM_QUIT, but the message range is.
  if (g_quitPending && (!(lo || hi) || (WM_QUIT >= lo && WM_QUIT <= hi))) {
    m.message = WM_QUIT;
    m.wParam = (WPARAM)g_quitCode;
    if (remove) g_quitPending = false;
    *out = m;
    return true;
  }
  // WM_PAINT is not removed even when remove is true: it comes from the update rectangle and
  // returns until that is validated.
  if (!(lo || hi) || (WM_PAINT >= lo && WM_PAINT <= hi)) {
    if (HWND h = NeedsPaint(hwnd == (HWND)(intptr_t)-1 ? nullptr : hwnd, kDesktop)) {
      m.hwnd = h;
      m.message = WM_PAINT;
      *out = m;
      return true;
    }
  }
  return false;
}

void PaintTree(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return;
  if (w->hasUpdate) Deliver(hwnd, WM_PAINT, 0, 0);
  if ((w = Find(hwnd))) {
    // Children are read after the parent has painted, and from a copy, because painting may add or
    // destroy windows.
    std::vector<HWND> children = w->children;
    for (HWND c : children) PaintTree(c);
  }
}

}  // namespace

namespace detail {
void ResetWindows() {
  // Windows vanish without any messages. Classes and the handle counter are left as they are, so a
  // handle from before the reset does not come to mean a new window.
  g_windows.clear();
  g_desktop = Window();
  g_desktop.hwnd = kDesktop;
  g_desktop.style = WS_VISIBLE;
  g_desktop.width = 1024;
  g_desktop.height = 768;
  g_queue.clear();
  g_posted.clear();
  g_quitPending = false;
  g_quitCode = 0;
  g_paints.clear();
  g_erases.clear();
  g_refuseSubclass.clear();
  g_boxes.clear();
  g_whileBoxOpen = nullptr;
}
}  // namespace detail

std::vector<PostedMessage> PostedMessages() { return g_posted; }

void RefuseSubclassing(HWND hwnd, bool refuse) {
  if (refuse) g_refuseSubclass.insert(hwnd);
  else g_refuseSubclass.erase(hwnd);
}

int PaintCount(HWND hwnd) {
  auto it = g_paints.find(hwnd);
  return it == g_paints.end() ? 0 : it->second;
}

int EraseCount(HWND hwnd) {
  auto it = g_erases.find(hwnd);
  return it == g_erases.end() ? 0 : it->second;
}

std::vector<MessageBoxRecord> MessageBoxes() { return g_boxes; }

void WhileMessageBoxOpen(std::function<void(const MessageBoxRecord&)> whileOpen) { g_whileBoxOpen = whileOpen; }

}  // namespace winsim

using namespace winsim;
using winsim::detail::Fails;

ATOM WINAPI RegisterClassA(const WNDCLASSA* lpWndClass) {
  if (Fails("RegisterClassA")) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  // The name must be a real, non-empty string; a value in the atom range is refused before it
  // could be read.
  if (!lpWndClass || !lpWndClass->lpszClassName || (uintptr_t)lpWndClass->lpszClassName < 0x10000 ||
      !*lpWndClass->lpszClassName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string key = detail::Lower(lpWndClass->lpszClassName);
  if (g_classes.count(key)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  WindowClass c;
  c.name = lpWndClass->lpszClassName;
  c.proc = lpWndClass->lpfnWndProc;
  c.extraBytes = lpWndClass->cbWndExtra > 0 ? lpWndClass->cbWndExtra : 0;
  c.background = lpWndClass->hbrBackground;
  c.atom = g_nextAtom++;
  g_classes[key] = c;
  return c.atom;
}

BOOL WINAPI UnregisterClassA(LPCSTR lpClassName, HINSTANCE hInstance) {
  (void)hInstance;
  const WindowClass* c = lpClassName ? FindClass(lpClassName) : nullptr;
  if (!c) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  // A class stays while a window of it exists, the match being by name since windows hold no link
  // to their class.
  for (const auto& w : g_windows) {
    if (detail::SameName(w.second->className, c->name)) {
      SetLastError(ERROR_CLASS_HAS_WINDOWS);
      return FALSE;
    }
  }
  g_classes.erase(detail::Lower(c->name));
  return TRUE;
}

HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X, int Y,
                            int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                            LPVOID lpParam) {
  if (Fails("CreateWindowExA")) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  const WindowClass* cls = lpClassName ? FindClass(lpClassName) : nullptr;
  if (!cls) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  // WS_CHILD with the desktop as parent makes a top-level window; with a null parent it stays a
  // child here and is refused below.
  bool child = (dwStyle & WS_CHILD) && hWndParent != kDesktop;
  if (hWndParent && !Find(hWndParent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (child && !hWndParent) {
    SetLastError(ERROR_TLW_WITH_WSCHILD);
    return nullptr;
  }
  auto w = std::make_unique<Window>();
  Window* win = w.get();
  win->hwnd = (HWND)g_nextWindow;
  g_nextWindow += 0x10;
  win->className = cls->name;
  win->proc = cls->proc;
  // As Windows corrects them: every window but a child clips its siblings, and an
  // overlapped window has a caption.
  if ((dwStyle & (WS_CHILD | WS_POPUP)) != WS_CHILD) {
    dwStyle |= WS_CLIPSIBLINGS;
    if (!(dwStyle & WS_POPUP)) dwStyle |= WS_CAPTION;
  }
  win->style = dwStyle;
  win->exStyle = dwExStyle;
  win->parent = child ? hWndParent : kDesktop;
  win->owner = nullptr;
  if (!child && hWndParent && hWndParent != kDesktop) {
    // The owner of a top-level window is a top-level window itself.
    HWND o = hWndParent;
    // Climbs from the given window to its top-level one: if a button inside a dialog is passed,
    // the dialog becomes the owner.
    while (Window* ow = Find(o)) {
      if (ow->parent == kDesktop) break;
      o = ow->parent;
    }
    win->owner = o;
  }
  // The width alone decides. A top-level window given CW_USEDEFAULT and a height of 200 becomes
  // 640 by 480, and a child 0 by 0. Otherwise negative sizes become 0.
  bool useDefault = nWidth == CW_USEDEFAULT;
  win->width = useDefault ? (child ? 0 : 640) : (nWidth > 0 ? nWidth : 0);
  win->height = useDefault ? (child ? 0 : 480) : (nHeight > 0 ? nHeight : 0);
  win->id = hMenu;
  win->instance = hInstance;
  win->userData = 0;
  win->extra.assign((size_t)cls->extraBytes, 0);
  win->background = cls->background;
  win->hasUpdate = false;
  win->update = RECT{0, 0, 0, 0};
  win->erase = false;
  win->destroying = false;
  HWND hwnd = win->hwnd;
  // Stored before any message is sent, so the procedure can already use the handle. The pointer
  // win stays good after the move, as the window itself does not move.
  g_windows[hwnd] = std::move(w);
  // A new top-level window goes on top of the others; a new child below its siblings,
  // so that children come in the order they were made.
  Window* parent = Find(win->parent);
  if (parent->hwnd == kDesktop) parent->children.insert(parent->children.begin(), hwnd);
  else parent->children.push_back(hwnd);
  // A window shown at creation has all of its client area to paint.
  if (dwStyle & WS_VISIBLE) Invalidate(win, nullptr, TRUE);

  // The size passed on is the corrected one and the style the adjusted one. The position goes no
  // further than this structure, since Window has no place for it.
  CREATESTRUCTA cs;
  cs.lpCreateParams = lpParam;
  cs.hInstance = hInstance;
  cs.hMenu = hMenu;
  cs.hwndParent = hWndParent;
  cs.cy = win->height;
  cs.cx = win->width;
  cs.y = Y == CW_USEDEFAULT ? 0 : Y;
  cs.x = X == CW_USEDEFAULT ? 0 : X;
  cs.style = (LONG)dwStyle;
  cs.lpszName = lpWindowName;
  cs.lpszClass = lpClassName;
  cs.dwExStyle = dwExStyle;
  // Zero from WM_NCCREATE refuses the window, while for WM_CREATE the refusal is -1.
  if (!Deliver(hwnd, WM_NCCREATE, 0, (LPARAM)&cs)) {
    Destroy(hwnd, false);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (Find(hwnd) && Deliver(hwnd, WM_CREATE, 0, (LPARAM)&cs) == -1) {
    Destroy(hwnd, false);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // The procedure may have destroyed the window and still reported success.
  return Find(hwnd) ? hwnd : nullptr;
}

BOOL WINAPI DestroyWindow(HWND hWnd) {
  Window* w = Valid(hWnd);
  if (!w) return FALSE;
  if (hWnd == kDesktop) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return Destroy(hWnd, true);
}

BOOL WINAPI IsWindow(HWND hWnd) { return hWnd && Find(hWnd) ? TRUE : FALSE; }

HWND WINAPI GetDesktopWindow(void) { return kDesktop; }

HWND WINAPI GetParent(HWND hWnd) {
  if (Fails("GetParent")) return nullptr;
  Window* w = Valid(hWnd);
  if (!w || hWnd == kDesktop) return nullptr;
  // Style decides the answer: a child gives its parent unless that is the desktop, a popup gives
  // its owner, and an overlapped window gives null even when owned.
  if (w->style & WS_CHILD) return w->parent == kDesktop ? nullptr : w->parent;
  if (w->style & WS_POPUP) return w->owner;
  return nullptr;
}

HWND WINAPI GetAncestor(HWND hwnd, UINT gaFlags) {
  if (Fails("GetAncestor")) return nullptr;
  Window* w = Valid(hwnd);
  if (!w || hwnd == kDesktop) return nullptr;
  // For a top-level window this is the desktop, where GetParent gives null or the owner.
  if (gaFlags == GA_PARENT) return w->parent;
  if (gaFlags != GA_ROOT) return nullptr;
  // Up through the parents, owners aside, to the window just below the desktop.
  while (w->parent && w->parent != kDesktop) {
    hwnd = w->parent;
    w = Valid(hwnd);
    if (!w) return nullptr;
  }
  return hwnd;
}

HWND WINAPI GetWindow(HWND hWnd, UINT uCmd) {
  if (Fails("GetWindow")) return nullptr;
  Window* w = Valid(hWnd);
  if (!w) return nullptr;
  if (uCmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  if (uCmd == GW_OWNER) return w->owner;
  Window* p = hWnd == kDesktop ? nullptr : Find(w->parent);
  if (!p) return nullptr;
  const std::vector<HWND>& list = p->children;
  // Finds the window's place among its siblings. Index 0 is the top, so GW_HWNDNEXT goes down the
  // Z order and GW_HWNDPREV up.
  size_t at = 0;
  while (at < list.size() && list[at] != hWnd) ++at;
  switch (uCmd) {
    case GW_HWNDFIRST: return list.empty() ? nullptr : list.front();
    case GW_HWNDLAST: return list.empty() ? nullptr : list.back();
    case GW_HWNDNEXT: return at + 1 < list.size() ? list[at + 1] : nullptr;
    case GW_HWNDPREV: return at > 0 && at < list.size() ? list[at - 1] : nullptr;
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

int WINAPI GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount) {
  if (Fails("GetWindowTextA")) {
    if (lpString && nMaxCount > 0) lpString[0] = '\0';
    return 0;
  }
  if (!lpString || nMaxCount <= 0) return 0;
  // Emptied first, so the caller has a valid string even if the handle is bad or the procedure
  // writes nothing.
  lpString[0] = '\0';
  if (!Valid(hWnd)) return 0;
  // A window of this thread answers WM_GETTEXT through its own procedure.
  return (int)Deliver(hWnd, WM_GETTEXT, (WPARAM)nMaxCount, (LPARAM)lpString);
}

BOOL WINAPI SetWindowTextA(HWND hWnd, LPCSTR lpString) {
  if (Fails("SetWindowTextA")) return FALSE;
  if (!Valid(hWnd)) return FALSE;
  return Deliver(hWnd, WM_SETTEXT, 0, (LPARAM)lpString) ? TRUE : FALSE;
}

BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (Fails("PostMessageA")) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  const HWND broadcast = (HWND)(uintptr_t)0xFFFF;
  if (hWnd && hWnd != broadcast && !Valid(hWnd)) return FALSE;
  // A broadcast is logged once under the broadcast handle but queued once per top-level window:
  // with three windows, one record and three messages.
  g_posted.push_back(PostedMessage{hWnd, Msg, wParam, lParam});
  MSG m;
  memset(&m, 0, sizeof m);
  m.message = Msg;
  m.wParam = wParam;
  m.lParam = lParam;
  if (hWnd == broadcast) {
    for (HWND top : g_desktop.children) {
      m.hwnd = top;
      g_queue.push_back(m);
    }
    return TRUE;
  }
  m.hwnd = hWnd;
  g_queue.push_back(m);
  return TRUE;
}

LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (Fails("SendMessageA")) return 0;
  if (!Valid(hWnd)) return 0;
  return Deliver(hWnd, Msg, wParam, lParam);
}

BOOL WINAPI GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
  if (!lpMsg) return -1;
  // An error is -1, which is not zero, so a loop that tests just for zero does not stop on it.
  if (hWnd && hWnd != (HWND)(intptr_t)-1 && !Valid(hWnd)) return -1;
  if (Take(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, true)) return lpMsg->message == WM_QUIT ? 0 : 1;
  // Nothing can ever arrive on a single simulated thread: the loop ends as on WM_QUIT.
  memset(lpMsg, 0, sizeof *lpMsg);
  lpMsg->message = WM_QUIT;
  return 0;
}

BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
  if (!lpMsg) return FALSE;
  if (hWnd && hWnd != (HWND)(intptr_t)-1 && !Valid(hWnd)) return FALSE;
  return Take(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, (wRemoveMsg & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL WINAPI TranslateMessage(const MSG* lpMsg) {
  (void)lpMsg;
  return FALSE;  // no keyboard, so nothing to translate
}

LRESULT WINAPI DispatchMessageA(const MSG* lpMsg) {
  // A message posted to no window has no procedure to go to; the loop itself must handle it before
  // dispatching.
  if (!lpMsg || !lpMsg->hwnd) return 0;
  if (!Valid(lpMsg->hwnd)) return 0;
  // A WM_PAINT its procedure does not validate comes back, as on Windows.
  return Deliver(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

void WINAPI PostQuitMessage(int nExitCode) {
  // Calling again before WM_QUIT is taken does not add a second one; the last exit code wins.
  g_quitPending = true;
  g_quitCode = nExitCode;
}

BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase) {
  if (Fails("InvalidateRect")) return FALSE;
  if (!hWnd) {
    // A null handle marks every window in full, whatever rectangle was passed.
    for (auto& w : g_windows) Invalidate(w.second.get(), nullptr, bErase);
    return TRUE;
  }
  Window* w = Valid(hWnd);
  if (!w) return FALSE;
  if (hWnd != kDesktop) Invalidate(w, lpRect, bErase);
  return TRUE;
}

BOOL WINAPI UpdateWindow(HWND hWnd) {
  if (Fails("UpdateWindow")) return FALSE;
  if (!Valid(hWnd)) return FALSE;
  // Paints straight through the procedures, ahead of anything waiting in the queue.
  PaintTree(hWnd);
  return TRUE;
}

BOOL WINAPI GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL bErase) {
  if (Fails("GetUpdateRect")) return FALSE;
  Window* w = Valid(hWnd);
  if (!w) return FALSE;
  bool has = w->hasUpdate;
  if (lpRect) *lpRect = has ? w->update : RECT{0, 0, 0, 0};
  if (has && bErase && w->erase) {
    // Cleared before the message, so a following BeginPaint does not erase the same area again.
    // The update rectangle itself stays pending.
    w->erase = false;
    Deliver(hWnd, WM_ERASEBKGND, (WPARAM)DcOf(hWnd), 0);
  }
  return has ? TRUE : FALSE;
}

BOOL WINAPI ValidateRect(HWND hWnd, const RECT* lpRect) {
  if (Fails("ValidateRect")) return FALSE;
  if (!hWnd) return TRUE;
  Window* w = Valid(hWnd);
  if (!w) return FALSE;
  Validate(w, lpRect);
  return TRUE;
}

HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint) {
  if (Fails("BeginPaint")) return nullptr;
  if (!Valid(hWnd)) return nullptr;
  return Begin(hWnd, lpPaint);
}

BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint) {
  (void)hWnd;
  (void)lpPaint;
  return TRUE;
}

BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect) {
  if (Fails("GetClientRect")) return FALSE;
  Window* w = Valid(hWnd);
  if (!w || !lpRect) return FALSE;
  *lpRect = ClientOf(w);
  return TRUE;
}

int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
  if (Fails("MessageBoxA")) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  if (hWnd && !Valid(hWnd)) return 0;
  MessageBoxRecord r;
  r.owner = hWnd;
  r.text = lpText ? lpText : "";
  r.captionWasNull = lpCaption == nullptr;
  r.caption = lpCaption ? lpCaption : "Error";
  r.style = uType;
  // Recorded before the hook runs, so code run from the box already finds it in MessageBoxes.
  g_boxes.push_back(r);
  if (g_whileBoxOpen) {
    // A copy: the code run from the box may stop or replace the hook.
    auto whileOpen = g_whileBoxOpen;
    whileOpen(r);
  }
  // The user presses the first button: OK, Abort, Yes or Retry.
  switch (uType & MB_TYPEMASK) {
    case 2: return 3;  // MB_ABORTRETRYIGNORE: IDABORT
    case 3:
    case 4: return 6;  // MB_YESNOCANCEL, MB_YESNO: IDYES
    case 5: return 4;  // MB_RETRYCANCEL: IDRETRY
    default: return IDOK;
  }
}

LONG_PTR WINAPI GetWindowLongPtrA(HWND hWnd, int nIndex) {
  if (Fails("GetWindowLongPtrA")) return 0;
  Window* w = Valid(hWnd);
  if (!w) return 0;
  switch (nIndex) {
    case GWLP_WNDPROC: return (LONG_PTR)w->proc;
    case GWL_STYLE: return (LONG_PTR)(LONG)w->style;
    case GWL_EXSTYLE: return (LONG_PTR)(LONG)w->exStyle;
    case GWLP_USERDATA: return w->userData;
    case GWLP_ID: return (LONG_PTR)w->id;
    case GWLP_HINSTANCE: return (LONG_PTR)w->instance;
    case GWLP_HWNDPARENT: return (LONG_PTR)((w->style & WS_CHILD) ? w->parent : w->owner);
    default: break;
  }
  // The whole value must fit in the extra bytes: with 8-byte values and 8 extra bytes, index 0 is
  // good and index 1 fails, as 1 + 8 is over 8.
  if (nIndex >= 0 && (size_t)nIndex + sizeof(LONG_PTR) <= w->extra.size()) {
    LONG_PTR v;
    memcpy(&v, &w->extra[(size_t)nIndex], sizeof v);
    return v;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

LONG_PTR WINAPI SetWindowLongPtrA(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
  if (Fails("SetWindowLongPtrA")) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  Window* w = Valid(hWnd);
  if (!w) return 0;
  LONG_PTR old = 0;
  switch (nIndex) {
    case GWLP_WNDPROC:
      if (g_refuseSubclass.count(hWnd) || hWnd == kDesktop) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
      }
      old = (LONG_PTR)w->proc;
      // Takes effect with the next delivery. The old procedure is returned so that the new one can
      // pass messages on through CallWindowProcA.
      w->proc = (WNDPROC)dwNewLong;
      return old;
    case GWL_STYLE:
      old = (LONG_PTR)(LONG)w->style;
      // Stores the bits and nothing more: no message is sent and no area is invalidated.
      w->style = (DWORD)dwNewLong;
      return old;
    case GWL_EXSTYLE:
      old = (LONG_PTR)(LONG)w->exStyle;
      w->exStyle = (DWORD)dwNewLong;
      return old;
    case GWLP_USERDATA:
      old = w->userData;
      w->userData = dwNewLong;
      return old;
    case GWLP_ID:
      old = (LONG_PTR)w->id;
      w->id = (HMENU)dwNewLong;
      return old;
    case GWLP_HINSTANCE:
      old = (LONG_PTR)w->instance;
      w->instance = (HINSTANCE)dwNewLong;
      return old;
    default: break;
  }
  if (nIndex >= 0 && (size_t)nIndex + sizeof(LONG_PTR) <= w->extra.size()) {
    // The old value is read out before it is overwritten. Copying bytes lets the index be
    // unaligned.
    memcpy(&old, &w->extra[(size_t)nIndex], sizeof old);
    memcpy(&w->extra[(size_t)nIndex], &dwNewLong, sizeof dwNewLong);
    return old;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

LRESULT WINAPI CallWindowProcA(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (!lpPrevWndFunc) return 0;
  // Calls the procedure directly, past Deliver, so a WM_PAINT handed on by a replacement procedure
  // is not counted twice.
  return lpPrevWndFunc(hWnd, Msg, wParam, lParam);
}

LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hWnd);
  if (!w || hWnd == kDesktop) return 0;
  switch (Msg) {
    case WM_NCCREATE: {
      // The title is set here, as Windows does: a procedure that skips this has none.
      const CREATESTRUCTA* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
      w->title = cs && cs->lpszName && (uintptr_t)cs->lpszName >= 0x10000 ? cs->lpszName : "";
      return TRUE;
    }
    case WM_SETTEXT: w->title = lParam ? reinterpret_cast<const char*>(lParam) : ""; return TRUE;
    case WM_GETTEXT: {
      if (wParam == 0 || !lParam) return 0;
      char* buf = reinterpret_cast<char*>(lParam);
      // Leaves room for the ending zero: "Hello" with a buffer of 4 gives "Hel" and returns 3.
      size_t n = w->title.size() < wParam - 1 ? w->title.size() : wParam - 1;
      memcpy(buf, w->title.data(), n);
      buf[n] = '\0';
      return (LRESULT)n;
    }
    case WM_GETTEXTLENGTH: return (LRESULT)w->title.size();
    case WM_CLOSE: Destroy(hWnd, true); return 0;
    case WM_ERASEBKGND:
      // Without a class brush nothing is erased, and BeginPaint tells the window so.
      if (!w->background) return 0;
      g_erases[hWnd]++;
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // Validates the window though nothing is drawn, so a procedure that leaves WM_PAINT to the
      // default does not keep the loop busy.
      Begin(hWnd, &ps);
      return 0;
    }
    default: return 0;
  }
}
