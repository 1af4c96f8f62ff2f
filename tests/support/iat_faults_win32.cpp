/*
 * Puts wrappers into the import slots of a loaded module, counts its calls through them and makes
 * one chosen call fail. Attach fills the slots and saves the real pointers; Arm then clears the
 * records and sets which call to refuse; RunGuarded runs a function under a crash filter and a
 * time limit. Each wrapper asks Counted first, then either fakes a failure or calls the real
 * function and records changes, open handles or heap use. These records are plain globals without
 * a lock, so the counted calls must come from one thread at a time.
 */
#include "tests/support/iat_faults_win32.h"

#include <errno.h>
#include <setjmp.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <map>

#include "platform/ras95.h"
#include "report/changes.h"

namespace krnhtest {
namespace importfaults {

namespace {

// ---- The count ------------------------------------------------------------------------

long g_calls = 0;
// The number of the call to refuse, counted from 1. 0 refuses none, and a number past the last
// call has the same effect.
long g_failAt = 0;
std::vector<Call> g_log;
// Only calls whose real function succeeded are entered here, so a refused call leaves no change.
std::vector<Change> g_changes;
// What is open now: entries go in on a successful open and out on close, so what remains after a
// run was not closed.
std::map<HKEY, std::string> g_openKeys;
std::map<FILE*, std::string> g_openStreams;

// Chooses which names go into the log; null logs them all. It has no effect on the count.
bool (*g_logged)(const char* name) = nullptr;

// Counts first and compares then: with g_failAt at 3, the third call returns true. The caller must
// then report failure without calling the real function. The refused call is logged even when the
// filter would leave its name out, so the log shows where the fault fell.
bool Counted(const char* name, std::string subject = std::string()) {
  ++g_calls;
  const bool fail = g_calls == g_failAt;
  if (fail || !g_logged || g_logged(name)) g_log.push_back(Call{name, std::move(subject), fail});
  return fail;
}

// Changes only the ASCII letters, whatever the locale; bytes above 127 stay as they are.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
  return s;
}

// Lets a wrapper describe its arguments before anything has checked them for null.
std::string Text(const char* s) { return s ? std::string(s) : std::string("<null>"); }

// ---- Names of keys and files ----------------------------------------------------------

std::string KeyName(HKEY key) {
  // The recorded name comes first, then the predefined roots. A handle opened before the last Arm
  // is in neither, so it is shown by its value.
  auto it = g_openKeys.find(key);
  if (it != g_openKeys.end()) return it->second;
  const char* root = krnh::RootName(key);
  if (strcmp(root, "HKEY_?") != 0) return root;
  char buf[32];
  snprintf(buf, sizeof buf, "<key %p>", (void*)key);
  return buf;
}

std::string SubkeyName(HKEY key, LPCSTR subKey) {
  std::string name = KeyName(key);
  // A null or empty subkey means the key itself, so nothing is added.
  if (subKey && *subKey) name += std::string("\\") + subKey;
  return name;
}

bool IsPredefined(HKEY key) { return strcmp(krnh::RootName(key), "HKEY_?") != 0; }

// A key handle the module now holds; the predefined ones are not opened.
void Opened(HKEY key, const std::string& name) {
  if (key && !IsPredefined(key)) g_openKeys[key] = name;
}

std::string FullPath(const char* path) {
  if (!path) return std::string();
  char full[MAX_PATH * 2];
  // The result is the length without the NUL when the path fits, but the size needed when it does
  // not. A result of 0 or one not below the buffer size therefore falls back to the path as given.
  DWORD n = GetFullPathNameA(path, sizeof full, full, nullptr);
  return Upper(n && n < sizeof full ? std::string(full, n) : std::string(path));
}

// A profile file named without a folder is the Windows directory's.
std::string ProfilePath(const char* file) {
  if (!file) return std::string();
  if (!strchr(file, '\\') && !strchr(file, '/')) {
    char dir[MAX_PATH];
    UINT n = GetWindowsDirectoryA(dir, sizeof dir);
    return Upper(std::string(dir, n) + "\\" + file);
  }
  return FullPath(file);
}

// The place is put in upper case so that one file or key spelled in two ways gives equal entries.
void Changed(Change::Kind kind, const std::string& place, const char* by) {
  g_changes.push_back(Change{kind, Upper(place), by});
}

// "r" and "rb" only read; "w", "a" and "r+" can write. An open in such a mode is recorded as a
// change by itself, even if nothing is written later.
bool WritingMode(const char* mode) { return mode && (strchr(mode, 'w') || strchr(mode, 'a') || strchr(mode, '+')); }

// A stream's read or write error, as the runtime marks it.
void MarkError(FILE* stream) {
  if (stream) stream->_flag |= _IOERR;
}

// ---- ADVAPI32 -------------------------------------------------------------------------

decltype(&::RegOpenKeyA) real_RegOpenKeyA;
// Attach fills these pointers as it meets each import, so one that the module does not import
// stays null and its wrapper is not reached through a slot.
decltype(&::RegOpenKeyExA) real_RegOpenKeyExA;
decltype(&::RegCreateKeyA) real_RegCreateKeyA;
decltype(&::RegQueryValueExA) real_RegQueryValueExA;
decltype(&::RegSetValueExA) real_RegSetValueExA;
decltype(&::RegCloseKey) real_RegCloseKey;

// A refused open or create hands back no handle.
LONG WINAPI W_RegOpenKeyA(HKEY key, LPCSTR subKey, PHKEY result) {
  // Built before the call because the log entry and the record of the new handle both need it.
  const std::string name = SubkeyName(key, subKey);
  if (Counted("RegOpenKeyA", name)) {
    if (result) *result = nullptr;
    return ERROR_ACCESS_DENIED;
  }
  LONG rc = real_RegOpenKeyA(key, subKey, result);
  if (rc == ERROR_SUCCESS && result) Opened(*result, name);
  return rc;
}

LONG WINAPI W_RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM sam, PHKEY result) {
  const std::string name = SubkeyName(key, subKey);
  if (Counted("RegOpenKeyExA", name)) {
    if (result) *result = nullptr;
    return ERROR_ACCESS_DENIED;
  }
  LONG rc = real_RegOpenKeyExA(key, subKey, options, sam, result);
  if (rc == ERROR_SUCCESS && result) Opened(*result, name);
  return rc;
}

LONG WINAPI W_RegCreateKeyA(HKEY key, LPCSTR subKey, PHKEY result) {
  const std::string name = SubkeyName(key, subKey);
  if (Counted("RegCreateKeyA", name)) {
    if (result) *result = nullptr;
    return ERROR_ACCESS_DENIED;
  }
  LONG rc = real_RegCreateKeyA(key, subKey, result);
  if (rc == ERROR_SUCCESS) {
    if (result) Opened(*result, name);
    // RegCreateKeyA does not tell a new key from one that was there, so either counts as a change.
    Changed(Change::kKey, name, "RegCreateKeyA");
  }
  return rc;
}

LONG WINAPI W_RegQueryValueExA(HKEY key, LPCSTR value, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size) {
  // On refusal the type, data and size are left as the caller set them.
  if (Counted("RegQueryValueExA", KeyName(key) + " : " + Text(value))) return ERROR_ACCESS_DENIED;
  return real_RegQueryValueExA(key, value, reserved, type, data, size);
}

LONG WINAPI W_RegSetValueExA(HKEY key, LPCSTR value, DWORD reserved, DWORD type, const BYTE* data, DWORD size) {
  const std::string name = KeyName(key);
  if (Counted("RegSetValueExA", name + " : " + Text(value))) return ERROR_ACCESS_DENIED;
  LONG rc = real_RegSetValueExA(key, value, reserved, type, data, size);
  // The change names the key only; the value's name is in the log.
  if (rc == ERROR_SUCCESS) Changed(Change::kKey, name, "RegSetValueExA");
  return rc;
}

// Closing is not a fault point; it only ends the handle's life.
LONG WINAPI W_RegCloseKey(HKEY key) {
  // Erased before the real close, since Windows may give the same handle value to a later open.
  // For a predefined key there is no entry and this does nothing.
  g_openKeys.erase(key);
  return real_RegCloseKey(key);
}

// ---- KERNEL32 -------------------------------------------------------------------------

decltype(&::GetFileAttributesA) real_GetFileAttributesA;
decltype(&::SetFileAttributesA) real_SetFileAttributesA;
decltype(&::GetPrivateProfileStringA) real_GetPrivateProfileStringA;
decltype(&::WritePrivateProfileStringA) real_WritePrivateProfileStringA;
decltype(&::GetWindowsDirectoryA) real_GetWindowsDirectoryA;
decltype(&::GetSystemDirectoryA) real_GetSystemDirectoryA;
decltype(&::LoadLibraryA) real_LoadLibraryA;
decltype(&::GetProcAddress) real_GetProcAddress;

DWORD WINAPI W_GetFileAttributesA(LPCSTR path) {
  if (Counted("GetFileAttributesA", Text(path))) {
    // The real function reports its reason through the last error, so a faked failure has to set
    // it as well.
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_FILE_ATTRIBUTES;
  }
  return real_GetFileAttributesA(path);
}

BOOL WINAPI W_SetFileAttributesA(LPCSTR path, DWORD attributes) {
  if (Counted("SetFileAttributesA", Text(path))) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  BOOL ok = real_SetFileAttributesA(path, attributes);
  if (ok) Changed(Change::kFile, FullPath(path), "SetFileAttributesA");
  return ok;
}

// A profile that cannot be read gives the default, as a missing file does.
DWORD WINAPI W_GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR fallback, LPSTR out, DWORD size,
                                        LPCSTR file) {
  if (Counted("GetPrivateProfileStringA", Text(file) + " [" + Text(section) + "] " + Text(key))) {
    // With no room there is nothing to write, and size - 1 below would wrap round to a huge
    // number.
    if (!out || size == 0) return 0;
    DWORD n = fallback ? (DWORD)strlen(fallback) : 0;
    // Cuts the default to fit with its NUL: "none" in a buffer of 3 becomes "no", and the result
    // is 2.
    if (n > size - 1) n = size - 1;
    if (n) memcpy(out, fallback, n);
    out[n] = '\0';
    return n;
  }
  return real_GetPrivateProfileStringA(section, key, fallback, out, size, file);
}

