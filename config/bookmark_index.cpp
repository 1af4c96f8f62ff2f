#include "config/bookmark_index.h"

#include <cstdlib>
#include <cstring>

namespace {

const size_t kGram = 4;
// Bits in the bitmap: about eight per byte of the block, between 1 KB and 512 KB.
const int kMinBits = 13;
const int kMaxBits = 22;
// Larger files than this are searched line by line.
const size_t kMaxText = (size_t)1 << 30;

unsigned GramHash(const unsigned char* p, int bits) {
  unsigned v = (unsigned)p[0] | (unsigned)p[1] << 8 | (unsigned)p[2] << 16 | (unsigned)p[3] << 24;
  return (v * 2654435761u) >> (32 - bits);
}

bool MaybeHeld(const BookmarkIndex& index, const unsigned char* text, size_t length) {
  for (size_t i = 0; i + kGram <= length; ++i) {
    unsigned h = GramHash(text + i, index.bitmapBits);
    if (!(index.bitmap[h >> 3] & (1u << (h & 7)))) return false;
  }
  return true;
}

// The first n bytes alike; a loop of its own, so the module needs no memcmp import.
bool SameBytes(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// Horspool's search: the window moves by how far the byte under its last position is
// from the end of the text searched for.
bool SkipSearch(const char* block, size_t length, const char* text, size_t n) {
  if (n > length) return false;
  unsigned shift[256];
  for (int c = 0; c < 256; ++c) shift[c] = (unsigned)n;
  for (size_t i = 0; i + 1 < n; ++i) shift[(unsigned char)text[i]] = (unsigned)(n - 1 - i);
  const unsigned char last = (unsigned char)text[n - 1];
  for (size_t at = 0; at + n <= length; at += shift[(unsigned char)block[at + n - 1]]) {
    if ((unsigned char)block[at + n - 1] == last && SameBytes(block + at, text, n - 1)) return true;
  }
  return false;
}

}  // namespace

bool FindInLines(const CStringArray& lines, const char* text) {
  for (int i = 0; i < lines.GetSize(); ++i) {
    if (lines[i].Find(text) >= 0) return true;
  }
  return false;
}

BookmarkIndex::~BookmarkIndex() { FreeBookmarkIndex(*this); }

void FreeBookmarkIndex(BookmarkIndex& index) {
  free(index.text);
  free(index.bitmap);
  index.text = nullptr;
  index.bitmap = nullptr;
  index.length = 0;
  index.lines = 0;
  index.bitmapBits = 0;
  index.tried = false;
}

bool BookmarkIndexBuilt(const BookmarkIndex& index) { return index.text != nullptr; }

bool BuildBookmarkIndex(BookmarkIndex& index, const CStringArray& lines) {
  FreeBookmarkIndex(index);
  index.tried = true;
  // A line is searched as a C string: up to its first NUL, as strstr sees it.
  size_t total = 0;
  for (int i = 0; i < lines.GetSize(); ++i) {
    const size_t n = strlen(lines[i].c_str());
    total += n + (n == 0 || lines[i].c_str()[n - 1] != '\n');
    if (total > kMaxText) return false;
  }
  char* text = static_cast<char*>(malloc(total + 1));
  if (!text) return false;
  int bits = kMinBits;
  while (bits < kMaxBits && ((size_t)1 << (bits - 3)) < total) ++bits;
  unsigned char* bitmap = static_cast<unsigned char*>(calloc((size_t)1 << (bits - 3), 1));
  if (!bitmap) {
    free(text);
    return false;
  }

  size_t at = 0;
  for (int i = 0; i < lines.GetSize(); ++i) {
    const char* line = lines[i].c_str();
    const size_t n = strlen(line);
    memcpy(text + at, line, n);
    at += n;
    if (n == 0 || line[n - 1] != '\n') text[at++] = '\n';
  }
  text[at] = '\0';
  for (size_t i = 0; i + kGram <= at; ++i) {
    unsigned h = GramHash(reinterpret_cast<const unsigned char*>(text) + i, bits);
    bitmap[h >> 3] = (unsigned char)(bitmap[h >> 3] | (1u << (h & 7)));
  }

  index.text = text;
  index.length = at;
  index.lines = lines.GetSize();
  index.bitmap = bitmap;
  index.bitmapBits = bits;
  return true;
}

bool FindInIndexedLines(BookmarkIndex& index, const CStringArray& lines, const char* text) {
  if (!text) return false;
  if (!index.tried) BuildBookmarkIndex(index, lines);
  // A text with a newline could match across two joined lines.
  if (!BookmarkIndexBuilt(index) || strchr(text, '\n')) return FindInLines(lines, text);
  const size_t n = strlen(text);
  if (n == 0) return index.lines > 0;
  if (!MaybeHeld(index, reinterpret_cast<const unsigned char*>(text), n)) return false;
  return SkipSearch(index.text, index.length, text, n);
}
