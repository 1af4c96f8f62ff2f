// A DLL linked as NPKRNH.DLL is, with the module's own entry point. Its constructors,
// destructors and exit registrations leave a trace in the environment variable
// KRNH_PROBE_LOG, which outlives the DLL.
#include <windows.h>

#include <stdlib.h>
#include <string.h>

extern "C" int __cxa_atexit(void (*fn)(void*), void* arg, void* dso);

namespace {

void Note(const char* text) {
  char log[512];
  DWORD length = GetEnvironmentVariableA("KRNH_PROBE_LOG", log, sizeof log);
  if (length >= sizeof log) length = 0;
  log[length] = '\0';
  if (length + strlen(text) < sizeof log) strcat(log, text);
  SetEnvironmentVariableA("KRNH_PROBE_LOG", log);
}

struct Trace {
  explicit Trace(char name) : name(name) {
    char text[3] = {name, '+', '\0'};
    Note(text);
  }
  ~Trace() {
    char text[3] = {name, '-', '\0'};
    Note(text);
  }
  char name;
};

Trace g_first('A');
Trace g_second('B');

__attribute__((constructor)) void ConstructorFunction() { Note("C+"); }
__attribute__((destructor)) void DestructorFunction() { Note("C-"); }

void ExitX() { Note("X-"); }
int ExitO() {
  Note("O-");
  return 0;
}
void ExitW(void* arg) { Note(static_cast<const char*>(arg)); }

#ifdef KRNH_PROBE_FLOOD
// More registrations than the exit table holds: the load must be refused.
void ExitF() { Note("f"); }
struct Flood {
  Flood() {
    for (int i = 0; i < KRNH_PROBE_FLOOD; ++i) atexit(ExitF);
  }
} g_flood;
#endif

}  // namespace

// Registrations made after the load, the three ways compiled code makes them.
extern "C" __declspec(dllexport) void ProbeRegister() {
  atexit(ExitX);
  _onexit(ExitO);
  static char text[] = "W-";
  __cxa_atexit(ExitW, text, nullptr);
}