BOOL WINAPI W_WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
  if (Counted("WritePrivateProfileStringA", Text(file) + " [" + Text(section) + "] " + Text(key))) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  BOOL ok = real_WritePrivateProfileStringA(section, key, value, file);
  // ProfilePath is used here rather than FullPath, which would place a bare file name in the
  // current folder.
  if (ok) Changed(Change::kFile, ProfilePath(file), "WritePrivateProfileStringA");
  return ok;
}

UINT WINAPI W_GetWindowsDirectoryA(LPSTR buffer, UINT size) {
  if (Counted("GetWindowsDirectoryA")) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  return real_GetWindowsDirectoryA(buffer, size);
}

UINT WINAPI W_GetSystemDirectoryA(LPSTR buffer, UINT size) {
  if (Counted("GetSystemDirectoryA")) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  return real_GetSystemDirectoryA(buffer, size);
}

HMODULE WINAPI W_LoadLibraryA(LPCSTR name) {
  if (Counted("LoadLibraryA", Text(name))) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return real_LoadLibraryA(name);
}

// Declared early because kImports needs its address, while its body needs kLookedUp, which comes
// after.
FARPROC WINAPI W_GetProcAddress(HMODULE module, LPCSTR name);

// ---- msvcrt ---------------------------------------------------------------------------

