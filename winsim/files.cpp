// Windows paths on the machine's drive folders: drive C: is <root>/c. Names are matched
// case-insensitively against what is on disk, kept there in UTF-8 as Wine keeps them,
// and a path never leaves its drive folder.
#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <vector>

#include "winsim/internal.h"

namespace winsim {
namespace detail {

namespace {

bool IsDeviceName(const std::string& part) {
  // The device names stay devices with any extension and trailing blanks: "nul.txt", "CON ".
  std::string base = part.substr(0, part.find('.'));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  std::string b = Lower(base);
  if (b == "con" || b == "prn" || b == "aux" || b == "nul" || b == "conin$" || b == "conout$") return true;
  if (b.size() == 4 && (b.compare(0, 3, "com") == 0 || b.compare(0, 3, "lpt") == 0)) {
    unsigned char d = (unsigned char)b[3];
    // 1-9, and the superscript digits of the ANSI code page.
    return (d >= '1' && d <= '9') || d == 0xB9 || d == 0xB2 || d == 0xB3;
  }
  return false;
}

bool HasInvalidChar(const std::string& part) {
  for (unsigned char c : part) {
    if (c < 32) return true;
    if (strchr("<>:\"|?*", c)) return true;
  }
  return false;
}

bool IsDir(const std::string& host) {
  struct stat st;
  return lstat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The entry of a host folder that an ANSI name stands for: the name in UTF-8 when it is
// there, else one that differs only in case. Empty when there is none.
std::string FindEntry(const std::string& dir, const std::string& name, bool* isLink) {
  struct stat st;
  std::string exact = AnsiToUtf8(name);
  if (lstat((dir + "/" + exact).c_str(), &st) == 0) {
    *isLink = S_ISLNK(st.st_mode);
    return exact;
  }
  std::string found;
  if (DIR* d = opendir(dir.c_str())) {
    while (struct dirent* e = readdir(d)) {
      std::string ansi;
      if (Utf8ToAnsi(e->d_name, &ansi) && SameName(ansi, name)) {
        found = e->d_name;
        break;
      }
    }
    closedir(d);
  }
  if (!found.empty()) *isLink = lstat((dir + "/" + found).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  return found;
}

}  // namespace

bool FullWindowsPath(const char* path, std::string* full) {
  if (!path || !*path) return false;
  std::string p(path);
  for (char& c : p)
    if (c == '/') c = '\\';
  // UNC names and the device namespaces ("\\server\share", "\\.\", "\\?\") are not on a drive.
  if (p.size() >= 2 && p[0] == '\\' && p[1] == '\\') return false;
  char drive = 'C';
  size_t start = 0;
  if (p.size() >= 2 && p[1] == ':') {
    char d = p[0];
    if (!((d >= 'a' && d <= 'z') || (d >= 'A' && d <= 'Z'))) return false;
    drive = (char)(d >= 'a' ? d - 'a' + 'A' : d);
    start = 2;  // "C:name" is relative to the drive's current folder, its root here
  }
  std::vector<std::string> parts;
  size_t i = start;
  while (i <= p.size()) {
    size_t j = p.find('\\', i);
    if (j == std::string::npos) j = p.size();
    std::string part = p.substr(i, j - i);
    const bool last = j >= p.size();
    i = j + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();  // clamped at the drive root, as Windows does
      continue;
    }
    if (last) {
      // The last part loses all its trailing dots and blanks: "name. " is "name", "..." is
      // the folder itself.
      while (!part.empty() && (part.back() == '.' || part.back() == ' ')) part.pop_back();
      if (part.empty()) continue;
    } else if (part.back() == '.') {
      // A part before a separator loses one trailing dot and no blank: "dir.\f" is in "dir",
      // "dir \f" in a folder "dir " of its own. What "..." leaves is refused.
      part.pop_back();
      if (part == "..") return false;
    }
    if (HasInvalidChar(part) || IsDeviceName(part)) return false;
    parts.push_back(part);
  }
  std::string out(1, drive);
  out += ":\\";
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k) out += '\\';
    out += parts[k];
  }
  if (out.size() >= MAX_PATH) return false;
  *full = out;
  return true;
}

std::string MapPath(const char* windowsPath, DWORD* error) {
  DWORD dummy;
  if (!error) error = &dummy;
  std::string full;
  if (Root().empty()) {
    *error = ERROR_PATH_NOT_FOUND;
    return "";
  }
  if (!FullWindowsPath(windowsPath, &full)) {
    size_t len = windowsPath ? strlen(windowsPath) : 0;
    *error = len >= MAX_PATH ? ERROR_FILENAME_EXCED_RANGE : (len ? ERROR_INVALID_NAME : ERROR_PATH_NOT_FOUND);
    return "";
  }
  std::string host = Root() + "/" + Fold(full[0]);
  if (!IsDir(host)) {
    *error = ERROR_PATH_NOT_FOUND;
    return "";
  }
  bool existing = true;
  size_t i = 3;
  while (i < full.size()) {
    size_t j = full.find('\\', i);
    if (j == std::string::npos) j = full.size();
    std::string part = full.substr(i, j - i);
    i = j + 1;
    if (existing) {
      bool isLink = false;
      std::string entry = FindEntry(host, part, &isLink);
      if (isLink) {
        // A link could lead out of the machine: not followed.
        *error = ERROR_ACCESS_DENIED;
        return "";
      }
      if (entry.empty()) {
        existing = false;
      } else {
        part = entry;
      }
    }
    host += "/";
    host += existing ? part : AnsiToUtf8(part);
  }
  *error = ERROR_SUCCESS;
  return host;
}

}  // namespace detail

