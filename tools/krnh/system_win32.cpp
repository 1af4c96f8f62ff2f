#include <fcntl.h>
#include <io.h>
#include <signal.h>
#include <sys/stat.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>

#include "tools/krnh/system.h"

namespace krnh {

namespace {

std::string g_scratch;

void RemoveScratch() {
  std::error_code ec;
  if (!g_scratch.empty()) std::filesystem::remove_all(g_scratch, ec);
}

void OnSignal(int sig) {
  RemoveScratch();
  g_scratch.clear();
  signal(sig, SIG_DFL);
  raise(sig);
}

}  // namespace

void BinaryStream(FILE* stream) { _setmode(_fileno(stream), _O_BINARY); }

const std::string& ScratchFolder() {
  static const std::string folder = [] {
    std::error_code ec;
    std::string base = std::filesystem::temp_directory_path(ec).string();
    if (ec || base.empty()) base = ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string path = base + "\\krnh-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt);
      // Made new here: the temporary folder's own access rules, which are the user's.
      if (!CreateDirectoryA(path.c_str(), nullptr)) continue;
      g_scratch = path;
      atexit(RemoveScratch);
      for (int sig : {SIGINT, SIGTERM, SIGBREAK}) signal(sig, OnSignal);
      return path;
    }
    return std::string();
  }();
  return folder;
}

FILE* CreateScratchFile(std::string* path) {
  const std::string& folder = ScratchFolder();
  char name[MAX_PATH];
  if (folder.empty() || !GetTempFileNameA(folder.c_str(), "krn", 0, name)) return nullptr;
  *path = name;
  return fopen(name, "wb");
}

// Windows gives a new file its folder's access rules; there are no mode bits to keep.
FILE* CreatePrivateFile(const std::string& path, const std::string&) {
  DeleteFileA(path.c_str());
  int fd = _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (fd < 0) return nullptr;
  FILE* f = _fdopen(fd, "wb");
  if (!f) _close(fd);
  return f;
}

}  // namespace krnh
