/*
 * Reads a whole input into memory, from standard input for "-" or else from a path, and writes
 * output files through a temporary. A failed read comes back as an Input with its error text set,
 * so callers check ok before using bytes.
 */
#include "tools/krnh/input.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "tools/krnh/system.h"

namespace krnh {

namespace {

Input Refused(const std::string& error) {
  Input in;
  in.error = error;
  return in;
}

Input ReadAll(FILE* f, const std::string& shown) {
  Input in;
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) {
    in.bytes.append(buffer, n);
    // Checked after each block, since a pipe's size is not known beforehand and a file can grow
    // after stat.
    if (in.bytes.size() > kMaxInputBytes)
      return Refused(shown + " is larger than " + std::to_string(kMaxInputBytes / 1024) +
                     " KB; no sign-up file is that big");
  }
  // fread returns 0 both at the end and on an error; only ferror tells them apart.
  if (ferror(f)) return Refused("cannot read " + shown + ": " + strerror(errno));
  in.ok = true;
  return in;
}

}  // namespace

Input ReadInput(const std::string& path) {
  if (path == "-") {
    BinaryStream(stdin);
    return ReadAll(stdin, "standard input");
  }
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return Refused("cannot read " + path + ": " + strerror(errno));
  if (S_ISDIR(st.st_mode)) return Refused(path + " is a directory, not a file");
  bool pipe = false;
#ifdef S_ISFIFO
  pipe = S_ISFIFO(st.st_mode);
#endif
  // Tested before fopen, so a device is never opened. Without S_ISFIFO, pipes are refused here
  // too.
  if (!S_ISREG(st.st_mode) && !pipe) return Refused(path + " is a device or socket, not a file");
  if (S_ISREG(st.st_mode) && (unsigned long long)st.st_size > kMaxInputBytes)
    return Refused(path + " is larger than " + std::to_string(kMaxInputBytes / 1024) +
                   " KB; no sign-up file is that big");
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return Refused("cannot read " + path + ": " + strerror(errno));
  Input in = ReadAll(f, path);
  fclose(f);
  return in;
}

// Writes next to the target and renames, so a sign-up server never serves half a file;
// the file holds a password, so no one but its owner may read it.
bool WriteFileWhole(const std::string& path, const std::string& bytes, std::string* error) {
  std::string temp = path + ".krnh-tmp";
  FILE* f = CreatePrivateFile(temp, path);
  if (!f) {
    *error = strerror(errno);
    return false;
  }
  bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first in the && so the file is closed even after a short write; it can also
  // report a failed flush.
  ok = fclose(f) == 0 && ok;
  std::error_code ec;
  // Skipped after a failed write, which leaves the existing target as it was.
  if (ok) std::filesystem::rename(temp, path, ec);
  if (!ok || ec) {
    *error = ec ? ec.message() : "cannot write";
    remove(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace krnh
