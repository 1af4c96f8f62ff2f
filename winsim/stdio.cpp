// winsim's stdio files: platform/files.h on the host. The Windows path is mapped into the
// simulated machine, and the stream behaves as the Windows runtime's does, line ends
// translated in text mode ("\n" stored as CR LF, CR LF read as "\n", Ctrl-Z ending a text
// read).
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "platform/files.h"
#include "winsim/internal.h"

namespace {

struct Stream {
  int fd;
  bool text;
  bool counted;    // a machine's stream open for writing: its writes and close are stream calls
  char path[320];  // the Windows path it was opened by, for the fault report
  bool endSeen;    // a Ctrl-Z ended the text: nothing more is read until a seek
  bool held;       // opened by OpenHeldStream: nobody writes or removes the file meanwhile
  char* heldHost;  // the host path it holds
  // Raw bytes read from the file and not yet handed on (text mode reads ahead for CR LF).
  char raw[4096];
  size_t rawPos;
  size_t rawLen;
};

// Host paths of the files a held stream has open, with how many hold each, and the
// streams themselves, for RewindAsText.
std::map<std::string, int> g_heldOpen;
std::map<FILE*, Stream*> g_heldStreams;

bool HeldOpen(const std::string& host) { return g_heldOpen.count(host) > 0; }

bool FillRaw(Stream* s) {
  if (s->rawPos < s->rawLen) return true;
  ssize_t n;
  do {
    n = read(s->fd, s->raw, sizeof s->raw);
  } while (n < 0 && errno == EINTR);
  s->rawPos = 0;
  s->rawLen = n > 0 ? (size_t)n : 0;
  return n > 0;
}

// The file position matches what has been handed on: read-ahead bytes are given back.
void DropReadAhead(Stream* s) {
  if (s->rawPos < s->rawLen) lseek(s->fd, -(off_t)(s->rawLen - s->rawPos), SEEK_CUR);
  s->rawPos = s->rawLen = 0;
}

ssize_t StreamRead(void* cookie, char* buf, size_t size) {
  Stream* s = static_cast<Stream*>(cookie);
  if (!s->text) {
    ssize_t n;
    do {
      n = read(s->fd, buf, size);
    } while (n < 0 && errno == EINTR);
    return n;
  }
  size_t out = 0;
  while (out < size && !s->endSeen) {
    if (!FillRaw(s)) break;
    char c = s->raw[s->rawPos];
    if (c == 0x1A) {
      s->endSeen = true;
      break;
    }
    if (c == '\r') {
      // CR LF is one newline; the LF may be in the next block.
      s->rawPos++;
      if (s->rawPos >= s->rawLen && !FillRaw(s)) {
        buf[out++] = '\r';
        break;
      }
      if (s->raw[s->rawPos] == '\n') {
        s->rawPos++;
        buf[out++] = '\n';
      } else {
        buf[out++] = '\r';
      }
      continue;
    }
    buf[out++] = c;
    s->rawPos++;
  }
  return (ssize_t)out;
}

bool WriteAll(int fd, const char* data, size_t len) {
  while (len) {
    ssize_t n = write(fd, data, len);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    len -= (size_t)n;
  }
  return true;
}

bool WriteTranslated(Stream* s, const char* buf, size_t size) {
  if (!s->text) return WriteAll(s->fd, buf, size);
  char chunk[8192];
  size_t used = 0;
  for (size_t i = 0; i < size; ++i) {
    if (used + 2 > sizeof chunk) {
      if (!WriteAll(s->fd, chunk, used)) return false;
      used = 0;
    }
    if (buf[i] == '\n') chunk[used++] = '\r';
    chunk[used++] = buf[i];
  }
  return !used || WriteAll(s->fd, chunk, used);
}

ssize_t StreamWrite(void* cookie, const char* buf, size_t size) {
  Stream* s = static_cast<Stream*>(cookie);
  DropReadAhead(s);
  if (s->counted && winsim::detail::StreamFails("StreamWrite", s->path)) {
    // A full disk: what fits is stored, the rest refused.
    WriteTranslated(s, buf, size / 2);
    errno = ENOSPC;
    return -1;
  }
  return WriteTranslated(s, buf, size) ? (ssize_t)size : -1;
}

int StreamSeek(void* cookie, off64_t* offset, int whence) {
  Stream* s = static_cast<Stream*>(cookie);
  DropReadAhead(s);
  s->endSeen = false;
  off64_t at = lseek64(s->fd, *offset, whence);
  if (at < 0) return -1;
  *offset = at;
  return 0;
}

int StreamClose(void* cookie) {
  Stream* s = static_cast<Stream*>(cookie);
  if (s->held) {
    for (auto it = g_heldStreams.begin(); it != g_heldStreams.end(); ++it) {
      if (it->second == s) {
        g_heldStreams.erase(it);
        break;
      }
    }
    auto open = g_heldOpen.find(s->heldHost);
    if (open != g_heldOpen.end() && --open->second == 0) g_heldOpen.erase(open);
    free(s->heldHost);
  }
  const bool fails = s->counted && winsim::detail::StreamFails("StreamClose", s->path);
  int rc = close(s->fd);  // released whatever the close reports
  free(s);
  if (fails) {
    errno = ENOSPC;
    return -1;
  }
  return rc;
}

// The mode letters as msvcrt reads them: r, w or a first, then "+", "b" or "t" in any
// order ("c" and "n" only choose when data is committed). A letter repeated or unknown
// ends the reading, and the rest of the mode is ignored: "rw" opens for reading.
bool ParseMode(const char* mode, int* flags, bool* text, const char** cookieMode) {
  if (!mode || !*mode) return false;
  bool plus = false, binary = false, textSeen = false;
  for (const char* p = mode + 1; *p; ++p) {
    if (*p == '+' && !plus) {
      plus = true;
    } else if ((*p == 'b' || *p == 't') && !binary && !textSeen) {
      (*p == 'b' ? binary : textSeen) = true;
    } else if (*p != 'c' && *p != 'n') {
      break;
    }
  }
  switch (mode[0]) {
    case 'r':
      *flags = plus ? O_RDWR : O_RDONLY;
      *cookieMode = plus ? "r+" : "r";
      break;
    case 'w':
      *flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
      *cookieMode = plus ? "w+" : "w";
      break;
    case 'a':
      *flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
      *cookieMode = plus ? "a+" : "a";
      break;
    default: return false;
  }
  *text = !binary;
  return true;
}

int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return ENOENT;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_INVALID_NAME: return EINVAL;
    default: return EACCES;
  }
}