typedef FILE*(__cdecl* FopenFn)(const char*, const char*);
// The runtime's functions are __cdecl, where the caller clears the stack, unlike the WINAPI ones
// above. A wrapper with the other convention would leave the module's stack pointer wrong.
typedef FILE*(__cdecl* FsopenFn)(const char*, const char*, int);
typedef int(__cdecl* FcloseFn)(FILE*);
typedef int(__cdecl* GetcFn)(FILE*);
typedef size_t(__cdecl* FreadFn)(void*, size_t, size_t, FILE*);
typedef int(__cdecl* FseekFn)(FILE*, long, int);
typedef long(__cdecl* FtellFn)(FILE*);
typedef int(__cdecl* VfprintfFn)(FILE*, const char*, va_list);
typedef int(__cdecl* PathFn)(const char*);
typedef void*(__cdecl* MallocFn)(size_t);
typedef void*(__cdecl* CallocFn)(size_t, size_t);
typedef void*(__cdecl* ReallocFn)(void*, size_t);
typedef void(__cdecl* FreeFn)(void*);

FopenFn real_fopen;
FsopenFn real_fsopen;
FcloseFn real_fclose;
GetcFn real_getc;
FreadFn real_fread;
// fflush takes a stream and returns an int just as fclose does, so it shares the type.
FcloseFn real_fflush;
FseekFn real_fseek;
FtellFn real_ftell;
VfprintfFn real_vfprintf;
PathFn real_mkdir;
PathFn real_remove;
MallocFn real_malloc;
CallocFn real_calloc;
ReallocFn real_realloc;
FreeFn real_free;

// Passes a failed open through unrecorded; otherwise notes the full path and mode under the
// stream, which is the name that OpenStreams and the later log entries show.
FILE* Opened(FILE* stream, const char* path, const char* mode, const char* by) {
  if (!stream) return nullptr;
  g_openStreams[stream] = FullPath(path) + " " + Text(mode);
  if (WritingMode(mode)) Changed(Change::kFile, FullPath(path), by);
  return stream;
}

FILE* __cdecl W_fopen(const char* path, const char* mode) {
  if (Counted("fopen", Text(path) + " " + Text(mode))) {
    errno = EACCES;
    return nullptr;
  }
  return Opened(real_fopen(path, mode), path, mode, "fopen");
}

FILE* __cdecl W_fsopen(const char* path, const char* mode, int share) {
  if (Counted("_fsopen", Text(path) + " " + Text(mode))) {
    errno = EACCES;
    return nullptr;
  }
  return Opened(real_fsopen(path, mode, share), path, mode, "_fsopen");
}

// What a flush that failed (a full disk) leaves: nothing of what was buffered.
void DropBuffered(FILE* stream) {
  // Moves the write position back to the start of the buffer, so that the real fclose finds
  // nothing to write out. A stream that is not in its writing state is left alone, as its buffer
  // holds input.
  if (stream && (stream->_flag & _IOWRT)) {
    stream->_ptr = stream->_base;
    stream->_cnt = 0;
  }
}

// A close that fails is a flush that failed: what was still buffered is lost, and the
// stream is released all the same.
int __cdecl W_fclose(FILE* stream) {
  auto it = g_openStreams.find(stream);
  const std::string path = it == g_openStreams.end() ? std::string() : it->second;
  // The path was copied out above because erasing ends the iterator. The entry goes before the
  // real close, after which the runtime may hand out the same FILE address again.
  if (it != g_openStreams.end()) g_openStreams.erase(it);
  if (Counted("fclose", path)) {
    DropBuffered(stream);
    real_fclose(stream);
    errno = ENOSPC;
    return EOF;
  }
  return real_fclose(stream);
}

// A read error: nothing comes, and the stream's error mark is set. (Earlier module files
// read a character at a time; the bench still counts them.)
int __cdecl W_getc(FILE* stream) {
  if (Counted("getc")) {
    MarkError(stream);
    return EOF;
  }
  return real_getc(stream);
}

// The same for a block: nothing comes.
size_t __cdecl W_fread(void* buffer, size_t size, size_t count, FILE* stream) {
  if (Counted("fread")) {
    // The mark is what lets the caller tell this from the end of the file, since the return value
    // is the same for both.
    MarkError(stream);
    return 0;
  }
  return real_fread(buffer, size, count, stream);
}

