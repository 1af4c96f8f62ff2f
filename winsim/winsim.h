// winsim: the simulated Windows machine of the host target. It implements the Win32
// subset platform/win32_host.h declares and the stdio files of platform/files.h. Module
// code never includes this header; tests and tools use it to set a machine up, make
// faults and look inside.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace winsim {

// ---- The machine -------------------------------------------------------------------
// A fresh machine rooted in a host directory (created when missing, emptied when not):
// drive C: is <root>/c, the Windows directory is C:\WINDOWS. Registry, windows, message
// queue, modules, message boxes, faults and counters all start afresh.
void Reset(const std::string& rootDir);
const std::string& Root();
// The host path of a Windows path ("C:\\WINDOWS\\win.ini" -> "<root>/c/WINDOWS/win.ini"),
// drive letters and parts case-insensitive, existing parts matched in their stored case.
// A relative path is taken from C:\ ; empty when the path cannot be mapped (another drive
// that does not exist, a device name, a UNC path).
std::string HostPath(const char* windowsPath);

// ---- Restarting one machine --------------------------------------------------------
// For a caller that brings the same machine back many times (the fuzzers), cheaper than
// Reset and a new set-up. The registry as it stands, kept in memory:
struct KeptRegistry;
std::shared_ptr<const KeptRegistry> KeepRegistry();
// The machine started again on its root: the registry a copy of the kept one, windows,
// queue, modules, message boxes, faults and counters afresh as after Reset. The drive
// folders are left as they are: the caller puts back what it changed.
void Restart(const KeptRegistry& registry);
// Each key changed since the last Reset or Restart, once, by its full name as created
// ("HKEY_CURRENT_USER\\Software\\X"): made, given or stripped of a value, or deleted
// with what is below it. `valuesChanged` is false for a key that was only made.
struct KeyChange {
  std::string name;
  bool valuesChanged;
};
std::vector<KeyChange> ChangedKeys();

// ---- Files held open by another program ------------------------------------------
// The file is held open by another program that shares reading and writing but not
// deletion, until released: DeleteFileA fails with ERROR_SHARING_VIOLATION and RemoveFile
// (platform/files.h) fails; it can still be read, written and given attributes. False
// when there is no such file. Reset releases every hold.
bool HoldFile(const char* windowsPath, bool hold);

// ---- Registry ----------------------------------------------------------------------
// Keys named by a predefined key and a path below it (no leading backslash).
// RegOpenKeyExA asking for more than read access fails with ERROR_ACCESS_DENIED.
void DenyFullAccess(HKEY root, const char* path);
// RegSetValueExA on this key fails with ERROR_ACCESS_DENIED; nothing is changed.
void RefuseWrites(HKEY root, const char* path);
// RegCreateKeyA of a new key directly below HKEY_USERS' root fails (as Windows NT does).
void RefuseCreateBelowUsersRoot(bool refuse);
// Key handles opened and not yet closed.
int OpenKeyHandles();
// REGEDIT4 text: "REGEDIT4", blank line, "[HKEY_...\\path]" sections, "name"=... lines
// with "text", dword:xxxxxxxx or hex:xx,xx and @ for the default value.
bool LoadRegistry(const std::string& hostFile);
bool SaveRegistry(const std::string& hostFile);
std::string RegistryText();
bool LoadRegistryText(const std::string& text);

// ---- Windows -----------------------------------------------------------------------
struct PostedMessage {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
// Every message posted since Reset, in order, also those already taken by GetMessageA.
std::vector<PostedMessage> PostedMessages();
// SetWindowLongPtrA(GWLP_WNDPROC) on this window fails and leaves it as it was.
void RefuseSubclassing(HWND hwnd, bool refuse);
// How often the window procedure received WM_PAINT / WM_ERASEBKGND.
int PaintCount(HWND hwnd);
// How often default processing (DefWindowProcA) erased the window's background, which it
// does with the class's brush only.
int EraseCount(HWND hwnd);
// Window classes belong to the program and outlive Reset; windows do not.

// ---- Modules -----------------------------------------------------------------------
struct Export {
  const char* name;
  FARPROC proc;
};
// LoadLibraryA of this name (case-insensitive, with or without ".dll") succeeds and
// GetProcAddress finds exactly these exports. Registering a name again replaces it.
void RegisterModule(const char* name, const std::vector<Export>& exports);
void UnregisterModule(const char* name);
// LoadLibraryA successes minus FreeLibrary calls for this name; 0 when never loaded.
int LoadCount(const char* name);
// LoadLibraryA calls for this name, successful or not.
int LoadAttempts(const char* name);
// The registered library, exports and all, becomes a copy planted beside the program or
// in the current folder: a bare name still finds it, as the search order looks there
// first; a path into the system directory no longer does. UnplantModule puts it back.
// PlantedLoads counts the LoadLibraryA calls that took the planted copy.
void PlantModule(const char* name);
void UnplantModule(const char* name);
int PlantedLoads(const char* name);

// ---- Message boxes -----------------------------------------------------------------
struct MessageBoxRecord {
  HWND owner;
  std::string text;
  std::string caption;  // what the box showed: a null caption shows "Error"
  bool captionWasNull;
  UINT style;
};
std::vector<MessageBoxRecord> MessageBoxes();
// Runs inside every MessageBoxA after it is recorded and before it is answered, as code
// run from a box's modal loop; null stops it. Reset forgets it.
void WhileMessageBoxOpen(std::function<void(const MessageBoxRecord&)> whileOpen);

// ---- CryptoAPI ---------------------------------------------------------------------
// The machine's CryptoAPI without the AES provider, as before Windows XP SP3:
// CryptAcquireContextA of PROV_RSA_AES fails with NTE_PROV_TYPE_NOT_DEF. Reset gives it back.
void RemoveAesProvider(bool missing);
// Contexts, keys and hashes acquired, imported or made and not yet released or destroyed.
int OpenCryptHandles();

// ---- Faults across every simulated call ---------------------------------------------
// Each simulated Win32 call (registry, profile file, file and directory through
// platform/files.h, window, library, message box, CryptoAPI) counts one. With FailCall(n) set,
// the n-th counted call (1-based) fails as Windows fails it, once. 0 turns it off.
// Calls that cannot fail on Windows are not counted: closing and releasing (RegCloseKey,
// FreeLibrary, DestroyWindow, EndPaint, UnregisterClassA, FindClose, CryptReleaseContext,
// CryptDestroyKey, CryptDestroyHash), the thread's message
// loop (GetMessageA, PeekMessageA, TranslateMessage, DispatchMessageA, PostQuitMessage),
// the steps of a search begun (FindNextFileA), GetDesktopWindow, IsWindow, DefWindowProcA,
// CallWindowProcA, GetACP and the last error.
long CallCount();
void FailCall(long n);
// Name of the n-th counted call of the last run, for a readable sweep report.
std::string CallName(long n);
// The module's allocations through malloc-backed framework strings are not counted.

// ---- Faults in writing a stream -----------------------------------------------------
// A stream that OpenStream (platform/files.h) opened for writing counts one stream call
// for each write it hands to its file and one for its close: a count of their own, so
// that the calls above keep their numbers. With FailStreamCall(n) set, the n-th fails once as on a
// full disk: the write stores the first half of its bytes and fails; the close closes
// the file all the same and reports failure. 0 turns it off.
long StreamCallCount();
void FailStreamCall(long n);
// "StreamWrite <Windows path>" or "StreamClose <Windows path>" of the n-th stream call.
std::string StreamCallName(long n);

}  // namespace winsim