bool Writable(const struct stat& st) { return (st.st_mode & S_IWUSR) != 0; }

// The host path of a Windows path; empty, with errno set as the runtime sets it, when the
// path maps to none.
std::string MappedPath(const char* path) {
  DWORD error = 0;
  std::string host = winsim::detail::MapPath(path, &error);
  if (host.empty()) errno = ErrnoOf(error);
  return host;
}

// The stream on a host file, as the Windows runtime opens it in this mode; windowsPath
// names a machine's file (null for a local one, whose stream calls are not counted).
FILE* OpenHostStream(const std::string& host, const char* windowsPath, const char* mode, int flags, bool text,
                     const char* cookieMode, Stream** made = nullptr) {
  struct stat st;
  bool exists = stat(host.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    errno = EACCES;
    return nullptr;
  }
  // Running as root must not let a write through a read-only file, nor one held.
  if (exists && (flags & (O_WRONLY | O_RDWR)) && (!Writable(st) || HeldOpen(host))) {
    errno = EACCES;
    return nullptr;
  }
  int fd = open(host.c_str(), flags | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return nullptr;
  if (text && mode[0] == 'a' && (flags & O_RDWR)) {
    // As the Windows runtime does for "a+" in text mode: a Ctrl-Z ending the file goes.
    off_t end = lseek(fd, 0, SEEK_END);
    char last = 0;
    if (end > 0 && pread(fd, &last, 1, end - 1) == 1 && last == 0x1A) {
      if (ftruncate(fd, end - 1) != 0) { /* keep it then */
      }
    }
    lseek(fd, 0, SEEK_SET);
  }
  Stream* s = static_cast<Stream*>(calloc(1, sizeof(Stream)));
  if (!s) {
    close(fd);
    errno = ENOMEM;
    return nullptr;
  }
  s->fd = fd;
  s->text = text;
  s->counted = windowsPath && (flags & (O_WRONLY | O_RDWR)) != 0;
  snprintf(s->path, sizeof s->path, "%s", windowsPath ? windowsPath : "");
  cookie_io_functions_t io;
  io.read = StreamRead;
  io.write = StreamWrite;
  io.seek = StreamSeek;
  io.close = StreamClose;
  FILE* f = fopencookie(s, cookieMode, io);
  if (!f) {
    close(fd);
    free(s);
  } else if (made) {
    *made = s;
  }
  return f;
}

}  // namespace

