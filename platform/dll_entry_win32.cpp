// The module's own entry point. NPKRNH.DLL is linked without the runtime's start-up
// objects (-nostartfiles), which bring pseudo-relocations, TLS callbacks and locks the
// module never needs; this runs the static constructors at load and keeps the module's
// own exit table, run at unload. Only the DLL compiles this file.
#include <windows.h>

#include <stdlib.h>

namespace {

typedef void (*PlainExit)(void);
typedef void (*ArgExit)(void*);

struct ExitEntry {
  PlainExit plain;  // atexit and _onexit
  ArgExit withArg;  // __cxa_atexit
  void* arg;
};

// Destructors registered by the constructors (and by any later first use of a local
// static). msvcrt's own atexit would run them at process exit, after the module's code
// is gone, so every registration comes here and the table runs at DLL_PROCESS_DETACH.
ExitEntry* g_exits = nullptr;
int g_exitCount = 0;
int g_exitCapacity = 0;
bool g_exitLost = false;  // a registration found no room: its destructor would never run
bool g_attached = false;

int AddExit(PlainExit plain, ArgExit withArg, void* arg) {
  if (g_exitCount == g_exitCapacity) {
    int want = g_exitCapacity ? g_exitCapacity * 2 : 8;
    ExitEntry* grown = static_cast<ExitEntry*>(realloc(g_exits, sizeof(ExitEntry) * (size_t)want));
    if (!grown) {
      g_exitLost = true;
      return -1;
    }
    g_exits = grown;
    g_exitCapacity = want;
  }
  g_exits[g_exitCount++] = {plain, withArg, arg};
  return 0;
}

// Last registered, first run; a destructor may still register another, which runs next.
void RunExits() {
  while (g_exitCount > 0) {
    ExitEntry e = g_exits[--g_exitCount];
    if (e.plain)
      e.plain();
    else
      e.withArg(e.arg);
  }
  free(g_exits);
  g_exits = nullptr;
  g_exitCapacity = 0;
}

}  // namespace

// The linker's lists: a -1 word, the entries, a 0 word. Constructors are listed in
// reverse order of their run.
extern "C" PlainExit __CTOR_LIST__[];
extern "C" PlainExit __DTOR_LIST__[];

namespace {

void RunDestructorList() {
  for (PlainExit* p = __DTOR_LIST__ + 1; *p; ++p) (*p)();
}

void RunConstructors() {
  int count = 0;
  while (__CTOR_LIST__[count + 1]) ++count;
  for (int i = count; i >= 1; --i) __CTOR_LIST__[i]();
  // As the runtime does it: the destructor list runs before the registered destructors.
  AddExit(RunDestructorList, nullptr, nullptr);
}

}  // namespace

extern "C" int __cdecl atexit(PlainExit fn) { return fn ? AddExit(fn, nullptr, nullptr) : -1; }

extern "C" _onexit_t __cdecl _onexit(_onexit_t fn) {
  return fn && AddExit(reinterpret_cast<PlainExit>(fn), nullptr, nullptr) == 0 ? fn : nullptr;
}

extern "C" int __cdecl __cxa_atexit(ArgExit fn, void* arg, void*) {
  return fn ? AddExit(nullptr, fn, arg) : -1;
}

extern "C" BOOL WINAPI KrnhDllEntry(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    RunConstructors();
    if (g_exitLost) {
      // The module cannot be unloaded cleanly: it refuses to load, and undoes what the
      // constructors did now, since a refused load gets no detach of its own.
      RunExits();
      g_exitLost = false;
      return FALSE;
    }
    g_attached = true;
  } else if (reason == DLL_PROCESS_DETACH) {
    // Only after an attach that succeeded: a loader may still send the detach after a
    // refused one.
    if (g_attached) {
      g_attached = false;
      RunExits();
    }
  }
  return TRUE;
}
