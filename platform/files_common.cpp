#include "platform/files.h"

#include "platform/framework/string.h"

bool ReadLine(FILE* stream, CString& line) {
  line.Empty();
  if (!stream) return false;
  char chunk[256];
  int used = 0;
  bool any = false;
  bool cut = false;  // a NUL byte was met: the text ends there, the line end still counts
  int c;
  while ((c = getc(stream)) != EOF) {
    any = true;
    if (c == '\0') cut = true;
    if (!cut || c == '\n') {
      chunk[used++] = (char)c;
      if (used == (int)sizeof chunk) {
        line += CString(chunk, used);
        used = 0;
      }
    }
    if (c == '\n') break;
  }
  if (used) line += CString(chunk, used);
  return any;
}
