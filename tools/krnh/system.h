// What krnh asks of the system it runs on, where Windows and the host differ.
#pragma once

#include <cstdio>
#include <string>

namespace krnh {

// The stream passes bytes unchanged: no CR LF translation on Windows (a no-op elsewhere).
void BinaryStream(FILE* stream);
// A new, empty file of its own in the temporary folder, open for writing in binary;
// its path in *path. Null when none can be made.
FILE* CreateScratchFile(std::string* path);

}  // namespace krnh
