// The machine itself: its root folder, the Windows directory, the last error and the
// fault sweep's call counter.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "winsim/internal.h"
#include "winsim/registry_tree.h"

namespace fs = std::filesystem;

namespace winsim {

namespace {

// Holds the state of one simulated machine in globals and drives its fault sweep. Simulated calls
// pass through Fails or StreamFails, which number them, log their names and report whether the
// current number is the armed one. Reset wipes the root folder and the registry as well as this
// state, while Restart keeps the disk and root and puts back a given registry. Both zero the
// counters, so a fault has to be armed after them.
std::string g_root;
DWORD g_lastError = 0;

long g_calls = 0;
// Zero means no fault is armed: calls are counted before the comparison, so their numbers start at
// 1.
long g_failAt = 0;
// Only the pointers are kept, so names passed to Fails must outlive the log, as string literals
// do. The stream log builds its own strings.
std::vector<const char*> g_callNames;

long g_streamCalls = 0;
long g_streamFailAt = 0;
std::vector<std::string> g_streamCallNames;

const char kWindowsDir[] = "C:\\WINDOWS";
const char kSystemDir[] = "C:\\WINDOWS\\SYSTEM";

// What a machine starts with besides its registry and its drive folders.
void StartAfresh() {
  g_lastError = 0;
  g_calls = 0;
  g_failAt = 0;
  g_callNames.clear();
  g_callNames.shrink_to_fit();
  g_streamCalls = 0;
  g_streamFailAt = 0;
  g_streamCallNames.clear();
  g_streamCallNames.shrink_to_fit();
  detail::ResetWindows();
  detail::ResetModules();
  detail::ResetFiles();
  detail::ResetCrypto();
}

}  // namespace

namespace detail {

bool Fails(const char* name) {
  ++g_calls;
  g_callNames.push_back(name);
  // Equality makes the fault hit a single call; the ones after it succeed again.
  return g_calls == g_failAt;
}

bool StreamFails(const char* name, const char* path) {
  ++g_streamCalls;
  g_streamCallNames.push_back(std::string(name) + " " + (path ? path : ""));
  return g_streamCalls == g_streamFailAt;
}

}  // namespace detail

void Reset(const std::string& rootDir) {
  std::error_code ec;
  // Normalising before the check turns a path such as "/tmp/.." into "/", which is then refused.
  fs::path root = fs::absolute(rootDir.empty() ? fs::path(".") : fs::path(rootDir), ec).lexically_normal();
  // Emptying the file system root or the working folder by mistake would be a disaster.
  if (rootDir.empty() || root == root.root_path()) {
    fprintf(stderr, "winsim::Reset: refusing machine root '%s'\n", rootDir.c_str());
    abort();
  }
  std::string text = root.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  g_root = text;

  fs::create_directories(root, ec);
  // Only the contents go, not the root folder itself. An entry that can't be removed is passed
  // over.
  for (auto it = fs::directory_iterator(root, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code rm;
    fs::remove_all(it->path(), rm);
  }
  // MapPath refuses a drive whose folder is missing, so this is what makes C: exist. The "c" is
  // lower-case because MapPath folds the drive letter.
  fs::create_directories(root / "c" / "WINDOWS", ec);

  StartAfresh();
  detail::ResetRegistry();
}

void Restart(const KeptRegistry& registry) {
  StartAfresh();
  detail::RestoreRegistry(registry);
}

const std::string& Root() { return g_root; }

long CallCount() { return g_calls; }

// The number is absolute, not relative: after 5 calls, 6 fails the next one, while 5 or less
// disarms the fault.
void FailCall(long n) { g_failAt = n > g_calls ? n : 0; }

std::string CallName(long n) {
  if (n < 1 || n > (long)g_callNames.size()) return "";
  return g_callNames[(size_t)n - 1];
}

long StreamCallCount() { return g_streamCalls; }

void FailStreamCall(long n) { g_streamFailAt = n > g_streamCalls ? n : 0; }

std::string StreamCallName(long n) {
  if (n < 1 || n > (long)g_streamCallNames.size()) return "";
  return g_streamCallNames[(size_t)n - 1];
}

}  // namespace winsim

using winsim::detail::Fails;

DWORD WINAPI GetLastError(void) { return winsim::g_lastError; }

void WINAPI SetLastError(DWORD dwErrCode) { winsim::g_lastError = dwErrCode; }

namespace {

// The result tells success from a short buffer: "C:\WINDOWS" has 10 characters, so a size of 10
// returns 11 and a size of 11 copies and returns 10.
UINT CopyDirectory(const char* call, const char* dir, LPSTR lpBuffer, UINT uSize) {
  if (Fails(call)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  const UINT len = (UINT)strlen(dir);
  // Too small a buffer: the size needed, NUL included, and nothing written.
  if (!lpBuffer || uSize <= len) return len + 1;
  memcpy(lpBuffer, dir, len + 1);
  return len;
}

}  // namespace

UINT WINAPI GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize) {
  return CopyDirectory("GetWindowsDirectoryA", winsim::kWindowsDir, lpBuffer, uSize);
}

UINT WINAPI GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize) {
  return CopyDirectory("GetSystemDirectoryA", winsim::kSystemDir, lpBuffer, uSize);
}
