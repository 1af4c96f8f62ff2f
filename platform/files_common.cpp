#include "platform/files.h"

#include "platform/framework/string.h"

bool ReadLine(FILE* stream, CString& line) {
  line.Empty();
  if (!stream) return false;
  char chunk[256];
  int used = 0;
  bool any = false;
  bool cut = false;   // a NUL byte was met: the text ends there, the line end still counts
  bool lost = false;  // the line could not grow: the rest of it is read but not kept
  int c;
  while ((c = getc(stream)) != EOF) {
    any = true;
    if (c == '\0') cut = true;
    if ((!cut || c == '\n') && !lost) {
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
