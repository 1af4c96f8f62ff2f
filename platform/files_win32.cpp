#include "platform/files.h"

#include <direct.h>
#include <share.h>
#include <stdio.h>

FILE* OpenStream(const char* path, const char* mode) {
  if (!path || !mode) return nullptr;
  // Shared: the browser or another program may hold the file meanwhile. The runtime's
  // fopen opens so too; one import serves every mode.
  return _fsopen(path, mode, _SH_DENYNO);
}

FILE* OpenLocalStream(const char* path, const char* mode) { return OpenStream(path, mode); }

int MakeDirectory(const char* path) { return path ? _mkdir(path) : -1; }

int RemoveFile(const char* path) { return path ? remove(path) : -1; }
