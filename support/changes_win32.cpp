// Folder listings for the change report under Wine, through the Win32 file search.
#include <algorithm>

#include "support/changes.h"

namespace krnh {

namespace {

// Adds each directory before its contents, with rel growing as the recursion descends and base
// staying fixed. A folder that cannot be searched adds nothing.
void Walk(const std::string& base, const std::string& rel, std::vector<std::string>& out) {
  WIN32_FIND_DATAA fd;
  std::string dir = rel.empty() ? base : base + "\\" + rel;
  HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    std::string name = fd.cFileName;
    // Both entries point back up the tree, so following them would recurse without end.
    if (name == "." || name == "..") continue;
    std::string r = rel.empty() ? name : rel + "\\" + name;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      out.push_back(r + "\\");
      Walk(base, r, out);
    } else {
      out.push_back(r);
    }
  } while (FindNextFileA(h, &fd));
  FindClose(h);
}

}  // namespace

std::vector<std::string> ListTree(const std::string& folder) {
  std::vector<std::string> out;
  Walk(folder, "", out);
  // Search order depends on the file system; sorting makes listings comparable.
  std::sort(out.begin(), out.end(), NoCaseLess());
  return out;
}

}  // namespace krnh
