#include "platform/files.h"

#include "platform/framework/string.h"
#include "platform/win32.h"

bool ReadLine(FILE* stream, CString& line) {
  line.Empty();
  if (!stream) return false;
  char chunk[256];
  int used = 0;
  bool any = false;
  bool cut = false;   // a NUL byte was met: the text ends there, and with it the line
  bool lost = false;  // the line could not grow: the rest of it is read but not kept
  int c;
  while ((c = getc(stream)) != EOF) {
    any = true;
    if (c == '\0') cut = true;
    if (!cut && !lost) {
      chunk[used++] = (char)c;
      if (used == (int)sizeof chunk) {
        const int before = line.GetLength();
        line += CString(chunk, used);
        lost = line.GetLength() != before + used;
        used = 0;
      }
    }
    if (c == '\n') break;
  }
  if (used && !lost) {
    const int before = line.GetLength();
    line += CString(chunk, used);
    lost = line.GetLength() != before + used;
  }
  // Out of memory, what was kept goes back without its newline: an unfinished line, which
  // no reader applies, rather than a line with a piece missing.
  return any;
}

int RemoveReadOnlyFile(const char* path) {
  if (!path) return -1;
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) ||
      !(attributes & FILE_ATTRIBUTE_READONLY))
    return -1;
  // No attribute left is asked for as "normal", the one attribute valid alone.
  DWORD cleared = attributes & ~(DWORD)FILE_ATTRIBUTE_READONLY;
  if (!cleared) cleared = FILE_ATTRIBUTE_NORMAL;
  if (!SetFileAttributesA(path, cleared)) return -1;
  if (RemoveFile(path) == 0) return 0;
  // Still held (open elsewhere, say): it stays as it came.
  SetFileAttributesA(path, attributes);
  return -1;
}
