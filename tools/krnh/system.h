// What krnh asks of the system it runs on, where Windows and the host differ.
#pragma once

#include <cstdio>
#include <string>

namespace krnh {

// The stream passes bytes unchanged: no CR LF translation on Windows (a no-op elsewhere).
void BinaryStream(FILE* stream);
// This run's own folder in the temporary folder, for copies that may hold a password:
// made on first use, only its owner may enter it, and it goes with all it holds however
// krnh ends (a return, exit, or SIGINT, SIGTERM or SIGHUP on the host). Empty when none
// can be made.
const std::string& ScratchFolder();
// A new, empty file of its own in the scratch folder, open for writing in binary; its
// path in *path. Null when none can be made.
FILE* CreateScratchFile(std::string* path);
// A new file at path, open for writing in binary, readable by its owner only, and never
// by more than may read the file at keepModeOf (the file it is to replace) today.
FILE* CreatePrivateFile(const std::string& path, const std::string& keepModeOf);

}  // namespace krnh
