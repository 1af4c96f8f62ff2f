/*
 * Gives each test a machine in a known state and test windows that log the messages they get. The
 * same registry, file and profile calls run on real Windows and on the winsim simulation; only the
 * resetting, the capture of message boxes and the handle count differ by platform. Constructing a
 * Machine clears what earlier tests left, then puts back the base keys and an empty scratch
 * folder. On Windows a thread hook records each dialog and answers it, while elsewhere the records
 * come from winsim. Boxes, received messages and closed flags sit in file-level variables, because
 * hook and window procedures carry no object pointer.
 */
#include "support/machine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>

#include "report/changes.h"
#include "config/provider_settings.h"
#include "platform/files.h"

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>

#include <filesystem>

#include "winsim/winsim.h"
#endif

namespace krnhtest {

namespace {

// Keys, values and files the module touches; cleaned before every test under Wine.
struct KeyRef {
  HKEY root;
  const char* path;
};
// Each entry goes with its whole subtree, so a key that other programs rely on must not be listed
// here. Only the Windows constructor walks this list.
const KeyRef kScratchKeys[] = {
    {HKEY_CURRENT_USER, "Software\\Microsoft\\Internet Explorer\\Main"},
    {HKEY_CURRENT_USER, "Software\\Microsoft\\Internet Explorer\\Security"},
    {HKEY_CURRENT_USER, "Software\\Microsoft\\Internet Mail and News"},
    {HKEY_CURRENT_USER, "Software\\Netscape"},
    {HKEY_CURRENT_USER, "RemoteAccess"},
    {HKEY_CURRENT_USER, "Software\\KrnhTest"},
    {HKEY_USERS, ".Default\\RemoteAccess"},
    {HKEY_USERS, "Software\\Netscape"},
    {HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Services\\Winsock\\Autodial"},
    {HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\IEXPLORE.EXE"},
    {HKEY_LOCAL_MACHINE, "Software\\KrnhTest"},
};
// A single value to delete where the key itself has to stay. Both keys used below are also in
// kBaseKeys.
struct ValueRef {
  HKEY root;
  const char* path;
  const char* name;
};
const ValueRef kScratchValues[] = {
    {HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", "EnableAutodial"},
    {HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "Favorites"},
};

// Keys that a Windows machine has anyway; the simulated one gets them too.
const KeyRef kBaseKeys[] = {
    {HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"},
    {HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings"},
    {HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths"},
    {HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Services\\Winsock"},
    {HKEY_USERS, ".Default\\Software"},
};

std::vector<BoxRecord> g_boxes;
// Called from CbtProc for each dialog that is activated; empty while no hook is installed.
std::function<void(const BoxRecord&)> g_onBox;
// Filled by the window procedures, which already run inside CreateWindowExA, so entries appear
// before a constructor knows its handle.
std::map<HWND, std::vector<UINT>> g_received;
// Set to true only by WM_CLOSE; a window destroyed directly keeps false.
std::map<HWND, bool> g_closed;

// Empties a folder depth first, because RemoveDirectoryA refuses one that still has entries. A
// missing folder is no error.
void RemoveTreeByPath(const std::string& path) {
#ifdef _WIN32
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((path + "\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::string name = fd.cFileName;
      // Following these two entries would recurse into the same folder or climb out of it.
      if (name == "." || name == "..") continue;
      std::string child = path + "\\" + name;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTreeByPath(child);
      } else {
        // DeleteFileA fails on a read-only file, which would then keep its folder alive too.
        SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(child.c_str());
      }
    } while (FindNextFileA(h, &fd));
    // An open search handle keeps the folder in use, so it is closed before the folder is removed.
    FindClose(h);
  }
  RemoveDirectoryA(path.c_str());
#else
  std::error_code ec;
  std::string host = winsim::HostPath(path.c_str());
  if (!host.empty()) std::filesystem::remove_all(host, ec);
#endif
}

#ifdef _WIN32
HHOOK g_hook = nullptr;

// Finds the icon style by comparing the box's icon handle with the system icons, for which
// LoadIconA returns the same shared handle each time. Gives 0 when the box has no icon or none
// matches.
UINT IconStyleOf(HWND box) {
  struct Probe {
    UINT style;
    LPCSTR id;
  } probes[] = {{MB_ICONEXCLAMATION, IDI_EXCLAMATION},
                {MB_ICONHAND, IDI_HAND},
                {MB_ICONQUESTION, IDI_QUESTION},
                {MB_ICONASTERISK, IDI_ASTERISK}};
  UINT found = 0;
  for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    char cls[32] = "";
    GetClassNameA(c, cls, sizeof cls);
    if (lstrcmpiA(cls, "Static") != 0) continue;
    if ((GetWindowLongA(c, GWL_STYLE) & SS_TYPEMASK) != SS_ICON) continue;
    HICON icon = (HICON)SendMessageA(c, STM_GETICON, 0, 0);
    if (!icon) continue;
    for (const Probe& p : probes)
      if (icon == LoadIconA(nullptr, p.id)) found = p.style;
  }
  return found;
}

std::string BoxText(HWND box) {
  // The message text is the box's one static control with text.
  for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    char cls[32] = "";
    GetClassNameA(c, cls, sizeof cls);
    if (lstrcmpiA(cls, "Static") != 0) continue;
    if ((GetWindowLongA(c, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) continue;
    char text[2048] = "";
    GetWindowTextA(c, text, sizeof text);
    if (text[0]) return text;
  }
  return "";
}

// Waits for activation rather than creation, since the caption, text and buttons exist only by
// then.
LRESULT CALLBACK CbtProc(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE) {
    HWND box = (HWND)wParam;
    char cls[32] = "";
    GetClassNameA(box, cls, sizeof cls);
    // This is the window class of all standard dialogs, so a dialog on this thread that is not a
    // message box is recorded and answered as well.
    if (strcmp(cls, "#32770") == 0) {
      BoxRecord r;
      r.owner = GetWindow(box, GW_OWNER);
      char caption[512] = "";
      GetWindowTextA(box, caption, sizeof caption);
      r.caption = caption;
      r.text = BoxText(box);
      UINT buttons = MB_OK;
      // Only OK and Cancel together count as MB_OKCANCEL; other sets of buttons are reported as
      // MB_OK. With an exclamation icon, OK and Cancel give 0x01 | 0x30 = 0x31.
      if (GetDlgItem(box, IDCANCEL) && GetDlgItem(box, IDOK)) buttons = MB_OKCANCEL;
      r.style = buttons | IconStyleOf(box);
      // The callback gets the finished record before the answer is posted. Posting, unlike
      // sending, lets the activation finish first and leaves the click to the box's own message
      // loop.
      if (g_onBox) g_onBox(r);
      // Answer it as the user would, with OK.
      PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(box, IDOK));
    }
  }
  return CallNextHookEx(g_hook, code, wParam, lParam);
}
#endif

LRESULT CALLBACK TopProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  g_received[hwnd].push_back(msg);
  if (msg == WM_CLOSE) {
    // Marked before the window goes, so the destructor of TopWindow does not destroy it again.
    // DestroyWindow calls back into this procedure, so WM_DESTROY is logged after WM_CLOSE.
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

// Class names are registered once per process; a second RegisterClassA with the same name would
// fail.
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

// The process id keeps test programs that run at the same time apart: without TMPDIR, process 4321
// uses /tmp/krnh-machine-4321.
std::string HostRoot() {
#ifdef _WIN32
  return "";
#else
  const char* tmp = getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/krnh-machine-" + std::to_string(getpid());
#endif
}

}  // namespace

// Hooks the calling thread only. A second callback replaces the first under the same hook, and an
// empty one removes the hook.
void AnswerMessageBoxes(std::function<void(const BoxRecord&)> onBox) {
#ifdef _WIN32
  g_onBox = onBox;
  if (onBox && !g_hook) g_hook = SetWindowsHookExA(WH_CBT, CbtProc, nullptr, GetCurrentThreadId());
  if (!onBox && g_hook) {
    UnhookWindowsHookEx(g_hook);
    g_hook = nullptr;
  }
#else
  (void)onBox;
#endif
}

bool OnHost() {
#ifdef _WIN32
  return false;
#else
  return true;
#endif
}

Machine::Machine() {
  g_boxes.clear();
#ifdef _WIN32
  for (const KeyRef& k : kScratchKeys) DeleteTree(k.root, k.path);
  for (const ValueRef& v : kScratchValues) {
    HKEY h = nullptr;
    // Opened, not created, so that a missing key is not added by the cleaning.
    if (RegOpenKeyA(v.root, v.path, &h) == ERROR_SUCCESS) {
      RegDeleteValueA(h, v.name);
      RegCloseKey(h);
    }
  }
  // HKEY_USERS\Software exists only if a run created it below the root.
  HKEY users = nullptr;
  if (RegOpenKeyA(HKEY_USERS, "Software", &users) == ERROR_SUCCESS) {
    char name[256];
    DWORD n = sizeof name;
    // Failure at index 0 means there are no subkeys left; only then is the key deleted.
    bool empty = RegEnumKeyExA(users, 0, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS;
    RegCloseKey(users);
    if (empty) RegDeleteKeyA(HKEY_USERS, "Software");
  }
  // A null key name deletes the whole section.
  WritePrivateProfileStringA(ProviderHostSoftwareSection, nullptr, nullptr, "win.ini");
  DeleteFileA((WindowsDir() + "\\hostcfg.ini").c_str());
  AnswerMessageBoxes([](const BoxRecord& r) { g_boxes.push_back(r); });
#else
  // The static below registers the exit handler once, however many machines are constructed.
  winsim::Reset(HostRoot());
  // The simulated machine's folder goes with the test program.
  static const bool cleaned = atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(HostRoot(), ec);
  }) == 0;
  (void)cleaned;
#endif
  // Has to follow the cleaning on both platforms, so that the base keys are there when the test
  // starts.
  for (const KeyRef& k : kBaseKeys) CreateKey(k.root, k.path);
  RemoveTreeByPath(Scratch());
  MakeDirs(Scratch());
}

Machine::~Machine() {
#ifdef _WIN32
  AnswerMessageBoxes(nullptr);
#endif
}

std::string Machine::WindowsDir() const {
  char dir[300] = "";
  GetWindowsDirectoryA(dir, sizeof dir);
  return dir;
}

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
  // The size includes the terminating null: "abc" is stored as 4 bytes.
  LONG rc = RegSetValueExA(h, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           (DWORD)value.size() + 1);
  RegCloseKey(h);
  return rc == ERROR_SUCCESS;
}

// Asks for the size first, then for the data. The bytes come back raw, with a string's terminating
// null, and neither output is touched on failure.
bool Machine::ReadValue(HKEY root, const std::string& path, const std::string& name, DWORD* type,
                        std::string* bytes) {
  HKEY h = nullptr;
  if (RegOpenKeyA(root, path.c_str(), &h) != ERROR_SUCCESS) return false;
  DWORD t = 0, size = 0;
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

// Deletes subkeys before their parent. A missing key returns false.
bool Machine::DeleteTree(HKEY root, const std::string& path) {
  HKEY h = nullptr;
  if (RegOpenKeyA(root, path.c_str(), &h) != ERROR_SUCCESS) return false;
  for (;;) {
    char name[512];
    DWORD n = sizeof name;
    // Index 0 each time, because deleting a subkey moves the next one into its place.
    if (RegEnumKeyExA(h, 0, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    // Without this exit, a subkey that cannot be deleted would be found again forever.
    if (!DeleteTree(h, name)) break;
  }
  RegCloseKey(h);
  return RegDeleteKeyA(root, path.c_str()) == ERROR_SUCCESS;
}

bool Machine::WriteFile(const std::string& path, const std::string& bytes) {
  FILE* f = OpenStream(path.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first in the test so that it runs even after a short write; it also flushes, so a
  // late write error counts as failure.
  return fclose(f) == 0 && ok;
}

bool Machine::ReadFile(const std::string& path, std::string* bytes) { return krnh::ReadBytes(path, bytes); }

bool Machine::Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool Machine::IsDirectory(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool Machine::MakeDirs(const std::string& path) {
  // Starts past the drive root. For "C:\A\B" it creates "C:\A" at i = 4 and the full path at i =
  // 6. Failures are ignored, as a parent may exist already; the final check decides.
  for (size_t i = 3; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '\\') CreateDirectoryA(path.substr(0, i).c_str(), nullptr);
  }
  return IsDirectory(path);
}

void Machine::RemoveTree(const std::string& path) { RemoveTreeByPath(path); }

std::vector<std::string> Machine::ListTree(const std::string& path) { return krnh::ListTree(path); }

std::string Machine::ReadIni(const std::string& file, const std::string& section, const std::string& key,
                             const std::string& fallback) {
  char buf[4096] = "";
  GetPrivateProfileStringA(section.c_str(), key.c_str(), fallback.c_str(), buf, sizeof buf, file.c_str());
  return buf;
}

bool Machine::WriteIni(const std::string& file, const std::string& section, const std::string& key,
                       const std::string& value) {
  return WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), file.c_str()) != FALSE;
}

std::vector<BoxRecord> Machine::MessageBoxes() const {
#ifdef _WIN32
  return g_boxes;
#else
  std::vector<BoxRecord> out;
  for (const winsim::MessageBoxRecord& r : winsim::MessageBoxes()) {
    BoxRecord b;
    b.owner = r.owner;
    b.text = r.text;
    b.caption = r.caption;
    b.style = r.style;
    out.push_back(b);
  }
  return out;
#endif
}

// -1 means that no count is available, not that handles are missing.
int Machine::OpenKeyHandles() {
#ifdef _WIN32
  return -1;
#else
  return winsim::OpenKeyHandles();
#endif
}

TopWindow::TopWindow(const std::string& title) {
  RegisterTestClasses();
  hwnd_ = CreateWindowExA(0, "KrnhTestTop", title.c_str(), WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                          nullptr, nullptr);
  g_closed[hwnd_] = false;
}

// Destroying and draining both add to the log through the window procedure, so the entries are
// erased last. The drain takes messages for all windows of the thread.
TopWindow::~TopWindow() {
  if (hwnd_ && !g_closed[hwnd_] && IsWindow(hwnd_)) DestroyWindow(hwnd_);
  // Drain what is left for it so the next test starts with an empty queue.
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  g_received.erase(hwnd_);
  g_closed.erase(hwnd_);
}

// Refers to the live log, which grows as messages arrive and ends with the window object.
const std::vector<UINT>& TopWindow::received() const { return g_received[hwnd_]; }

// Handles what is queued and returns without waiting for more; the result says whether WM_CLOSE
// has arrived so far.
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
  hwnd_ = CreateWindowExA(0, "KrnhTestChild", "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 100, parent, nullptr, nullptr,
                          nullptr);
}

ChildWindow::~ChildWindow() {
  Destroy();
  // Erased after Destroy, whose messages would otherwise create the entry anew.
  g_received.erase(hwnd_);
}

const std::vector<UINT>& ChildWindow::received() const { return g_received[hwnd_]; }

// The procedure the class was registered with, even if the window has been given another since.
WNDPROC ChildWindow::ownProc() const { return ChildProc; }

void ChildWindow::Destroy() {
  // Destroying the parent takes the child with it, so the handle may be dead already.
  if (hwnd_ && IsWindow(hwnd_)) DestroyWindow(hwnd_);
}

}  // namespace krnhtest