// A flush that fails (a full disk): what was buffered is lost, the error mark set.
int __cdecl W_fflush(FILE* stream) {
  auto it = g_openStreams.find(stream);
  // A null stream, which asks for all streams to be flushed, has no entry and is logged with an
  // empty subject.
  if (Counted("fflush", it == g_openStreams.end() ? std::string() : it->second)) {
    DropBuffered(stream);
    MarkError(stream);
    errno = ENOSPC;
    return EOF;
  }
  return real_fflush(stream);
}

// A file whose place cannot be set or told.
int __cdecl W_fseek(FILE* stream, long offset, int origin) {
  if (Counted("fseek")) {
    errno = EINVAL;
    return -1;
  }
  return real_fseek(stream, offset, origin);
}

long __cdecl W_ftell(FILE* stream) {
  if (Counted("ftell")) {
    errno = EINVAL;
    return -1;
  }
  return real_ftell(stream);
}

// A write error (a full disk): nothing written, the stream's error mark set.
int __cdecl W_vfprintf(FILE* stream, const char* format, va_list args) {
  auto it = g_openStreams.find(stream);
  if (Counted("vfprintf", it == g_openStreams.end() ? std::string() : it->second)) {
    // Text buffered by earlier writes stays and can still reach the file, unlike after a refused
    // fflush.
    MarkError(stream);
    errno = ENOSPC;
    return -1;
  }
  return real_vfprintf(stream, format, args);
}

int __cdecl W_mkdir(const char* path) {
  if (Counted("_mkdir", Text(path))) {
    errno = EACCES;
    return -1;
  }
  int rc = real_mkdir(path);
  if (rc == 0) Changed(Change::kFile, FullPath(path), "_mkdir");
  return rc;
}

int __cdecl W_remove(const char* path) {
  if (Counted("remove", Text(path))) {
    errno = EACCES;
    return -1;
  }
  int rc = real_remove(path);
  if (rc == 0) Changed(Change::kFile, FullPath(path), "remove");
  return rc;
}

// The module's heap in use, counted from the blocks' own sizes, and its peak since Arm.
long long g_heapInUse = 0;
// The heap in use when Arm was called; the peak is measured from here, so blocks held from before
// do not count towards it.
long long g_heapAtArm = 0;
long long g_heapPeak = 0;

// Asks the runtime for the size it keeps with the block, so no table of blocks is needed. Null
// gives 0, which lets the callers pass on a failed allocation without a check.
size_t BlockSize(void* block) {
  typedef size_t(__cdecl * MsizeFn)(void*);
  static const MsizeFn msize = (MsizeFn)(void*)GetProcAddress(GetModuleHandleA("msvcrt.dll"), "_msize");
  return block && msize ? msize(block) : 0;
}

// Adds the block and raises the peak if needed: with 1000 bytes in use at Arm and 1600 now, the
// peak becomes at least 600.
void* Allocated(void* block) {
  g_heapInUse += (long long)BlockSize(block);
  if (g_heapInUse - g_heapAtArm > g_heapPeak) g_heapPeak = g_heapInUse - g_heapAtArm;
  return block;
}

void* __cdecl W_malloc(size_t size) {
  if (Counted("malloc", std::to_string(size))) {
    errno = ENOMEM;
    return nullptr;
  }
  return Allocated(real_malloc(size));
}

void* __cdecl W_calloc(size_t count, size_t size) {
  if (Counted("calloc", std::to_string(count) + "x" + std::to_string(size))) {
    errno = ENOMEM;
    return nullptr;
  }
  return Allocated(real_calloc(count, size));
}

// The old block stays as it was.
void* __cdecl W_realloc(void* block, size_t size) {
  if (Counted("realloc", std::to_string(size))) {
    errno = ENOMEM;
    return nullptr;
  }
  // Must be read before the real call, after which the old block may be gone.
  const size_t before = BlockSize(block);
  void* grown = real_realloc(block, size);
  // Null for a size other than 0 is a real failure: the old block is still held and the count
  // stays. Null for size 0 means the block was freed, so the code goes on and takes it off.
  if (!grown && size) return nullptr;
  // Moved, the old block and the new one were both held for a moment.
  if (grown != block) {
    Allocated(grown);
    g_heapInUse -= (long long)before;
  } else {
    // Grown in place, the two sizes were not held together, so the old one comes off first. From
    // 100 to 300 bytes the count reaches 300 here, but 400 in the branch above.
    g_heapInUse -= (long long)before;
    Allocated(grown);
  }
  return grown;
}

// Not a fault point: freeing cannot fail. Only counted for the heap in use.
void __cdecl W_free(void* block) {
  // The size has to be taken while the block still exists.
  g_heapInUse -= (long long)BlockSize(block);
  real_free(block);
}

// ---- USER32 ---------------------------------------------------------------------------

decltype(&::BeginPaint) real_BeginPaint;
decltype(&::GetWindow) real_GetWindow;
decltype(&::GetAncestor) real_GetAncestor;
decltype(&::GetWindowLongA) real_GetWindowLongA;
decltype(&::SetWindowLongA) real_SetWindowLongA;
decltype(&::GetWindowTextA) real_GetWindowTextA;
decltype(&::InvalidateRect) real_InvalidateRect;
decltype(&::UpdateWindow) real_UpdateWindow;
decltype(&::MessageBoxA) real_MessageBoxA;
decltype(&::PostMessageA) real_PostMessageA;

