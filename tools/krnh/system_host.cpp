/*
 * Makes scratch files with mkstemp, which creates each under an unused name, for its owner only.
 */
#include <unistd.h>

#include <filesystem>

#include "tools/krnh/system.h"

namespace krnh {

void BinaryStream(FILE*) {}

FILE* CreateScratchFile(std::string* path) {
  std::error_code ec;
  std::string dir = std::filesystem::temp_directory_path(ec).string();
  if (ec || dir.empty()) dir = ".";
  std::string pattern = dir + "/krnh-read-XXXXXX";
  int fd = mkstemp(&pattern[0]);
  if (fd < 0) return nullptr;
  *path = pattern;
  FILE* f = fdopen(fd, "wb");
  // *path is set already, so the caller can remove the file.
  if (!f) close(fd);
  return f;
}

}  // namespace krnh
