// What krnh reads: a sign-up file or a record, by path or from standard input ("-").
#pragma once

#include <cstddef>
#include <string>

namespace krnh {

// Far above any sign-up file; a bigger input is refused rather than read into memory.
const size_t kMaxInputBytes = 1024 * 1024;

struct Input {
  bool ok = false;
  std::string bytes;
  std::string error;  // why it was refused, for "krnh: ..." messages
};

// A regular file or a pipe; a directory, a device or a socket is refused.
Input ReadInput(const std::string& path);

// Writes next to the target and renames, so a sign-up server never serves half a file.
bool WriteFileWhole(const std::string& path, const std::string& bytes, std::string* error);

}  // namespace krnh