HDC WINAPI W_BeginPaint(HWND window, LPPAINTSTRUCT paint) {
  // The real call is not made, so the window's update region stays invalid and Windows goes on
  // asking for a repaint.
  if (Counted("BeginPaint")) return nullptr;
  return real_BeginPaint(window, paint);
}

HWND WINAPI W_GetWindow(HWND window, UINT relation) {
  if (Counted("GetWindow")) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return real_GetWindow(window, relation);
}

HWND WINAPI W_GetAncestor(HWND window, UINT flags) {
  if (Counted("GetAncestor")) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return real_GetAncestor(window, flags);
}

LONG WINAPI W_GetWindowLongA(HWND window, int index) {
  if (Counted("GetWindowLongA", std::to_string(index))) {
    // 0 can also be a true value of the window, so only the last error tells the caller that this
    // is a failure.
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return real_GetWindowLongA(window, index);
}

// Refused: the window keeps what it had.
LONG WINAPI W_SetWindowLongA(HWND window, int index, LONG value) {
  if (Counted("SetWindowLongA", std::to_string(index))) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  return real_SetWindowLongA(window, index, value);
}

int WINAPI W_GetWindowTextA(HWND window, LPSTR text, int size) {
  if (Counted("GetWindowTextA")) {
    // Leaves an empty text, not whatever the buffer held before; the size is checked because a
    // buffer of 0 has no room even for the NUL.
    if (text && size > 0) text[0] = '\0';
    return 0;
  }
  return real_GetWindowTextA(window, text, size);
}

BOOL WINAPI W_InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
  if (Counted("InvalidateRect")) return FALSE;
  return real_InvalidateRect(window, rect, erase);
}

BOOL WINAPI W_UpdateWindow(HWND window) {
  if (Counted("UpdateWindow")) return FALSE;
  return real_UpdateWindow(window);
}

// No box could be made: nothing is shown.
int WINAPI W_MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  if (Counted("MessageBoxA", Text(text))) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  return real_MessageBoxA(owner, text, caption, type);
}

// The queue is full: the message is not posted.
BOOL WINAPI W_PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (Counted("PostMessageA", std::to_string(message))) {
    SetLastError(ERROR_NOT_ENOUGH_QUOTA);
    return FALSE;
  }
  return real_PostMessageA(window, message, wParam, lParam);
}

// ---- The phone book -------------------------------------------------------------------

// The phone-book errors of the documented results.
const DWORD kCannotOpenPhoneBook = 621;

typedef DWORD(WINAPI* SetDialParamsFn)(LPCSTR, RASDIALPARAMS*, BOOL);
SetDialParamsFn real_RasSetEntryDialParamsA;
// Unlike the pointer above, these are filled by W_GetProcAddress when the module looks the names
// up, not by Attach.
PFN_RasGetEntryProperties real_RasGetEntryProperties;
PFN_RasSetEntryProperties real_RasSetEntryProperties;
PFN_RasValidateEntryName real_RasValidateEntryName;
PFN_RasRenameEntry real_RasRenameEntry;
PFN_RasDeleteEntry real_RasDeleteEntry;
PFN_RasGetCountryInfo real_RasGetCountryInfo;
PFN_RasEnumDevices real_RasEnumDevices;

DWORD WINAPI W_RasSetEntryDialParamsA(LPCSTR book, RASDIALPARAMS* params, BOOL removePassword) {
  if (Counted("RasSetEntryDialParamsA", params ? std::string(params->szEntryName) : "<null>"))
    return kCannotOpenPhoneBook;
  DWORD rc = real_RasSetEntryDialParamsA(book, params, removePassword);
  // The change is a fixed word; the entry's name appears only in the log.
  if (rc == 0) Changed(Change::kPhoneBook, "dial parameters", "RasSetEntryDialParamsA");
  return rc;
}

DWORD WINAPI W_RasGetEntryProperties(LPCSTR book, LPCSTR entry, RASENTRY* data, LPDWORD size, LPBYTE info,
                                     LPDWORD infoSize) {
  // The RAS functions return their error code directly, so no last error is set here or in the
  // wrappers below.
  if (Counted("RasGetEntryProperties", Text(entry))) return ERROR_ACCESS_DENIED;
  return real_RasGetEntryProperties(book, entry, data, size, info, infoSize);
}

DWORD WINAPI W_RasSetEntryProperties(LPCSTR book, LPCSTR entry, RASENTRY* data, DWORD size, LPBYTE info,
                                     DWORD infoSize) {
  if (Counted("RasSetEntryProperties", Text(entry))) return ERROR_ACCESS_DENIED;
  DWORD rc = real_RasSetEntryProperties(book, entry, data, size, info, infoSize);
  if (rc == 0) Changed(Change::kPhoneBook, "entry", "RasSetEntryProperties");
  return rc;
}

DWORD WINAPI W_RasValidateEntryName(LPCSTR book, LPCSTR entry) {
  if (Counted("RasValidateEntryName", Text(entry))) return ERROR_INVALID_NAME;
  return real_RasValidateEntryName(book, entry);
}

