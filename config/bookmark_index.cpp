#include "config/bookmark_index.h"

#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "platform/framework/string.h"

namespace {

// The runtime's text-mode reads are quickest in pieces of about this size.
const size_t kReadStep = 4096;
// Larger files than this are read only as far as this.
const size_t kMaxText = (size_t)1 << 30;
// After the bytes read: the mark of the last line, the NUL after them, and the rest of a
// 4-byte load at the block's end.
const size_t kSlack = 4;
const unsigned kMinBits = 4096;

bool Has(const unsigned char* bits, unsigned i) { return bits[i >> 3] >> (i & 7) & 1; }

// The first n bytes as a little-endian number.
unsigned Bytes(const unsigned char* p, int n) {
  unsigned v = 0;
  while (n--) v = v << 8 | p[n];
  return v;
}

// Where a set of `bits` places keeps a value: the value itself where every value has its
// place, else its hash scaled to the places.
inline __attribute__((always_inline)) unsigned PlaceIn(unsigned bits, unsigned v, bool exact) {
  return exact ? v : (unsigned)((unsigned long long)(v * 2654435761u) * bits >> 32);
}
unsigned Place(const BookmarkIndex& index, int n, unsigned v) {
  const unsigned bits = index.bits[n - 1];
  return PlaceIn(bits, v, n < 4 && bits == 1u << 8 * n);
}

// Horspool's search: the window moves by how far the byte under its last position is
// from the end of the text searched for.
bool SkipSearch(const char* block, size_t length, const char* text, size_t n) {
  unsigned shift[256];
  for (int c = 0; c < 256; ++c) shift[c] = (unsigned)n;
  for (size_t i = 0; i + 1 < n; ++i) shift[(unsigned char)text[i]] = (unsigned)(n - 1 - i);
  const unsigned char last = (unsigned char)text[n - 1];
  for (size_t at = 0; at + n <= length; at += shift[(unsigned char)block[at + n - 1]]) {
    if ((unsigned char)block[at + n - 1] == last && SameBytes(block + at, text, n - 1)) return true;
  }
  return false;
}

// Sets the place of each value the block holds from p on, every kStep bytes. Each value in
// one load (the block has room after its end); few live values, so the loop keeps them
// in registers.
template <int kStep>
void Insert(unsigned char* set, const unsigned char* p, const unsigned char* end, unsigned mask, unsigned bits,
            bool exact) {
  static const unsigned char kBit[8] = {1, 2, 4, 8, 16, 32, 64, 128};
  for (; p < end; p += kStep) {
    unsigned v;
    memcpy(&v, p, 4);
    const unsigned at = PlaceIn(bits, v & mask, exact);
    set[at >> 3] |= kBit[at & 7];
  }
}

// Filter n over the block, built at its first use; null when its memory cannot be had.
const unsigned char* Filter(BookmarkIndex& index, int n) {
  const unsigned flag = 1u << (n - 1);
  if (!(index.tried & flag)) {
    index.tried |= flag;
    const size_t length = index.length;
    unsigned bits = n < 3 ? 1u << 8 * n : 2 * (unsigned)length + kMinBits;
    if (n == 3 && length >= 1u << 23) bits = 1u << 24;
    if (n == 4) bits = (unsigned)length + kMinBits;
    index.bits[n - 1] = bits;
    unsigned char* set = static_cast<unsigned char*>(realloc(nullptr, bits / 32 * 4 + 4));
    // Cleared a word at a time through volatile stores: a plain loop would become a call
    // to memset, an import of its own.
    for (unsigned w = 0; set && w <= bits / 32; ++w) static_cast<volatile unsigned*>(static_cast<void*>(set))[w] = 0;
    index.filters[n - 1] = set;
    const unsigned char* t = reinterpret_cast<const unsigned char*>(index.text);
    if (set && length >= (size_t)n) {
      const unsigned char* end = t + length - n + 1;
      if (n == 4) Insert<2>(set, t, end, ~0u, bits, false);
      else Insert<1>(set, t, end, (1u << 8 * n) - 1, bits, bits == 1u << 8 * n);
    }
  }
  return index.filters[n - 1];
}

// Whether built filter k holds the k bytes at s.
__attribute__((noinline)) bool Holds(const BookmarkIndex& index, int k, const unsigned char* s) {
  return Has(index.filters[k - 1], Place(index, k, Bytes(s, k)));
}

// False when the filters prove the text absent from the block.
bool MaybeHeld(BookmarkIndex& index, const unsigned char* s, size_t n) {
  const int k = n < 4 ? (int)n : 4;
  if (!Filter(index, k)) return true;
  if (n < 4) return Holds(index, k, s);
  // In the block, the text's 4-byte sequences of one parity or the other stand at even
  // places, where every sequence is in the filter.
  for (size_t first = 0; first < (n > 4 ? 2u : 1u); ++first) {
    bool all = true;
    for (size_t j = first; all && j + 4 <= n; j += 2) all = Holds(index, 4, s + j);
    if (all) return true;
  }
  // A 4-byte text at an odd place: both its triples must be there.
  return n == 4 && (!Filter(index, 3) || (Holds(index, 3, s) && Holds(index, 3, s + 1)));
}

}  // namespace

