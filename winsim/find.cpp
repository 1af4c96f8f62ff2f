// Listing a folder by pattern, as FindFirstFileA does: names in the ANSI code page,
// "*" and "?" matched without case, "." and ".." in every folder but a drive's root.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "winsim/internal.h"

using winsim::detail::Fold;

namespace {

// A find handle is the address of a heap-allocated Search holding the whole result, built during
// the first call. FindFirstFileA splits its argument into folder and pattern, maps the folder to
// the host, filters and sorts the entries, and records the Search in g_searches. FindNextFileA
// only steps through that stored list, so later changes on disk don't show up in a running search.
// FindClose takes the Search out of the set and frees it, and from then on the handle is refused.
struct Search {
  std::vector<WIN32_FIND_DATAA> found;
  size_t next;
};
std::set<Search*> g_searches;

// Recursive wildcard match over the whole name. For "*.txt" against "a.txt", the star first tries
// to cover nothing, then "a", after which ".txt" matches the rest.
bool Matches(const char* pattern, const char* name) {
  for (; *pattern; ++pattern, ++name) {
    if (*pattern == '*') {
      for (const char* rest = name;; ++rest) {
        if (Matches(pattern + 1, rest)) return true;
        // The end of the name is tested only after the empty rest has been tried, so "a*" also
        // matches "a".
        if (!*rest) return false;
      }
    }
    if (!*name) return false;
    if (*pattern != '?' && Fold(*pattern) != Fold(*name)) return false;
  }
  return !*name;
}

void FileTimeOf(time_t t, FILETIME* ft) {
  // 100-nanosecond steps since 1601.
  unsigned long long v = ((unsigned long long)t + 11644473600ULL) * 10000000ULL;
  // The 64-bit count is split into two halves: time 0 gives 116444736000000000, stored as high
  // 0x019DB1DE and low 0xD53E8000.
  ft->dwLowDateTime = (DWORD)v;
  ft->dwHighDateTime = (DWORD)(v >> 32);
}

bool Entry(const std::string& name, const struct stat& st, WIN32_FIND_DATAA* out) {
  // The name and its NUL must fit in cFileName, so a longer one is left out of the listing, not
  // cut.
  if (name.size() >= MAX_PATH) return false;
  memset(out, 0, sizeof *out);
  out->dwFileAttributes = winsim::detail::AttributesOf(st);
  if (!S_ISDIR(st.st_mode)) {
    unsigned long long size = (unsigned long long)st.st_size;
    out->nFileSizeLow = (DWORD)size;
    out->nFileSizeHigh = (DWORD)(size >> 32);
  }
  FileTimeOf(st.st_mtime, &out->ftLastWriteTime);
  out->ftCreationTime = out->ftLastAccessTime = out->ftLastWriteTime;
  memcpy(out->cFileName, name.c_str(), name.size() + 1);
  return true;
}

}  // namespace

HANDLE WINAPI FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData) {
  if (winsim::detail::Fails("FindFirstFileA")) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  if (!lpFileName || !lpFindFileData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::string path(lpFileName);
  size_t cut = path.find_last_of("\\/");
  std::string folder, pattern;
  if (cut != std::string::npos) {
    // The separator stays with the folder: "\*.txt" must give "\", because an empty folder would
    // be refused by MapPath.
    folder = path.substr(0, cut + 1);
    pattern = path.substr(cut + 1);
  } else if (path.size() >= 2 && path[1] == ':') {
    folder = path.substr(0, 2);
    pattern = path.substr(2);
  } else {
    folder = ".";
    pattern = path;
  }
  // Matches treats a dot as an ordinary character, so without this "*.*" would miss names that
  // have no extension.
  if (pattern == "*.*") pattern = "*";  // the old spelling of "everything"
  if (pattern.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  for (unsigned char c : pattern) {
    // Control characters go first, which also keeps a zero byte from matching strchr's terminator.
    // "*" and "?" are absent from the list because they are wildcards here.
    if (c < 32 || strchr("<>:\"|", c)) {
      SetLastError(ERROR_INVALID_NAME);
      return INVALID_HANDLE_VALUE;
    }
  }
  DWORD error = 0;
  std::string host = winsim::detail::MapPath(folder.c_str(), &error);
  struct stat st;
  if (host.empty() || lstat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    SetLastError(host.empty() ? error : ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  Search* s = new Search();
  s->next = 0;
  std::vector<std::pair<std::string, WIN32_FIND_DATAA>> named;
  const std::string& root = winsim::Root();
  // MapPath gives a drive's root as the machine root plus "/" and one letter, hence exactly two
  // characters more.
  bool driveRoot = host.size() == root.size() + 2 && host.compare(0, root.size(), root) == 0;
  if (!driveRoot) {
    for (const char* dot : {".", ".."}) {
      WIN32_FIND_DATAA d;
      if (Matches(pattern.c_str(), dot) && Entry(dot, st, &d)) s->found.push_back(d);
    }
  }
  if (DIR* dir = opendir(host.c_str())) {
    while (struct dirent* e = readdir(dir)) {
      // The dot entries were added above, with the folder's own attributes and time for both.
      if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
      std::string ansi;
      winsim::detail::Utf8ToAnsi(e->d_name, &ansi);
      struct stat est;
      // A link is never followed into or out of the machine, so it is not listed either.
      if (lstat((host + "/" + e->d_name).c_str(), &est) != 0 || S_ISLNK(est.st_mode)) continue;
      WIN32_FIND_DATAA d;
      if (Matches(pattern.c_str(), ansi.c_str()) && Entry(ansi, est, &d))
        named.push_back({winsim::detail::Lower(ansi), d});
    }
    closedir(dir);
  }
  // In the order an NTFS folder keeps its names.
  std::sort(named.begin(), named.end(),
            [](const std::pair<std::string, WIN32_FIND_DATAA>& a, const std::pair<std::string, WIN32_FIND_DATAA>& b) {
              return a.first < b.first;
            });
  for (const auto& n : named) s->found.push_back(n.second);
  if (s->found.empty()) {
    delete s;
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // Registered only once there is at least one result, so the first read below is always in range.
  g_searches.insert(s);
  *lpFindFileData = s->found[s->next++];
  return (HANDLE)s;
}

BOOL WINAPI FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData) {
  Search* s = static_cast<Search*>(hFindFile);
  // The set compares the pointer without reading through it, so a closed or made-up handle can be
  // tested before use.
  if (!g_searches.count(s) || !lpFindFileData) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (s->next >= s->found.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *lpFindFileData = s->found[s->next++];
  return TRUE;
}

BOOL WINAPI FindClose(HANDLE hFindFile) {
  Search* s = static_cast<Search*>(hFindFile);
  if (!g_searches.erase(s)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  delete s;
  return TRUE;
}