DWORD WINAPI W_RasRenameEntry(LPCSTR book, LPCSTR oldName, LPCSTR newName) {
  if (Counted("RasRenameEntry", Text(oldName) + " -> " + Text(newName))) return ERROR_ACCESS_DENIED;
  DWORD rc = real_RasRenameEntry(book, oldName, newName);
  if (rc == 0) Changed(Change::kPhoneBook, "entry", "RasRenameEntry");
  return rc;
}

DWORD WINAPI W_RasDeleteEntry(LPCSTR book, LPCSTR entry) {
  if (Counted("RasDeleteEntry", Text(entry))) return ERROR_ACCESS_DENIED;
  DWORD rc = real_RasDeleteEntry(book, entry);
  if (rc == 0) Changed(Change::kPhoneBook, "entry", "RasDeleteEntry");
  return rc;
}

DWORD WINAPI W_RasGetCountryInfo(RASCTRYINFO* info, LPDWORD size) {
  if (Counted("RasGetCountryInfo")) return ERROR_NOT_ENOUGH_MEMORY;
  return real_RasGetCountryInfo(info, size);
}

DWORD WINAPI W_RasEnumDevices(RASDEVINFO* devices, LPDWORD size, LPDWORD count) {
  if (Counted("RasEnumDevices")) return ERROR_NOT_ENOUGH_MEMORY;
  return real_RasEnumDevices(devices, size, count);
}

// ---- The tables -----------------------------------------------------------------------

struct Wrapped {
  const char* library;  // lower case
  const char* name;
  // Goes into the module's slot, or is the result of its GetProcAddress call.
  void* wrapper;
  // Where to store the true address, which the wrapper calls through.
  void** real;
};

// Makes the name string and the real_ pointer from one word. "_fsopen" and "_mkdir" are written
// out in the table because their pointers lack the underscore: pasting would give real__fsopen.
#define KRNH_WRAP(library, name, wrapper) \
  { library, #name, (void*)wrapper, (void**)&real_##name }

// Attach looks up each import here by library and name. An import the module gains must be added
// here or to kInfallible, or Attach returns false.
const Wrapped kImports[] = {
    KRNH_WRAP("advapi32.dll", RegOpenKeyA, W_RegOpenKeyA),
    KRNH_WRAP("advapi32.dll", RegOpenKeyExA, W_RegOpenKeyExA),
    KRNH_WRAP("advapi32.dll", RegCreateKeyA, W_RegCreateKeyA),
    KRNH_WRAP("advapi32.dll", RegQueryValueExA, W_RegQueryValueExA),
    KRNH_WRAP("advapi32.dll", RegSetValueExA, W_RegSetValueExA),
    KRNH_WRAP("advapi32.dll", RegCloseKey, W_RegCloseKey),
    KRNH_WRAP("kernel32.dll", GetFileAttributesA, W_GetFileAttributesA),
    KRNH_WRAP("kernel32.dll", SetFileAttributesA, W_SetFileAttributesA),
    KRNH_WRAP("kernel32.dll", GetPrivateProfileStringA, W_GetPrivateProfileStringA),
    KRNH_WRAP("kernel32.dll", WritePrivateProfileStringA, W_WritePrivateProfileStringA),
    KRNH_WRAP("kernel32.dll", GetWindowsDirectoryA, W_GetWindowsDirectoryA),
    KRNH_WRAP("kernel32.dll", GetSystemDirectoryA, W_GetSystemDirectoryA),
    KRNH_WRAP("kernel32.dll", LoadLibraryA, W_LoadLibraryA),
    KRNH_WRAP("kernel32.dll", GetProcAddress, W_GetProcAddress),
    KRNH_WRAP("msvcrt.dll", fopen, W_fopen),
    {"msvcrt.dll", "_fsopen", (void*)W_fsopen, (void**)&real_fsopen},
    KRNH_WRAP("msvcrt.dll", fclose, W_fclose),
    KRNH_WRAP("msvcrt.dll", getc, W_getc),
    KRNH_WRAP("msvcrt.dll", fread, W_fread),
    KRNH_WRAP("msvcrt.dll", fflush, W_fflush),
    KRNH_WRAP("msvcrt.dll", fseek, W_fseek),
    KRNH_WRAP("msvcrt.dll", ftell, W_ftell),
    KRNH_WRAP("msvcrt.dll", vfprintf, W_vfprintf),
    {"msvcrt.dll", "_mkdir", (void*)W_mkdir, (void**)&real_mkdir},
    KRNH_WRAP("msvcrt.dll", remove, W_remove),
    KRNH_WRAP("msvcrt.dll", malloc, W_malloc),
    KRNH_WRAP("msvcrt.dll", calloc, W_calloc),
    KRNH_WRAP("msvcrt.dll", realloc, W_realloc),
    KRNH_WRAP("msvcrt.dll", free, W_free),
    KRNH_WRAP("user32.dll", BeginPaint, W_BeginPaint),
    KRNH_WRAP("user32.dll", GetWindow, W_GetWindow),
    KRNH_WRAP("user32.dll", GetAncestor, W_GetAncestor),
    KRNH_WRAP("user32.dll", GetWindowLongA, W_GetWindowLongA),
    KRNH_WRAP("user32.dll", SetWindowLongA, W_SetWindowLongA),
    KRNH_WRAP("user32.dll", GetWindowTextA, W_GetWindowTextA),
    KRNH_WRAP("user32.dll", InvalidateRect, W_InvalidateRect),
    KRNH_WRAP("user32.dll", UpdateWindow, W_UpdateWindow),
    KRNH_WRAP("user32.dll", MessageBoxA, W_MessageBoxA),
    KRNH_WRAP("user32.dll", PostMessageA, W_PostMessageA),
    KRNH_WRAP("rasapi32.dll", RasSetEntryDialParamsA, W_RasSetEntryDialParamsA),
};

// Found by name at run time, in whichever library has them.
const Wrapped kLookedUp[] = {
    KRNH_WRAP("", RasGetEntryProperties, W_RasGetEntryProperties),
    KRNH_WRAP("", RasSetEntryProperties, W_RasSetEntryProperties),
    KRNH_WRAP("", RasValidateEntryName, W_RasValidateEntryName),
    KRNH_WRAP("", RasRenameEntry, W_RasRenameEntry),
    KRNH_WRAP("", RasDeleteEntry, W_RasDeleteEntry),
    KRNH_WRAP("", RasGetCountryInfo, W_RasGetCountryInfo),
    KRNH_WRAP("", RasEnumDevices, W_RasEnumDevices),
};

#undef KRNH_WRAP

// Imports that cannot fail, or whose failure is no fault of the module's: closing,
// freeing, the string functions, the clock, the window procedures it passes messages on to.
const char* const kInfallible[] = {
    "FreeLibrary", "_vsnprintf", "strchr",          "strcmp",         "strcspn",  "strlen",           "strpbrk",
    "strstr",      "time",       "CallWindowProcA", "DefWindowProcA", "EndPaint", "GetDesktopWindow", "IsWindow",
};

// The module keeps the pointers of the one library it settles on, the last it looked in.
FARPROC WINAPI W_GetProcAddress(HMODULE module, LPCSTR name) {
  // A name below 0x10000 is no pointer but an ordinal, and reading it as text would crash. Ordinal
  // 12 is logged as "#12".
  const bool byName = (uintptr_t)name >= 0x10000;
  if (Counted("GetProcAddress", byName ? std::string(name) : "#" + std::to_string((uintptr_t)name))) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  FARPROC found = real_GetProcAddress(module, name);
  if (!found || !byName) return found;
  // For a name in the table the module gets the wrapper and the true address is kept for it; other
  // names get the address that was found.
  for (const Wrapped& w : kLookedUp) {
    if (strcmp(w.name, name) != 0) continue;
    *w.real = (void*)found;
    return (FARPROC)w.wrapper;
  }
  return found;
}

// Import tables spell library names in either case, while kImports has them in lower case.
std::string LowerName(const char* s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
  return out;
}

// The page with the slots may be read-only, so it is opened for the write and then given back its
// former protection. On false the slot is unchanged.
bool WriteSlot(void** slot, void* value) {
  DWORD old = 0;
  if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old)) return false;
  *slot = value;
  // VirtualProtect fails without a place for the old protection, even when nobody wants it.
  DWORD ignored = 0;
  VirtualProtect(slot, sizeof *slot, old, &ignored);
  return true;
}