BookmarkIndex::~BookmarkIndex() { FreeBookmarkIndex(*this); }

void FreeBookmarkIndex(BookmarkIndex& index) {
  free(index.text);
  index.text = nullptr;
  index.length = 0;
  for (int n = 0; n < kFilters; ++n) {
    free(index.filters[n]);
    index.filters[n] = nullptr;
  }
  index.tried = 0;
}

unsigned BookmarkFiltersBuilt(const BookmarkIndex& index) {
  unsigned built = 0;
  for (int n = 0; n < kFilters; ++n)
    if (index.filters[n]) built |= 1u << n;
  return built;
}

bool ReadBookmarkText(BookmarkIndex& index, FILE* stream) {
  FreeBookmarkIndex(index);
  if (!stream) return true;
  // The file's size bounds its text, which text mode only makes shorter.
  const size_t size = StreamSize(stream);
  size_t room = size ? (size < kMaxText ? size : kMaxText) : kReadStep;
  char* text = static_cast<char*>(realloc(nullptr, room + kSlack));
  if (!text) return false;
  bool ok = true;
  size_t used = 0, nul = kMaxText;  // nul: the first NUL byte read
  for (;;) {
    if (used == room) {
      // The file grew while it was read.
      const size_t grown = room + room / 2;
      char* more = grown <= kMaxText ? static_cast<char*>(realloc(text, grown + kSlack)) : nullptr;
      if (!more) {
        ok = grown > kMaxText;
        break;
      }
      text = more;
      room = grown;
    }
    const size_t want = room - used < kReadStep ? room - used : kReadStep;
    const size_t n = fread(text + used, 1, want, stream);
    if (!n) break;
    text[used + n] = '\0';
    // Looked for while the piece is at hand.
    if (nul == kMaxText && strlen(text + used) < n) nul = used + strlen(text + used);
    used += n;
  }
  // A NUL ends its line's text and stays as its end; the rest of the line goes.
  if (nul < used) {
    size_t in = nul, out = nul;
    while (in < used) {
      text[out++] = '\0';
      while (++in < used && text[in] != '\n') {
      }
      while (++in < used && text[in]) text[out++] = text[in];
    }
    used = out;
  }
  // The last line without its newline.
  if (used && text[used - 1] != '\n' && text[used - 1] != '\0') text[used++] = '\0';
  index.text = text;
  index.length = used;
  return ok;
}

bool FindInBookmarkText(BookmarkIndex& index, const char* text) {
  if (!text) return false;
  const size_t n = strlen(text);
  if (n == 0) return index.length > 0;
  // A line holds a newline only as its last byte.
  const char* newline = strchr(text, '\n');
  if ((newline && newline[1]) || n > index.length) return false;
  return MaybeHeld(index, reinterpret_cast<const unsigned char*>(text), n) &&
         SkipSearch(index.text, index.length, text, n);
}
