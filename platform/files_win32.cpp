#include "platform/files.h"

#include <direct.h>
#include <share.h>
#include <stdio.h>
#include <string.h>

#include "platform/framework/string.h"

FILE* OpenStream(const char* path, const char* mode) {
  if (!path || !mode) return nullptr;
  // Reading is shared: the browser or another program may hold the file meanwhile.
  if (SameText(mode, "r")) return _fsopen(path, mode, _SH_DENYNO);
  return fopen(path, mode);
}

FILE* OpenLocalStream(const char* path, const char* mode) { return OpenStream(path, mode); }

int MakeDirectory(const char* path) { return path ? _mkdir(path) : -1; }

int RemoveFile(const char* path) { return path ? remove(path) : -1; }
