// The machine under Wine: the scratch prefix cleaned before each test, message boxes
// caught with a CBT hook and answered OK.
#include <cstring>

#include "config/provider_values.h"
#include "harness/machine.h"
#include "harness/machine_target.h"

namespace krnhtest {

namespace {

// Keys, values and files the module touches; cleaned before every test.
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
// A single value to delete from a key that itself stays.
struct ValueRef {
  HKEY root;
  const char* path;
  const char* name;
};
const ValueRef kScratchValues[] = {
    {HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", "EnableAutodial"},
    {HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "Favorites"},
};

std::vector<BoxRecord> g_boxes;
std::function<void(const BoxRecord&)> g_onBox;
std::function<void(const BoxRecord&)> g_whileOpen;
// The boxes waiting for their timer, which runs inside each box's modal loop.
std::vector<std::pair<HWND, BoxRecord>> g_openBoxes;
// Not null exactly while the hook is installed on this thread.
HHOOK g_hook = nullptr;

// A box does not tell its style, so the icon is found by handle: LoadIconA with a null instance
// returns the shared system icon, the same handle the box's static control holds. Without a match
// the result is 0, no icon bits.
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
    // Text past 2047 characters is cut.
    char text[2048] = "";
    GetWindowTextA(c, text, sizeof text);
    if (text[0]) return text;
  }
  return "";
}

// Posted rather than sent, so the hook or timer returns first and the box takes the click in its
// own modal loop.
void AnswerOk(HWND box) { PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(box, IDOK)); }

// Runs from the box's modal loop, started by CbtProc. The timer would repeat, so it is stopped
// before the callback, which may itself pump messages.
void CALLBACK WhileOpenTimer(HWND box, UINT, UINT_PTR id, DWORD) {
  KillTimer(box, id);
  BoxRecord r;
  for (size_t i = 0; i < g_openBoxes.size(); ++i)
    if (g_openBoxes[i].first == box) {
      r = g_openBoxes[i].second;
      // Removed before the callback runs, since that may open another box and change the list.
      g_openBoxes.erase(g_openBoxes.begin() + (long)i);
      break;
    }
  // A copy: the code run from the box may stop or replace the hook.
  std::function<void(const BoxRecord&)> whileOpen = g_whileOpen;
  if (whileOpen) whileOpen(r);
  AnswerOk(box);
}

// Catches boxes on activation, when their controls exist and can be read. The record is taken
// before any answer, because the box closes after it.
LRESULT CALLBACK CbtProc(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE) {
    HWND box = (HWND)wParam;
    char cls[32] = "";
    GetClassNameA(box, cls, sizeof cls);
    // The class name of Windows dialogs, message boxes included.
    if (strcmp(cls, "#32770") == 0) {
      BoxRecord r;
      r.owner = GetWindow(box, GW_OWNER);
      char caption[512] = "";
      GetWindowTextA(box, caption, sizeof caption);
      r.caption = caption;
      r.text = BoxText(box);
      UINT buttons = MB_OK;
      // Only these two button sets are told apart. A box with OK, Cancel and the hand icon gives
      // MB_OKCANCEL | MB_ICONHAND, 0x11.
      if (GetDlgItem(box, IDCANCEL) && GetDlgItem(box, IDOK)) buttons = MB_OKCANCEL;
      r.style = buttons | IconStyleOf(box);
      // Reported before the choice below, so a box is recorded whether or not a whileOpen callback
      // is set.
      if (g_onBox) g_onBox(r);
      if (g_whileOpen) {
        // Answered once the code meant to run inside its loop has run.
        g_openBoxes.push_back({box, r});
        // The box's loop dispatches the timer message, so the callback runs with the box open and
        // not inside the hook.
        SetTimer(box, 1, 1, WhileOpenTimer);
      } else {
        // Answer it as the user would, with OK.
        AnswerOk(box);
      }
    }
  }
  return CallNextHookEx(g_hook, code, wParam, lParam);
}

}  // namespace

namespace target {

// Undoes the last test's traces in the registry, win.ini and the Windows folder, then starts
// recording boxes anew. Results are mostly ignored, since a key or file that is not there is
// already as wanted.
void CleanMachine() {
  g_boxes.clear();
  g_whileOpen = nullptr;
  for (const KeyRef& k : kScratchKeys) Machine::DeleteTree(k.root, k.path);
  for (const ValueRef& v : kScratchValues) {
    HKEY h = nullptr;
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
    // Deleted only when it has no subkeys left after the Netscape one went above. The handle is
    // closed before the deletion.
    bool empty = RegEnumKeyExA(users, 0, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS;
    RegCloseKey(users);
    if (empty) RegDeleteKeyA(HKEY_USERS, "Software");
  }
  // A null key name removes the whole section.
  WritePrivateProfileStringA(ProviderHostSoftwareSection, nullptr, nullptr, "win.ini");
  char windows[300] = "";
  GetWindowsDirectoryA(windows, sizeof windows);
  DeleteFileA((std::string(windows) + "\\hostcfg.ini").c_str());
  // Installs the recorder behind MessageBoxes(). A test that calls AnswerMessageBoxes with its own
  // callback replaces it, and later boxes are no longer added to g_boxes.
  AnswerMessageBoxes([](const BoxRecord& r) { g_boxes.push_back(r); });
}

void RemoveTree(const std::string& path) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((path + "\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::string name = fd.cFileName;
      if (name == "." || name == "..") continue;
      std::string child = path + "\\" + name;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(child);
      } else {
        // DeleteFileA fails on a read-only file, so the attributes are reset first.
        SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(child.c_str());
      }
    } while (FindNextFileA(h, &fd));
    // The search is closed before the folder is removed, as an open search handle can keep the
    // folder in place.
    FindClose(h);
  }
  RemoveDirectoryA(path.c_str());
}

}  // namespace target

bool OnHost() { return false; }

// A new callback reuses the installed hook; a second one would report each box twice. The hook
// covers the calling thread only, so a box opened on another thread is neither reported nor
// answered.
void AnswerMessageBoxes(std::function<void(const BoxRecord&)> onBox) {
  g_onBox = onBox;
  if (onBox && !g_hook) g_hook = SetWindowsHookExA(WH_CBT, CbtProc, nullptr, GetCurrentThreadId());
  if (!onBox && g_hook) {
    UnhookWindowsHookEx(g_hook);
    g_hook = nullptr;
  }
}

// CbtProc reads this, so it has an effect only while AnswerMessageBoxes keeps the hook installed.
void WhileMessageBoxesOpen(std::function<void(const BoxRecord&)> whileOpen) { g_whileOpen = whileOpen; }

std::vector<BoxRecord> Machine::MessageBoxes() const { return g_boxes; }

int Machine::OpenKeyHandles() { return -1; }

int Machine::LoadCount(const char*) { return -1; }

HeldFile::HeldFile(const std::string& path) : path_(path) {
  HANDLE h =
      CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ok_ = h != INVALID_HANDLE_VALUE;
  if (ok_) handle_ = h;
}

HeldFile::~HeldFile() {
  if (ok_) CloseHandle(static_cast<HANDLE>(handle_));
}

}  // namespace krnhtest
