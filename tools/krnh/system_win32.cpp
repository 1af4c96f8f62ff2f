/*
 * Sets streams to binary mode and makes scratch files in the temporary folder.
 */
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <filesystem>

#include "tools/krnh/system.h"

namespace krnh {

void BinaryStream(FILE* stream) { _setmode(_fileno(stream), _O_BINARY); }

FILE* CreateScratchFile(std::string* path) {
  std::error_code ec;
  std::string dir = std::filesystem::temp_directory_path(ec).string();
  if (ec || dir.empty()) dir = ".";
  char name[MAX_PATH];
  // With 0, Windows picks an unused name and creates the file.
  if (!GetTempFileNameA(dir.c_str(), "krn", 0, name)) return nullptr;
  *path = name;
  return fopen(name, "wb");
}

}  // namespace krnh
