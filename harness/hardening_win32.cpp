// The hardening checks' look at a Wine prefix: the C: drive by size and time (it is
// large), the registry through Win32.
#include <cstdio>
#include <cstring>

#include "harness/hardening.h"

namespace hardening {

namespace {

// Wine links the user's shell folders to the Unix home directory, which is not the
// simulated subscriber's and changes all the time.
bool LinkedOut(const std::string& dir, const std::string& name) {
  // Kept in upper case because the loop compares them with Upper(name).
  static const char* const kLinked[] = {"DESKTOP",  "DOCUMENTS", "DOWNLOADS", "MUSIC",
                                        "PICTURES", "VIDEOS",    "TEMPLATES"};
  const std::string d = Upper(dir);
  // Only entries directly in one user's folder pass. "C:\USERS\" is 9 characters, so
  // "C:\USERS\ANN" has no backslash from position 9 on and is checked, while "C:\USERS\ANN\WORK"
  // has one at 12 and a "Music" in it is walked as usual.
  if (d.compare(0, 9, "C:\\USERS\\") != 0 || d.find('\\', 9) != std::string::npos) return false;
  for (const char* l : kLinked)
    if (Upper(name) == l) return true;
  return false;
}

// Walks depth first, keying each entry by its full path in upper case. A folder that cannot be
// listed keeps the "<dir>" its parent's pass gave it.
void ListFiles(const std::string& dir, std::map<std::string, std::string>* out) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    std::string name = fd.cFileName;
    if (name == "." || name == "..") continue;
    std::string child = dir + "\\" + name;
    // Tested before the directory bit, since a link to a folder carries both attributes and would
    // otherwise be descended into.
    if ((fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || LinkedOut(dir, name)) {
      (*out)[Upper(child)] = "<link>";
    } else if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      (*out)[Upper(child)] = "<dir>";
      ListFiles(child, out);
    } else {
      char stamp[64];
      // High and low halves of the size, then of the write time: a 5-byte file starts with "0:5:".
      snprintf(stamp, sizeof stamp, "%lu:%lu:%lu:%lu", (unsigned long)fd.nFileSizeHigh, (unsigned long)fd.nFileSizeLow,
               (unsigned long)fd.ftLastWriteTime.dwHighDateTime, (unsigned long)fd.ftLastWriteTime.dwLowDateTime);
      (*out)[Upper(child)] = stamp;
    }
  } while (FindNextFileA(h, &fd));
  FindClose(h);
}

std::string Hex(const unsigned char* data, DWORD size) {
  std::string out;
  char buf[4];
  for (DWORD i = 0; i < size; ++i) {
    snprintf(buf, sizeof buf, "%02x", data[i]);
    out += buf;
  }
  return out;
}

void DumpOpenKey(HKEY key, const std::string& name, std::map<std::string, std::set<std::string>>* out,
                 bool skipUserHives) {
  // Indexing makes the entry even for a key without values, so an empty key still differs from an
  // absent one.
  std::set<std::string>& values = (*out)[Upper(name)];
  for (DWORD i = 0;; ++i) {
    char vname[16384];
    DWORD vlen = sizeof vname;
    DWORD type = 0;
    // One buffer for all recursion levels: the data is already hex text when the subkeys are
    // opened.
    static unsigned char data[65536];
    DWORD size = sizeof data;
    LONG rc = RegEnumValueA(key, i, vname, &vlen, nullptr, &type, data, &size);
    // An oversized value must not end the enumeration, or the values after it would be lost.
    if (rc == ERROR_MORE_DATA) {
      values.insert(std::string(vname, vlen) + "=<large>");
      continue;
    }
    if (rc != ERROR_SUCCESS) break;
    // A REG_SZ called Name holding "A" and its terminator becomes "Name=1:4100".
    values.insert(std::string(vname, vlen) + "=" + std::to_string(type) + ":" + Hex(data, size));
  }
  for (DWORD i = 0;; ++i) {
    char sub[1024];
    DWORD slen = sizeof sub;
    if (RegEnumKeyExA(key, i, sub, &slen, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    // The current user's own hive is HKEY_CURRENT_USER, watched by itself.
    if (skipUserHives && strncmp(sub, "S-1-5-21", 8) == 0) continue;
    HKEY child = nullptr;
    if (RegOpenKeyExA(key, sub, 0, KEY_READ, &child) == ERROR_SUCCESS) {
      DumpOpenKey(child, name + "\\" + sub, out, false);
      RegCloseKey(child);
    }
  }
}

void DumpKey(HKEY root, const char* path, std::map<std::string, std::set<std::string>>* out) {
  HKEY key = nullptr;
  // An empty path means the predefined root itself, which was not opened here and so is not
  // closed.
  if (!*path) {
    DumpOpenKey(root, krnh::RootName(root), out, root == HKEY_USERS);
    return;
  }
  if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  DumpOpenKey(key, std::string(krnh::RootName(root)) + "\\" + path, out, false);
  RegCloseKey(key);
}

}  // namespace

Snapshot Capture() {
  Snapshot s;
  ListFiles("C:", &s.files);
  DumpKey(HKEY_CURRENT_USER, "", &s.keys);
  DumpKey(HKEY_USERS, "", &s.keys);
  DumpKey(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Services\\Winsock", &s.keys);
  DumpKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", &s.keys);
  return s;
}

int OpenFiles() { return -1; }

int OpenKeys() { return -1; }

}  // namespace hardening
