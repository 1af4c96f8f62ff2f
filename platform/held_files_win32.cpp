// The held stream of a signed file, in a file of its own: a module without a key links
// none of it, nor the runtime calls it imports.
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <stdio.h>

#include "platform/files.h"

// msvcrt's "deny write" shares reading only: no other program writes, deletes or renames.
FILE* OpenHeldStream(const char* path) { return path ? _fsopen(path, "rb", _SH_DENYWR) : nullptr; }

// The descriptor read from msvcrt's FILE itself, as _fileno does: one import less, and
// with it the signed DLL one 512-byte step smaller.
bool RewindAsText(FILE* stream) {
  return stream && fseek(stream, 0, SEEK_SET) == 0 && _setmode(stream->_file, _O_TEXT) != -1;
}
