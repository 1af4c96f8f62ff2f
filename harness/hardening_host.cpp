// The hardening checks' look at the simulated machine: every file by its bytes, the
// registry as winsim's REGEDIT4 text, and the process's own descriptors.
#include <dirent.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "harness/hardening.h"
#include "harness/hardening_host.h"
#include "winsim/winsim.h"

namespace hardening {

namespace {

// The machine root's "c/WINDOWS/x" as "C:\WINDOWS\X".
std::string WindowsName(const std::filesystem::path& relative) {
  std::string out;
  bool first = true;
  for (const auto& part : relative) {
    if (first) {
      out = Upper(part.string()) + ":";
      first = false;
    } else {
      out += "\\" + Upper(part.string());
    }
  }
  return out;
}

// The REGEDIT4 text, key by key: "[name]" lines, then one line per value.
void ParseRegistryText(const std::string& text, std::map<std::string, std::set<std::string>>* out) {
  std::set<std::string>* current = nullptr;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(start, nl - start);
    start = nl + 1;
    if (line.empty()) continue;
    if (line[0] == '[' && line.back() == ']') {
      current = &(*out)[Upper(line.substr(1, line.size() - 2))];
    } else if (current && (line[0] == '"' || line[0] == '@')) {
      current->insert(line);
    }
  }
}

}  // namespace

void ReadHostTree(const std::filesystem::path& root,
                  const std::function<std::string(const std::filesystem::path&)>& nameOf,
                  std::map<std::string, std::string>* files) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string name = nameOf(it->path().lexically_relative(root));
    if (it->is_symlink(ec)) {
      (*files)[name] = "<link>";
    } else if (it->is_directory(ec)) {
      (*files)[name] = "<dir>";
    } else {
      std::ifstream in(it->path(), std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      (*files)[name] = bytes.str();
    }
  }
}

Snapshot Capture() {
  Snapshot s;
  ReadHostTree(winsim::Root(), WindowsName, &s.files);
  ParseRegistryText(winsim::RegistryText(), &s.keys);
  return s;
}

int OpenFiles() {
  DIR* d = opendir("/proc/self/fd");
  if (!d) return -1;
  int n = 0;
  while (struct dirent* e = readdir(d))
    if (e->d_name[0] != '.') ++n;
  closedir(d);
  return n - 1;  // the directory stream's own
}

int OpenKeys() { return winsim::OpenKeyHandles(); }

}  // namespace hardening
