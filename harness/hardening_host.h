// Host only: the walk over winsim's drive folders that the hardening snapshot makes, for
// callers that read part of the machine the same way.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>

namespace hardening {

// Every entry below the host folder ROOT into FILES, named by NAME_OF(its path relative
// to ROOT): a file by its bytes, a folder as "<dir>", a symbolic link as "<link>".
void ReadHostTree(const std::filesystem::path& root,
                  const std::function<std::string(const std::filesystem::path&)>& nameOf,
                  std::map<std::string, std::string>* files);

}  // namespace hardening
