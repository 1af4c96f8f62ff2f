// The module's own entry point. NPKRNH.DLL is linked without the runtime's start-up
// objects (-nostartfiles), which bring pseudo-relocations, TLS callbacks and locks the
// module never needs; this runs the static constructors at load and keeps the module's
// own exit table, run at unload. Only DLLs compile this file; test programs keep the
// normal runtime.
#include <windows.h>

#include <stdlib.h>

namespace {

typedef void (*PlainExit)(void);
typedef void (*ArgExit)(void*);

struct ExitEntry {
  PlainExit plain;  // atexit, and _onexit (the same call; its result means nothing here)
  ArgExit withArg;  // __cxa_atexit
  void* arg;
};

// Destructors registered by the constructors, and by anything after the load (the first
// use of a local static). msvcrt's own atexit would run them at process exit, after the
// module's code is gone, so every registration comes here and the table runs at
// DLL_PROCESS_DETACH. A fixed table: the module registers a handful, and loading takes
// no heap.
const int kMaxExits = 32;
ExitEntry g_exits[kMaxExits];
int g_exitCount = 0;
bool g_exitLost = false;  // a registration found no room: its destructor would never run
bool g_attached = false;

int AddExit(PlainExit plain, ArgExit withArg, void* arg) {
  if (g_exitCount == kMaxExits) {
    g_exitLost = true;
    return -1;
  }
  g_exits[g_exitCount++] = {plain, withArg, arg};
  return 0;
}

}  // namespace

// The linker's lists: a -1 word, the entries, a 0 word. Constructors are listed in
// reverse order of their run.
extern "C" PlainExit __CTOR_LIST__[];
extern "C" PlainExit __DTOR_LIST__[];

namespace {

void RunConstructors() {
  int count = 0;
  while (__CTOR_LIST__[count + 1]) ++count;
  for (int i = count; i >= 1; --i) __CTOR_LIST__[i]();
}

// The registered destructors, last first (one may still register another, which runs
// next); then the destructor functions the linker lists, after them as at a program's
// exit.
void RunDestructors() {
  while (g_exitCount > 0) {
    ExitEntry e = g_exits[--g_exitCount];
    if (e.plain) e.plain();
    else e.withArg(e.arg);
  }
  for (PlainExit* p = __DTOR_LIST__ + 1; *p; ++p) (*p)();
}

}  // namespace

// The runtime's names: the compiler's and the runtime's own calls reach these, so they
// stay visible in a DLL compiled as the whole program.
#define KRNH_RUNTIME_ENTRY __attribute__((externally_visible))

extern "C" KRNH_RUNTIME_ENTRY int __cdecl atexit(PlainExit fn) { return fn ? AddExit(fn, nullptr, nullptr) : -1; }

extern "C" KRNH_RUNTIME_ENTRY _onexit_t __cdecl _onexit(_onexit_t fn) {
  return fn && AddExit(reinterpret_cast<PlainExit>(fn), nullptr, nullptr) == 0 ? fn : nullptr;
}

extern "C" KRNH_RUNTIME_ENTRY int __cdecl __cxa_atexit(ArgExit fn, void* arg, void*) {
  return fn ? AddExit(nullptr, fn, arg) : -1;
}

extern "C" KRNH_RUNTIME_ENTRY BOOL WINAPI KrnhDllEntry(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    RunConstructors();
    if (g_exitLost) {
      // A module that could not be unloaded cleanly refuses to load. What the
      // constructors did is undone here: not every loader sends a detach after a refusal.
      RunDestructors();
      g_exitLost = false;
      return FALSE;
    }
    g_attached = true;
  } else if (reason == DLL_PROCESS_DETACH) {
    // Only after an attach that succeeded; the detach some loaders send after a refusal
    // finds nothing left to do.
    if (g_attached) {
      g_attached = false;
      RunDestructors();
    }
  }
  return TRUE;
}
