#include "platform/files.h"

#include <cstdlib>
#include <cstring>

#include "platform/framework/string.h"
#include "platform/win32.h"

namespace {

const size_t kFirstBuffer = 4096;
// The runtime's text-mode reads are quickest in pieces of about this size.
const size_t kTextReadStep = 4096;
const size_t kMaxBuffer = (size_t)1 << 30;
const size_t kNone = (size_t)-1;

}  // namespace

LineReader::~LineReader() { free(buffer); }

size_t StreamSize(FILE* stream) {
  long size = -1;
  const long at = ftell(stream);
  if (at >= 0 && fseek(stream, 0, SEEK_END) == 0) size = ftell(stream);
  if (at >= 0) fseek(stream, at, SEEK_SET);
  return size > at && at >= 0 ? (size_t)(size - at) : 0;
}

bool ReadNextLine(LineReader& r, LineText& line) {
  // The line starts at `start`; `scan` bytes of it are looked at, `cut` is where a NUL ended its text.
  if (!r.stream) return false;
  if (!r.buffer) r.size = StreamSize(r.stream);
  size_t start = r.next, scan = 0, cut = kNone;
  bool lost = false;
  for (;;) {
    if (start + scan < r.used) {
      // The bytes read are followed by a NUL: the scan stops at the newline or at a NUL.
      const char* from = r.buffer + start + scan;
      while (*from && *from != '\n') ++from;
      scan = (size_t)(from - (r.buffer + start));
      if (r.buffer[start + scan] == '\n') {
        ++scan;
        break;
      }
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
        if (r.previous) {
          MoveDown(r.buffer, r.buffer + r.previous, r.used - r.previous);
          start -= r.previous;
          r.used -= r.previous;
          r.previous = 0;
        }
        // The file's size bounds every line: past the first buffer it grows once to that.
        size_t grown = r.capacity ? r.capacity + r.capacity / 2 : kFirstBuffer;
        if (r.capacity && grown < r.size + 1) grown = r.size + 1;
        char* buffer =
            r.used < r.capacity || grown > kMaxBuffer ? nullptr : static_cast<char*>(realloc(r.buffer, grown + 1));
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
    if (want > kTextReadStep) want = kTextReadStep;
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
  line.repeat = !lost && kept == r.previousLength && SameBytes(r.buffer + r.previous, line.text, kept);
  r.previous = start;
  r.previousLength = kept;
  r.next = start + scan;
  return true;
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
