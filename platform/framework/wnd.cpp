#include "platform/framework/wnd.h"

#include <cstdlib>
#include <cstring>

// ---- CCmdTarget ----------------------------------------------------------------------

CCmdTarget::~CCmdTarget() {}

const MessageMap* CCmdTarget::GetThisMessageMap() {
  static const MessageMapEntry entries[] = {{0, nullptr}};
  static const MessageMap map = {nullptr, entries};
  return &map;
}

const MessageMap* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

const MessageMapEntry* CCmdTarget::FindMessageEntry(UINT message) const {
  for (const MessageMap* map = GetMessageMap(); map; map = map->base ? map->base() : nullptr) {
    for (const MessageMapEntry* e = map->entries; e->thunk; ++e)
      if (e->message == message) return e;
  }
  return nullptr;
}

void* CCmdTarget::operator new(size_t size) noexcept { return realloc(nullptr, size ? size : 1); }
void CCmdTarget::operator delete(void* p) noexcept { free(p); }

// ---- The handle map: which object is paired with which window ------------------------

class FrameworkHandleMap {
 public:
  static CWnd* Find(HWND hWnd) {
    if (!hWnd) return nullptr;
    for (CWnd* w = head_; w; w = w->m_pNextPaired)
      if (w->m_hWnd == hWnd) return w;
    return nullptr;
  }
  static void Add(CWnd* wnd) {
    wnd->m_pNextPaired = head_;
    head_ = wnd;
  }
  static void Remove(CWnd* wnd) {
    for (CWnd** link = &head_; *link; link = &(*link)->m_pNextPaired) {
      if (*link == wnd) {
        *link = wnd->m_pNextPaired;
        wnd->m_pNextPaired = nullptr;
        return;
      }
    }
  }

 private:
  static CWnd* head_;
};

CWnd* FrameworkHandleMap::head_ = nullptr;

namespace {

// The message being handled, for Default(). Messages nest (a handler may send one),
// so the window procedure keeps the outer one and puts it back.
struct CurrentMessage {
  HWND hWnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
CurrentMessage g_current = {nullptr, 0, 0, 0};

LRESULT CALLBACK FrameworkProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* wnd = CWnd::FromHandlePermanent(hWnd);
  if (!wnd) return DefWindowProcA(hWnd, message, wParam, lParam);
  CurrentMessage outer = g_current;
  g_current.hWnd = hWnd;
  g_current.message = message;
  g_current.wParam = wParam;
  g_current.lParam = lParam;
  // The object may be gone once this returns (PostNcDestroy may delete it).
  LRESULT result = wnd->WindowProc(message, wParam, lParam);
  g_current = outer;
  return result;
}

}  // namespace

// ---- CWnd ----------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
ON_WM_NCDESTROY()
END_MESSAGE_MAP()

CWnd::CWnd() : m_hWnd(nullptr), m_pfnSuper(nullptr), m_pNextPaired(nullptr) {}

CWnd::~CWnd() {
  if (m_hWnd) {
    // Never leave a window calling into an object that no longer exists.
    RestoreSuperWndProc();
    Detach();
  }
}

WNDPROC* CWnd::GetSuperWndProcAddr() { return &m_pfnSuper; }

void CWnd::RestoreSuperWndProc() {
  WNDPROC super = *GetSuperWndProcAddr();
  if (m_hWnd && super && IsWindow(m_hWnd)) SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, (LONG_PTR)super);
}

WNDPROC CWnd::FrameworkWndProc() { return FrameworkProc; }

CWnd* CWnd::FromHandlePermanent(HWND hWnd) { return FrameworkHandleMap::Find(hWnd); }

BOOL CWnd::SubclassWindow(HWND hWnd) {
  if (m_hWnd) return FALSE;
  if (!hWnd || !IsWindow(hWnd)) return FALSE;
  if (FrameworkHandleMap::Find(hWnd)) return FALSE;

  // Paired first: messages sent from here on already find their object.
  m_hWnd = hWnd;
  FrameworkHandleMap::Add(this);
  WNDPROC old = (WNDPROC)SetWindowLongPtrA(hWnd, GWLP_WNDPROC, (LONG_PTR)FrameworkProc);
  // The framework's own procedure, left by a pairing that could not give the window
  // back, is no procedure to go on to: every message would come round to it again.
  if (!old || old == FrameworkProc) {
    Detach();
    return FALSE;
  }
  *GetSuperWndProcAddr() = old;
  return TRUE;
}

HWND CWnd::Detach() {
  HWND hWnd = m_hWnd;
  if (hWnd) {
    FrameworkHandleMap::Remove(this);
    m_hWnd = nullptr;
  }
  return hWnd;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const MessageMapEntry* e = FindMessageEntry(message);
  if (!e) return DefWindowProc(message, wParam, lParam);
  return e->thunk(this, wParam, lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC super = *GetSuperWndProcAddr();
  if (super) return CallWindowProcA(super, m_hWnd, message, wParam, lParam);
  return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

void CWnd::PostNcDestroy() {}

LRESULT CWnd::Default() {
  // Only meaningful inside a handler of this window's message.
  if (!m_hWnd || g_current.hWnd != m_hWnd) return 0;
  return DefWindowProc(g_current.message, g_current.wParam, g_current.lParam);
}

void CWnd::Invalidate(BOOL erase) {
  if (m_hWnd) InvalidateRect(m_hWnd, nullptr, erase);
}

void CWnd::UpdateWindow() {
  if (m_hWnd) ::UpdateWindow(m_hWnd);
}

void CWnd::OnPaint() { Default(); }
void CWnd::OnPaletteChanged(HWND) { Default(); }
void CWnd::OnLButtonDown(UINT, POINT) { Default(); }
void CWnd::OnRButtonDown(UINT, POINT) { Default(); }

// The window's last message: the window goes back to its own procedure, the message
// goes on to it, and the object is unpaired but stays alive for its owner to delete.
void CWnd::OnNcDestroy() {
  RestoreSuperWndProc();
  Default();
  Detach();
  PostNcDestroy();
}

// ---- CPaintDC ------------------------------------------------------------------------

CPaintDC::CPaintDC(CWnd* wnd) : m_hDC(nullptr), m_hWnd(wnd ? wnd->m_hWnd : nullptr) {
  memset(&m_ps, 0, sizeof m_ps);
  if (m_hWnd) m_hDC = BeginPaint(m_hWnd, &m_ps);
}

CPaintDC::~CPaintDC() {
  if (m_hWnd) EndPaint(m_hWnd, &m_ps);
}