FILE* OpenStream(const char* path, const char* mode) {
  if (winsim::detail::Fails("OpenStream")) {
    errno = EACCES;
    return nullptr;
  }
  int flags = 0;
  bool text = true;
  const char* cookieMode = nullptr;
  if (!path || !ParseMode(mode, &flags, &text, &cookieMode)) {
    errno = EINVAL;
    return nullptr;
  }
  // The null device takes everything and gives nothing back.
  std::string host = winsim::detail::IsNulDevice(path) ? "/dev/null" : MappedPath(path);
  if (host.empty()) return nullptr;
  return OpenHostStream(host, path, mode, flags, text, cookieMode);
}

FILE* OpenHeldStream(const char* path) {
  if (winsim::detail::Fails("OpenHeldStream")) {
    errno = EACCES;
    return nullptr;
  }
  if (!path) {
    errno = EINVAL;
    return nullptr;
  }
  std::string host = MappedPath(path);
  if (host.empty()) return nullptr;
  char* kept = strdup(host.c_str());
  Stream* s = nullptr;
  FILE* f = kept ? OpenHostStream(host, path, "rb", O_RDONLY, false, "r", &s) : nullptr;
  if (!f) {
    free(kept);
    return nullptr;
  }
  g_heldOpen[host]++;
  g_heldStreams[f] = s;
  s->held = true;
  s->heldHost = kept;
  return f;
}

bool RewindAsText(FILE* stream) {
  auto it = g_heldStreams.find(stream);
  if (it == g_heldStreams.end() || fseek(stream, 0, SEEK_SET) != 0) return false;
  it->second->text = true;
  return true;
}

FILE* OpenLocalStream(const char* path, const char* mode) {
  int flags = 0;
  bool text = true;
  const char* cookieMode = nullptr;
  if (!path || !*path || !ParseMode(mode, &flags, &text, &cookieMode)) {
    errno = EINVAL;
    return nullptr;
  }
  return OpenHostStream(path, nullptr, mode, flags, text, cookieMode);
}

int MakeDirectory(const char* path) {
  if (winsim::detail::Fails("MakeDirectory")) {
    errno = EACCES;
    return -1;
  }
  std::string full;
  if (winsim::detail::FullWindowsPath(path, &full) && full.size() > MAX_PATH - 12) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::string host = MappedPath(path);
  if (host.empty()) return -1;
  return mkdir(host.c_str(), 0777) == 0 ? 0 : -1;
}

int RemoveFile(const char* path) {
  if (winsim::detail::Fails("RemoveFile")) {
    errno = EACCES;
    return -1;
  }
  std::string host = MappedPath(path);
  if (host.empty()) return -1;
  struct stat st;
  if (lstat(host.c_str(), &st) != 0) {
    errno = ENOENT;
    return -1;
  }
  // The runtime's remove() deletes files only, and not a read-only one or one another
  // program holds open.
  if (S_ISDIR(st.st_mode) || !Writable(st) || winsim::detail::IsHeld(host) || HeldOpen(host)) {
    errno = EACCES;
    return -1;
  }
  return unlink(host.c_str()) == 0 ? 0 : -1;
}