// ---- The guard ------------------------------------------------------------------------

jmp_buf g_jump;
// True only while the guarded function runs, which is when g_jump holds a place that may be jumped
// to.
volatile bool g_guarding = false;
// A copy, because the record that Windows passes in does not outlast the handler.
EXCEPTION_RECORD g_crash;

// Only reached for an exception nothing handled: the process would end here.
LONG WINAPI OnCrash(EXCEPTION_POINTERS* info) {
  // A crash outside a guarded run is passed on, since g_jump then points into a call that has
  // ended.
  if (!g_guarding) return EXCEPTION_CONTINUE_SEARCH;
  g_guarding = false;
  g_crash = *info->ExceptionRecord;
  longjmp(g_jump, 1);
}

// The tick count by which the guarded run must have ended; 0 while none runs.
volatile DWORD g_deadline = 0;
std::string g_runName;
unsigned g_limitSeconds = 0;

// Looks five times a second. The difference is taken as signed so that it holds when the tick
// count wraps: a deadline of 0xFFFFFFF1 and a tick of 0x10 give 31, which is past it.
DWORD WINAPI Watchdog(void*) {
  for (;;) {
    Sleep(200);
    // Read once, as the other thread may set it to 0 between the two tests.
    const DWORD deadline = g_deadline;
    if (deadline && (LONG)(GetTickCount() - deadline) > 0) {
      fprintf(stderr, "\n%s: did not end within %u seconds\n", g_runName.c_str(), g_limitSeconds);
      // TerminateProcess does not flush the runtime's buffers, so the message could be lost
      // without this.
      fflush(stderr);
      TerminateProcess(GetCurrentProcess(), 3);
    }
  }
}

}  // namespace

