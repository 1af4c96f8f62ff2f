// Fault injection into a loaded module file (win32 only). The slots of the module's
// import address table are pointed at wrappers that count the calls the module makes and
// fail one chosen call the way Windows (or the C runtime) fails that function; the file
// on disk and its code are never changed. The phone-book functions the module finds at
// run time come back from its GetProcAddress wrapped as well.
//
// Calls that cannot fail (string functions, closing a key, freeing memory, the default
// window procedure) go through uncounted. A module importing a function that is neither
// wrapped nor known to be infallible is refused, so no new import escapes a sweep.
//
// One set of counters for the process: the wrappers are plain functions with no context.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace krnhtest {
namespace importfaults {

// One counted call, in the order the module made them.
struct Call {
  const char* name;     // the import's name: "RegOpenKeyExA", "fopen", "RasDeleteEntry"
  std::string subject;  // what it was asked for: key name, file path and mode (a stream's
                        // for its writes and close), profile key
  bool failed;          // this was the call made to fail
};

// What a successful call changed, with the full name of the place.
struct Change {
  enum Kind { kFile, kKey, kPhoneBook } kind;
  std::string place;  // "C:\KRNHTEST\FAVORITES\X.URL", "HKEY_CURRENT_USER\SOFTWARE\X" (upper case)
  const char* by;     // the call that made it
};

// Points the module's imports at the wrappers. False, with the reason, when it imports
// something this unit does not know or a slot cannot be written.
bool Attach(HMODULE module, std::string* error);

// Starts a new count: the failAt-th counted call from now fails (0: none fails). The
// call log, the changes and the open handles start empty.
void Arm(long failAt);
// Keeps only the calls whose name passes in the log (and the failed one); null keeps all.
// A run that reads a large file a character at a time would not fit its log otherwise.
void LogOnly(bool (*logged)(const char* name));
long Calls();
const std::vector<Call>& Log();
const std::vector<Change>& Changes();
// Key handles the module opened or created and has not closed, by key name.
std::vector<std::string> OpenKeys();
// Streams the module opened and has not closed, by path and mode ("C:\X.URL w").
std::vector<std::string> OpenStreams();
// The most the module's heap held at once since Arm, over what it held then, in bytes
// (malloc, calloc and realloc against free, by the blocks' own sizes). A block moved by
// realloc counts twice for that moment, as it is held twice.
long long HeapPeak();

// Runs fn with a guard: an access violation or another fatal processor exception inside
// it comes back here as false with its description in *crash (the state it leaves is
// lost: the caller is expected to stop); a run that takes longer than `seconds` ends the
// process after printing `what` to stderr, since nothing else can end it.
bool RunGuarded(void (*fn)(void*), void* arg, unsigned seconds, const std::string& what, std::string* crash);

}  // namespace importfaults
}  // namespace krnhtest
