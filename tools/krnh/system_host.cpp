#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "tools/krnh/system.h"

namespace krnh {

namespace {

char g_scratch[4096];  // the folder's path, set once; read by the signal handler
const int kCaught[] = {SIGINT, SIGTERM, SIGHUP};

// Removes what dir holds, with system calls only, so that a signal handler may call it.
void EmptyFolderAt(int dir, int depth) {
  char buffer[4096];
  for (;;) {
    long n = syscall(SYS_getdents64, dir, buffer, sizeof buffer);
    if (n <= 0) return;
    bool removed = false;
    for (long at = 0; at < n;) {
      struct Entry {
        unsigned long long ino;
        long long off;
        unsigned short reclen;
        unsigned char type;
        char name[1];
      };
      const Entry* e = reinterpret_cast<const Entry*>(buffer + at);
      at += e->reclen;
      if (!strcmp(e->name, ".") || !strcmp(e->name, "..")) continue;
      if (unlinkat(dir, e->name, 0) == 0) {
        removed = true;
        continue;
      }
      int sub = depth < 32 ? openat(dir, e->name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW) : -1;
      if (sub < 0) continue;
      EmptyFolderAt(sub, depth + 1);
      close(sub);
      removed |= unlinkat(dir, e->name, AT_REMOVEDIR) == 0;
    }
    // Entries went while the directory was read: read it again from its start.
    if (removed) lseek(dir, 0, SEEK_SET);
  }
}

void RemoveScratch() {
  if (!g_scratch[0]) return;
  int dir = open(g_scratch, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  if (dir >= 0) {
    EmptyFolderAt(dir, 0);
    close(dir);
  }
  rmdir(g_scratch);
}

void OnSignal(int sig) {
  int saved = errno;
  RemoveScratch();
  g_scratch[0] = '\0';
  // Ended by the signal all the same, as the shell expects.
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  errno = saved;
}

}  // namespace

void BinaryStream(FILE*) {}

const std::string& ScratchFolder() {
  static const std::string folder = [] {
    std::error_code ec;
    std::string base = std::filesystem::temp_directory_path(ec).string();
    if (ec || base.empty()) base = "/tmp";
    std::string pattern = base + "/krnh-XXXXXX";
    if (pattern.size() >= sizeof g_scratch) return std::string();
    // The handlers first, so that no signal finds the folder made and not yet known.
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : kCaught) sigaddset(&action.sa_mask, sig);
    for (int sig : kCaught) {
      struct sigaction old;
      // A signal the caller ignores stays ignored (nohup).
      if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
      sigaction(sig, &action, nullptr);
    }
    sigset_t block, saved;
    sigemptyset(&block);
    for (int sig : kCaught) sigaddset(&block, sig);
    sigprocmask(SIG_BLOCK, &block, &saved);
    std::string made;
    if (mkdtemp(&pattern[0])) {  // mode 0700
      memcpy(g_scratch, pattern.c_str(), pattern.size() + 1);
      atexit(RemoveScratch);
      made = pattern;
    }
    sigprocmask(SIG_SETMASK, &saved, nullptr);
    return made;
  }();
  return folder;
}

FILE* CreateScratchFile(std::string* path) {
  const std::string& folder = ScratchFolder();
  if (folder.empty()) return nullptr;
  std::string pattern = folder + "/read-XXXXXX";
  int fd = mkstemp(&pattern[0]);
  if (fd < 0) return nullptr;
  *path = pattern;
  FILE* f = fdopen(fd, "wb");
  if (!f) close(fd);
  return f;
}

FILE* CreatePrivateFile(const std::string& path, const std::string& keepModeOf) {
  mode_t mode = S_IRUSR | S_IWUSR;
  struct stat st;
  if (stat(keepModeOf.c_str(), &st) == 0) mode &= st.st_mode;
  unlink(path.c_str());  // a stale scratch copy, or a link planted in its place
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
  if (fd < 0) return nullptr;
  fchmod(fd, mode);
  FILE* f = fdopen(fd, "wb");
  if (!f) close(fd);
  return f;
}

}  // namespace krnh