// Walks the module's import table and swaps each known slot for its wrapper. It returns false at
// the first import it cannot deal with, and slots written up to then keep their wrappers.
bool Attach(HMODULE module, std::string* error) {
  // A module handle is the address where the image is loaded, and the offsets in its headers count
  // from there.
  const BYTE* base = reinterpret_cast<const BYTE*>(module);
  const IMAGE_NT_HEADERS* nt =
      reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (!dir.VirtualAddress) {
    if (error) *error = "the module has no import table";
    return false;
  }
  for (const IMAGE_IMPORT_DESCRIPTOR* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress);
       d->Name; ++d) {
    const std::string library = LowerName(reinterpret_cast<const char*>(base + d->Name));
    // The loader has overwritten the other table with addresses, so this one is the only place
    // where the names are still found.
    if (!d->OriginalFirstThunk) {
      if (error) *error = library + " has no lookup table: its imports cannot be told apart";
      return false;
    }
    const IMAGE_THUNK_DATA32* names = reinterpret_cast<const IMAGE_THUNK_DATA32*>(base + d->OriginalFirstThunk);
    // Runs in step with names: slots[i] holds the address of the function that names[i] describes.
    void** slots = reinterpret_cast<void**>(const_cast<BYTE*>(base) + d->FirstThunk);
    for (size_t i = 0; names[i].u1.AddressOfData; ++i) {
      // An import by ordinal carries no name that could be looked up in the tables.
      if (IMAGE_SNAP_BY_ORDINAL32(names[i].u1.Ordinal)) {
        if (error) *error = library + " is imported by ordinal";
        return false;
      }
      const char* name = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names[i].u1.AddressOfData)->Name;
      const Wrapped* wrapped = nullptr;
      for (const Wrapped& w : kImports)
        if (library == w.library && strcmp(name, w.name) == 0) wrapped = &w;
      // An unknown import stops the whole attempt; otherwise its calls would go uncounted and
      // their failures untested without anyone noticing.
      if (!wrapped) {
        bool infallible = false;
        for (const char* n : kInfallible) infallible = infallible || strcmp(n, name) == 0;
        if (infallible) continue;
        if (error) *error = library + " " + name + " has no wrapper and is not known to be infallible";
        return false;
      }
      // A module file loaded a second time shares its slots with the first.
      if (slots[i] != wrapped->wrapper) *wrapped->real = slots[i];
      // The real address must be saved before this write, which destroys the only copy in the
      // slot.
      if (!WriteSlot(&slots[i], wrapped->wrapper)) {
        if (error) *error = "cannot write the slot of " + library + " " + name;
        return false;
      }
    }
  }
  return true;
}

void LogOnly(bool (*logged)(const char* name)) { g_logged = logged; }

// Starts a new run with empty records. g_heapInUse is kept, because blocks from before can still
// be freed later, and so is the filter set by LogOnly.
void Arm(long failAt) {
  g_calls = 0;
  g_failAt = failAt;
  g_log.clear();
  g_changes.clear();
  g_openKeys.clear();
  g_openStreams.clear();
  g_heapAtArm = g_heapInUse;
  g_heapPeak = 0;
}

long long HeapPeak() { return g_heapPeak; }

// After a run armed with 0 this is the highest number worth giving to Arm for the same run.
long Calls() { return g_calls; }
// Refers to the live list, which the next Arm empties; copy it to keep it.
const std::vector<Call>& Log() { return g_log; }
const std::vector<Change>& Changes() { return g_changes; }

// Gives the names in the order of the handle values, not in the order of opening.
std::vector<std::string> OpenKeys() {
  std::vector<std::string> out;
  for (const auto& k : g_openKeys) out.push_back(k.second);
  return out;
}

std::vector<std::string> OpenStreams() {
  std::vector<std::string> out;
  for (const auto& s : g_openStreams) out.push_back(s.second);
  return out;
}

// Returns false if fn ended in an unhandled exception, with a description in crash when that is
// given. A run that goes past its time does not return at all: the watchdog ends the process.
bool RunGuarded(void (*fn)(void*), void* arg, unsigned seconds, const std::string& what, std::string* crash) {
  // Runs once per process, so that all guarded runs share one watchdog. Closing the handle does
  // not stop the thread.
  static const bool watching = CloseHandle(CreateThread(nullptr, 0, Watchdog, nullptr, 0, nullptr));
  (void)watching;
  g_limitSeconds = seconds;
  g_runName = what;
  // Set after the name and the limit, which the watchdog prints once it sees a deadline. The | 1
  // keeps a sum that wraps to 0 from meaning that no run is on, and adds at most a millisecond.
  g_deadline = (GetTickCount() + seconds * 1000) | 1;
  LPTOP_LEVEL_EXCEPTION_FILTER previous = SetUnhandledExceptionFilter(OnCrash);
  bool ok = true;
  // Gives 0 at first and 1 when OnCrash jumps back. ok and previous are not changed in between, so
  // their values still hold after the jump.
  if (setjmp(g_jump) == 0) {
    g_guarding = true;
    fn(arg);
    g_guarding = false;
  } else {
    ok = false;
    if (crash) {
      char text[160];
      snprintf(text, sizeof text, "exception 0x%08lx at %p", (unsigned long)g_crash.ExceptionCode,
               g_crash.ExceptionAddress);
      *crash = text;
      // An access violation carries two more values: the kind of access, where 0 is a read, and
      // the address it was aimed at.
      if (g_crash.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && g_crash.NumberParameters >= 2) {
        snprintf(text, sizeof text, " (%s %p)", g_crash.ExceptionInformation[0] ? "writing" : "reading",
                 (void*)g_crash.ExceptionInformation[1]);
        *crash += text;
      }
    }
  }
  // Reached after a crash too, so the watchdog goes idle and the earlier filter comes back in
  // either case.
  g_deadline = 0;
  SetUnhandledExceptionFilter(previous);
  return ok;
}

}  // namespace importfaults
}  // namespace krnhtest
