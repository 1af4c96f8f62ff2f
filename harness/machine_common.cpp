/*
 * Implements the parts of the machine fixture that are the same on both targets: registry, files
 * and profile files through Win32 or the platform helpers, and real windows for a browser's frame
 * and plug-in area. Making a Machine has the target clean up first, then puts back the base keys
 * and an empty scratch folder; destroying it only withdraws the message box callbacks. The window
 * procedures log into maps shared by handle, which TopWindow and ChildWindow read. Their
 * destructors erase those entries, so a reference from received() ends with its window object.
 */
#include "harness/machine.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "harness/machine_target.h"
#include "platform/files.h"
#include "report/changes.h"

namespace krnhtest {

namespace {

// Keys that a Windows machine has anyway; the simulated one gets them too.
const KeyRef kBaseKeys[] = {
    {HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"},
    {HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings"},
    {HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths"},
    {HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Services\\Winsock"},
    {HKEY_USERS, ".Default\\Software"},
};

// Keyed by handle because the window procedures have no object to write to. Messages already
// arrive during CreateWindowExA, before the constructor has the handle, and indexing makes the
// entry then.
std::map<HWND, std::vector<UINT>> g_received;
std::map<HWND, bool> g_closed;

// WM_DESTROY is sent from within DestroyWindow, so it is logged after the WM_CLOSE that caused it.
LRESULT CALLBACK TopProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  g_received[hwnd].push_back(msg);
  if (msg == WM_CLOSE) {
    g_closed[hwnd] = true;
    DestroyWindow(hwnd);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

LRESULT CALLBACK ChildProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  g_received[hwnd].push_back(msg);
  return DefWindowProcA(hwnd, msg, wp, lp);
}

// The classes last for the whole process, and registering a name twice fails, so only the first
// window does it.
void RegisterTestClasses() {
  static bool done = false;
  if (done) return;
  WNDCLASSA wc;
  memset(&wc, 0, sizeof wc);
  wc.lpfnWndProc = TopProc;
  wc.lpszClassName = "KrnhTestTop";
  RegisterClassA(&wc);
  wc.lpfnWndProc = ChildProc;
  wc.lpszClassName = "KrnhTestChild";
  RegisterClassA(&wc);
  done = true;
}

}  // namespace

// Cleaning comes first, since on the host it replaces the whole simulated machine and would take
// the base keys with it.
Machine::Machine() {
  target::CleanMachine();
  for (const KeyRef& k : kBaseKeys) CreateKey(k.root, k.path);
  target::RemoveTree(Scratch());
  MakeDirs(Scratch());
}

Machine::~Machine() {
  WhileMessageBoxesOpen(nullptr);
  AnswerMessageBoxes(nullptr);
}

std::string Machine::WindowsDir() const {
  char dir[300] = "";
  GetWindowsDirectoryA(dir, sizeof dir);
  return dir;
}

// RegCreateKeyA opens a key that is already there, so this also succeeds for an existing one.
bool Machine::CreateKey(HKEY root, const std::string& path) {
  HKEY h = nullptr;
  if (RegCreateKeyA(root, path.c_str(), &h) != ERROR_SUCCESS) return false;
  RegCloseKey(h);
  return true;
}

bool Machine::KeyExists(HKEY root, const std::string& path) {
  HKEY h = nullptr;
  if (RegOpenKeyA(root, path.c_str(), &h) != ERROR_SUCCESS) return false;
  RegCloseKey(h);
  return true;
}

bool Machine::SetString(HKEY root, const std::string& path, const std::string& name, const std::string& value) {
  HKEY h = nullptr;
  if (RegCreateKeyA(root, path.c_str(), &h) != ERROR_SUCCESS) return false;
  // The size counts the terminator: "abc" is stored as 4 bytes, and ReadValue gives all 4 back.
  LONG rc =
      RegSetValueExA(h, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), (DWORD)value.size() + 1);
  RegCloseKey(h);
  return rc == ERROR_SUCCESS;
}

bool Machine::ReadValue(HKEY root, const std::string& path, const std::string& name, DWORD* type, std::string* bytes) {
  HKEY h = nullptr;
  if (RegOpenKeyA(root, path.c_str(), &h) != ERROR_SUCCESS) return false;
  DWORD t = 0, size = 0;
  // The first call asks only for the size, the second fetches the data. On failure neither output
  // is touched.
  LONG rc = RegQueryValueExA(h, name.c_str(), nullptr, &t, nullptr, &size);
  std::string data;
  if (rc == ERROR_SUCCESS) {
    data.resize(size);
    rc = RegQueryValueExA(h, name.c_str(), nullptr, &t, reinterpret_cast<BYTE*>(&data[0]), &size);
    data.resize(size);
  }
  RegCloseKey(h);
  if (rc != ERROR_SUCCESS) return false;
  if (type) *type = t;
  if (bytes) *bytes = data;
  return true;
}

// Subkeys go first, because RegDeleteKeyA refuses a key that still has some on NT systems.
bool Machine::DeleteTree(HKEY root, const std::string& path) {
  HKEY h = nullptr;
  if (RegOpenKeyA(root, path.c_str(), &h) != ERROR_SUCCESS) return false;
  for (;;) {
    char name[512];
    DWORD n = sizeof name;
    // Index 0 each time: deleting a subkey moves the next one down to it.
    if (RegEnumKeyExA(h, 0, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    // A subkey that cannot be deleted would come back at index 0 forever, so the loop gives up.
    if (!DeleteTree(h, name)) break;
  }
  RegCloseKey(h);
  return RegDeleteKeyA(root, path.c_str()) == ERROR_SUCCESS;
}

bool Machine::WriteFile(const std::string& path, const std::string& bytes) {
  FILE* f = OpenStream(path.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first so that the stream is closed even after a short write; it can also fail
  // itself when flushing.
  return fclose(f) == 0 && ok;
}

bool Machine::ReadFile(const std::string& path, std::string* bytes) { return krnh::ReadBytes(path, bytes); }

bool Machine::Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool Machine::IsDirectory(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit too, so it must be ruled out
  // first.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool Machine::MakeDirs(const std::string& path) {
  // Starts after the drive's "C:\". For "C:\a\b" it makes "C:\a" at 4 and "C:\a\b" at 6. Failures
  // are ignored, since a folder that exists already is one; the final check decides.
  for (size_t i = 3; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '\\') CreateDirectoryA(path.substr(0, i).c_str(), nullptr);
  }
  return IsDirectory(path);
}

void Machine::RemoveTree(const std::string& path) { target::RemoveTree(path); }

std::vector<std::string> Machine::ListTree(const std::string& path) { return krnh::ListTree(path); }

std::string Machine::ReadIni(const std::string& file, const std::string& section, const std::string& key,
                             const std::string& fallback) {
  // A value longer than 4095 characters comes back cut.
  char buf[4096] = "";
  GetPrivateProfileStringA(section.c_str(), key.c_str(), fallback.c_str(), buf, sizeof buf, file.c_str());
  return buf;
}

bool Machine::WriteIni(const std::string& file, const std::string& section, const std::string& key,
                       const std::string& value) {
  return WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), file.c_str()) != FALSE;
}

TopWindow::TopWindow(const std::string& title) {
  RegisterTestClasses();
  hwnd_ = CreateWindowExA(0, "KrnhTestTop", title.c_str(), WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                          nullptr, nullptr);
  g_closed[hwnd_] = false;
}

TopWindow::~TopWindow() {
  if (hwnd_ && !g_closed[hwnd_] && IsWindow(hwnd_)) DestroyWindow(hwnd_);
  // Drain what is left for it so the next test starts with an empty queue.
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  // Erased last, because destroying and dispatching still run TopProc, which would make the entry
  // anew.
  g_received.erase(hwnd_);
  g_closed.erase(hwnd_);
}

const std::vector<UINT>& TopWindow::received() const { return g_received[hwnd_]; }

// Does not wait for messages. It handles those of every window of the thread, and the result stays
// true once this window has had a WM_CLOSE.
bool TopWindow::PumpUntilIdle() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  return closed();
}

bool TopWindow::closed() const { return g_closed[hwnd_]; }

ChildWindow::ChildWindow(HWND parent) {
  RegisterTestClasses();
  hwnd_ =
      CreateWindowExA(0, "KrnhTestChild", "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 100, parent, nullptr, nullptr, nullptr);
}

ChildWindow::~ChildWindow() {
  Destroy();
  g_received.erase(hwnd_);
}

const std::vector<UINT>& ChildWindow::received() const { return g_received[hwnd_]; }

// The procedure the class was registered with, whatever has been set on the window since.
WNDPROC ChildWindow::ownProc() const { return ChildProc; }

// The window may be gone already, for instance with its parent. The handle is kept so that
// received() still finds its log.
void ChildWindow::Destroy() {
  if (hwnd_ && IsWindow(hwnd_)) DestroyWindow(hwnd_);
}

}  // namespace krnhtest
