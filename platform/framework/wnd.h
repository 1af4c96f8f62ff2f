// The framework's window object: a C++ object paired with a native window by
// subclassing, whose messages are dispatched through a static message map.
#pragma once

#include <cstddef>

#include "platform/win32.h"

class CCmdTarget;

// A map entry calls its member handler through a small typed thunk, which unpacks
// wParam and lParam as the handler's signature wants them.
typedef LRESULT (*MessageThunk)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);

struct MessageMapEntry {
  UINT message;
  MessageThunk thunk;  // null ends a map
};

struct MessageMap {
  const MessageMap* (*base)();     // null at the root
  const MessageMapEntry* entries;  // ends with a null thunk
};

// In the class body (leaves the access protected):
#define DECLARE_MESSAGE_MAP()                   \
 protected:                                     \
  static const MessageMap* GetThisMessageMap(); \
  const MessageMap* GetMessageMap() const override;

// In one .cpp file: BEGIN_MESSAGE_MAP(Class, Base) ON_... END_MESSAGE_MAP()
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                      \
  const MessageMap* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const MessageMap* theClass::GetThisMessageMap() {                                 \
    [[maybe_unused]] typedef theClass ThisClass;                                    \
    typedef baseClass TheBaseClass;                                                 \
    static const MessageMapEntry entries[] = {
#define END_MESSAGE_MAP()                                                    \
  { 0, nullptr }                                                             \
  }                                                                          \
  ;                                                                          \
  static const MessageMap map = {&TheBaseClass::GetThisMessageMap, entries}; \
  return &map;                                                               \
  }

namespace framework_detail {
template <class M>
struct HandlerOf;
template <class T, class R, class... A>
struct HandlerOf<R (T::*)(A...)> {
  typedef T Class;
};
template <class M>
inline typename HandlerOf<M>::Class* Target(CCmdTarget* t) {
  return static_cast<typename HandlerOf<M>::Class*>(t);
}
inline POINT PointOf(LPARAM lParam) {
  POINT pt;
  pt.x = (short)(lParam & 0xFFFF);
  pt.y = (short)((lParam >> 16) & 0xFFFF);
  return pt;
}
// void OnX()
template <class M, M F>
LRESULT Void(CCmdTarget* t, WPARAM, LPARAM) {
  (Target<M>(t)->*F)();
  return 0;
}
// void OnX(HWND): the window in wParam
template <class M, M F>
LRESULT VoidHwnd(CCmdTarget* t, WPARAM wParam, LPARAM) {
  (Target<M>(t)->*F)((HWND)wParam);
  return 0;
}
// void OnX(UINT flags, POINT point): key flags in wParam, client point in lParam
template <class M, M F>
LRESULT VoidFlagsPoint(CCmdTarget* t, WPARAM wParam, LPARAM lParam) {
  (Target<M>(t)->*F)((UINT)wParam, PointOf(lParam));
  return 0;
}
// LRESULT OnX(WPARAM, LPARAM)
template <class M, M F>
LRESULT Raw(CCmdTarget* t, WPARAM wParam, LPARAM lParam) {
  return (Target<M>(t)->*F)(wParam, lParam);
}
}  // namespace framework_detail

#define KRNH_MAP_ENTRY(message, kind, member) \
  {(message), &framework_detail::kind<decltype(&ThisClass::member), &ThisClass::member>},
#define ON_WM_PAINT() KRNH_MAP_ENTRY(WM_PAINT, Void, OnPaint)
#define ON_WM_NCDESTROY() KRNH_MAP_ENTRY(WM_NCDESTROY, Void, OnNcDestroy)
#define ON_WM_PALETTECHANGED() KRNH_MAP_ENTRY(WM_PALETTECHANGED, VoidHwnd, OnPaletteChanged)
#define ON_WM_LBUTTONDOWN() KRNH_MAP_ENTRY(WM_LBUTTONDOWN, VoidFlagsPoint, OnLButtonDown)
#define ON_WM_RBUTTONDOWN() KRNH_MAP_ENTRY(WM_RBUTTONDOWN, VoidFlagsPoint, OnRButtonDown)
#define ON_MESSAGE(message, member) KRNH_MAP_ENTRY(message, Raw, member)

// The root of everything with a message map.
class CCmdTarget {
 public:
  CCmdTarget() {}
  virtual ~CCmdTarget();
  virtual const MessageMap* GetMessageMap() const;
  CCmdTarget(const CCmdTarget&) = delete;
  CCmdTarget& operator=(const CCmdTarget&) = delete;

  // The first entry for message along the chain of maps, or null.
  const MessageMapEntry* FindMessageEntry(UINT message) const;

  // Framework objects come from the runtime heap; a failed allocation gives null, no throw.
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* p) noexcept;

 protected:
  static const MessageMap* GetThisMessageMap();
};

class CWnd : public CCmdTarget {
 public:
  CWnd();
  // A window still paired is given its old procedure back and left alive.
  ~CWnd() override;
  // The slot where the procedure replaced at subclassing is kept.
  virtual WNDPROC* GetSuperWndProcAddr();
  // Map dispatch; messages without an entry go to DefWindowProc.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // Default processing: the replaced procedure, or the system's when none was kept.
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // Called after the window's last message has unpaired the object.
  virtual void PostNcDestroy();

  // Pairs this object with a window and routes its messages here. Fails when the
  // object is already paired, the window does not exist or is paired with another
  // object, or the window procedure cannot be replaced.
  BOOL SubclassWindow(HWND hWnd);
  // Forgets the pairing; the window and its current procedure are left as they are.
  HWND Detach();
  // Gives a paired window that still exists the procedure kept at subclassing; the one
  // place a window gets its own procedure back.
  void RestoreSuperWndProc();
  // Default processing of the message being handled.
  LRESULT Default();

  void Invalidate(BOOL erase = TRUE);
  void UpdateWindow();

  // The object paired with a window, or null.
  static CWnd* FromHandlePermanent(HWND hWnd);
  // The procedure the framework installs.
  static WNDPROC FrameworkWndProc();

  HWND m_hWnd;

 protected:
  void OnPaint();
  void OnNcDestroy();
  void OnPaletteChanged(HWND focusWnd);
  void OnLButtonDown(UINT flags, POINT point);
  void OnRButtonDown(UINT flags, POINT point);

  WNDPROC m_pfnSuper;

  DECLARE_MESSAGE_MAP()

 private:
  friend class FrameworkHandleMap;
  CWnd* m_pNextPaired;  // the handle map is a list through the paired objects
};

// A paint context for one WM_PAINT: BeginPaint now, EndPaint when it goes.
class CPaintDC {
 public:
  explicit CPaintDC(CWnd* wnd);
  ~CPaintDC();
  CPaintDC(const CPaintDC&) = delete;
  CPaintDC& operator=(const CPaintDC&) = delete;
  HDC GetSafeHdc() const { return m_hDC; }

  HDC m_hDC;
  PAINTSTRUCT m_ps;

 private:
  HWND m_hWnd;
};