bool detail::IsNulDevice(const char* path) {
  if (!path) return false;
  std::string p(path);
  size_t cut = p.find_last_of("\\/:");
  std::string last = cut == std::string::npos ? p : p.substr(cut + 1);
  std::string base = last.substr(0, last.find('.'));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  if (Lower(base) != "nul") return false;
  std::string host = MapPath(cut == std::string::npos ? "." : p.substr(0, cut + 1).c_str(), nullptr);
  return !host.empty() && IsDir(host);
}

std::string HostPath(const char* windowsPath) { return detail::MapPath(windowsPath, nullptr); }

namespace {

std::set<std::string> g_held;  // host paths of the files held open against removal

}  // namespace

void detail::ResetFiles() { g_held.clear(); }

bool HoldFile(const char* windowsPath, bool hold) {
  std::string host = detail::MapPath(windowsPath, nullptr);
  struct stat st;
  if (host.empty() || stat(host.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  if (hold) g_held.insert(host);
  else g_held.erase(host);
  return true;
}

bool detail::IsHeld(const std::string& hostPath) { return g_held.count(hostPath) > 0; }

}  // namespace winsim

using winsim::detail::Fails;
using winsim::detail::MapPath;

namespace {

// Missing file or missing folder on its way, as Windows tells them apart.
DWORD MissingError(const std::string& host) {
  size_t slash = host.rfind('/');
  std::string parent = slash == std::string::npos ? host : host.substr(0, slash);
  struct stat st;
  return (stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

bool IsDriveRoot(const std::string& host) {
  const std::string& root = winsim::Root();
  return host.size() == root.size() + 2 && host.compare(0, root.size(), root) == 0;
}

// The first steps of every file call: the counted fault, then the path into the machine.
// False, with the last error set, when the call fails there.
bool Reach(const char* call, LPCSTR path, std::string* host) {
  if (Fails(call)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  DWORD err;
  *host = MapPath(path, &err);
  if (host->empty()) {
    SetLastError(err);
    return false;
  }
  return true;
}

// What is at a mapped path; false, with the error Windows gives, when nothing is.
bool StatExisting(const std::string& host, struct stat* st) {
  if (lstat(host.c_str(), st) == 0) return true;
  SetLastError(MissingError(host));
  return false;
}

}  // namespace

BOOL WINAPI DeleteFileA(LPCSTR lpFileName) {
  std::string host;
  struct stat st;
  if (!Reach("DeleteFileA", lpFileName, &host) || !StatExisting(host, &st)) return FALSE;
  if (winsim::detail::IsHeld(host)) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  // Folders are not files, and a read-only file is kept.
  if (S_ISDIR(st.st_mode) || !(st.st_mode & S_IWUSR) || unlink(host.c_str()) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName, void* lpSecurityAttributes) {
  (void)lpSecurityAttributes;
  if (Fails("CreateDirectoryA")) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  std::string full;
  // A folder must leave room for an 8.3 name below it.
  if (winsim::detail::FullWindowsPath(lpPathName, &full) && full.size() > MAX_PATH - 12) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return FALSE;
  }
  DWORD err;
  std::string host = MapPath(lpPathName, &err);
  if (host.empty()) {
    SetLastError(err);
    return FALSE;
  }
  if (mkdir(host.c_str(), 0777) != 0) {
    SetLastError(errno == EEXIST                         ? ERROR_ALREADY_EXISTS
                 : (errno == ENOENT || errno == ENOTDIR) ? ERROR_PATH_NOT_FOUND
                                                         : ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI RemoveDirectoryA(LPCSTR lpPathName) {
  std::string host;
  if (!Reach("RemoveDirectoryA", lpPathName, &host)) return FALSE;
  if (IsDriveRoot(host)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  struct stat st;
  if (!StatExisting(host, &st)) return FALSE;
  if (!S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return FALSE;
  }
  if (rmdir(host.c_str()) != 0) {
    SetLastError((errno == ENOTEMPTY || errno == EEXIST) ? ERROR_DIR_NOT_EMPTY : ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}

DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName) {
  std::string host;
  struct stat st;
  if (!Reach("GetFileAttributesA", lpFileName, &host)) {
    // The null device is there, though no folder holds it.
    bool nul = GetLastError() == ERROR_INVALID_NAME && winsim::detail::IsNulDevice(lpFileName);
    return nul ? FILE_ATTRIBUTE_ARCHIVE : INVALID_FILE_ATTRIBUTES;
  }
  if (!StatExisting(host, &st)) return INVALID_FILE_ATTRIBUTES;
  return winsim::detail::AttributesOf(st);
}

DWORD winsim::detail::AttributesOf(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
  DWORD attrs = FILE_ATTRIBUTE_ARCHIVE;
  if (!(st.st_mode & S_IWUSR)) attrs |= FILE_ATTRIBUTE_READONLY;
  return attrs;
}

BOOL WINAPI SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes) {
  std::string host;
  struct stat st;
  if (!Reach("SetFileAttributesA", lpFileName, &host) || !StatExisting(host, &st)) return FALSE;
  // Only the read-only attribute is kept, as the owner's write permission, which is what
  // Wine does too; a folder takes it without effect there.
  if (S_ISDIR(st.st_mode)) return TRUE;
  mode_t mode = st.st_mode & 07777;
  mode = (dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? (mode_t)(mode & ~0222) : (mode_t)(mode | S_IWUSR);
  if (chmod(host.c_str(), mode) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}
