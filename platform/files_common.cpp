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

void RemoveOrEmptyFile(const char* path) {
  if (!path || RemoveFile(path) == 0) return;
  const DWORD attributes = GetFileAttributesA(path);
  // Nothing there (or a folder): nothing to empty, and nothing to be created.
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
  const DWORD cleared = attributes & ~(DWORD)FILE_ATTRIBUTE_READONLY;
  if (cleared != attributes) {
    // No attribute left is asked for as "normal", the one attribute valid alone.
    if (!SetFileAttributesA(path, cleared ? cleared : FILE_ATTRIBUTE_NORMAL)) return;
    if (RemoveFile(path) == 0) return;
  }
  // Still held (open elsewhere, say): its text goes at least, and it keeps its attributes.
  if (FILE* file = OpenStream(path, "w")) fclose(file);
  if (cleared != attributes) SetFileAttributesA(path, attributes);
}
