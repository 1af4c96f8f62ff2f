// Folder listings for the change report on the simulated machine, from its drive folders.
#include <algorithm>
#include <filesystem>

#include "support/changes.h"
#include "winsim/winsim.h"

namespace krnh {

std::vector<std::string> ListTree(const std::string& folder) {
  std::vector<std::string> out;
  std::string host = winsim::HostPath(folder.c_str());
  std::error_code ec;
  if (!host.empty() && std::filesystem::is_directory(host, ec)) {
    for (auto it = std::filesystem::recursive_directory_iterator(host, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      std::string r = std::filesystem::relative(it->path(), host, ec).string();
      std::replace(r.begin(), r.end(), '/', '\\');
      if (it->is_directory()) r += "\\";
      out.push_back(r);
    }
  }
  std::sort(out.begin(), out.end(), NoCaseLess());
  return out;
}

}  // namespace krnh
