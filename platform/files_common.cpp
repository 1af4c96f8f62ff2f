#include "platform/files.h"

#include <cstdlib>
#include <cstring>

#include "platform/framework/string.h"
#include "platform/win32.h"

namespace {

const size_t kFirstBuffer = 4096;
// The runtime's text-mode reads are quickest in pieces of about this size.
const size_t kReadStep = 4096;
const size_t kMaxBuffer = (size_t)1 << 30;
const size_t kNone = (size_t)-1;

// Byte by byte, so the module needs no memmove or memcmp import.
void MoveDown(char* to, const char* from, size_t n) {
  for (size_t i = 0; i < n; ++i) to[i] = from[i];
}
bool SameText(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

}  // namespace

LineReader::~LineReader() { free(buffer); }

bool ReadNextLine(LineReader& r, LineText& line) {
  // The line starts at `start`; `scan` bytes of it are looked at, `cut` is where a NUL ended its text.
  if (!r.stream) return false;
  size_t start = r.next, scan = 0, cut = kNone;
  bool lost = false;
  for (;;) {
    if (start + scan < r.used) {
      // The bytes read are followed by a NUL: strchr stops at the newline or at a NUL.
      const char* from = r.buffer + start + scan;
      if (const char* newline = strchr(from, '\n')) {
        scan += (size_t)(newline - from) + 1;
        break;
      }
      scan += strlen(from);
      if (start + scan < r.used) {
        if (cut == kNone) cut = scan;
        ++scan;
        continue;
      }
    }
    if (r.end) {
      if (!scan && !lost) return false;
      break;
    }
    if (r.used == r.capacity) {
      if (lost) {
        r.used = start = scan = 0;  // what was read of it goes
      } else {
        // What lies before the line handed on last goes; the buffer grows by half.
        MoveDown(r.buffer, r.buffer + r.previous, r.used - r.previous);
        start -= r.previous;
        r.used -= r.previous;
        r.previous = 0;
        const size_t grown = r.capacity ? r.capacity + r.capacity / 2 : kFirstBuffer;
        char* buffer = r.used < r.capacity || grown > kMaxBuffer ? nullptr : static_cast<char*>(realloc(r.buffer, grown + 1));
        if (buffer) {
          r.buffer = buffer;
          r.capacity = grown;
        } else if (r.used == r.capacity) {
          // Too long for the memory: its bytes, and the line before it, go; it is read on.
          lost = true;
          r.used = start = scan = r.previousLength = 0;
        }
      }
      // Without a buffer at all nothing more can be read.
      if (!r.capacity) return false;
    }
    size_t want = r.capacity - r.used;
    if (want > kReadStep) want = kReadStep;
    const size_t n = fread(r.buffer + r.used, 1, want, r.stream);
    r.end = n == 0;
    r.used += n;
    r.buffer[r.used] = '\0';
  }
  const size_t kept = lost ? 0 : cut != kNone ? cut : scan;
  line.text = r.buffer + start;
  line.length = (int)kept;
  line.whole = !lost && cut == kNone && r.buffer[start + scan - 1] == '\n';
  // Before the first line the previous one is empty.
  line.repeat = !lost && kept == r.previousLength && SameText(r.buffer + r.previous, line.text, kept);
  r.previous = start;
  r.previousLength = kept;
  r.next = start + scan;
  return true;
}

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
