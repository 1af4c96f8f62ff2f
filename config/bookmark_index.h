// The duplicate search over the bookmark file's text from before the run. The file is
// read in blocks into one block: each line's text, up to its first NUL byte, followed by
// its newline, or by a NUL where it has none (a NUL cut it, or it is the file's last). A
// name holds no NUL and a newline only as its last byte, so it is found in the block
// exactly where it lies within one line. A run searches the same text once per bookmark:
// filters, each built at the first search that needs it, prove most names absent without
// a look at the block, so the cost grows with the lines plus the bookmarks.
#pragma once

#include <cstddef>
#include <cstdio>

// Filter n-1 is a set of n-byte values: every byte, every pair, the triples (hashed while
// the file is shorter than 8 MB), and the 4-byte sequences at even places, hashed, with
// about two bits for each, so that it stays under half full however large the file.
const int kFilters = 4;

struct BookmarkIndex {
  BookmarkIndex() = default;
  ~BookmarkIndex();
  BookmarkIndex(const BookmarkIndex&) = delete;
  BookmarkIndex& operator=(const BookmarkIndex&) = delete;

  char* text = nullptr;  // the block; null when nothing was read
  size_t length = 0;
  unsigned char* filters[kFilters] = {};
  unsigned bits[kFilters] = {};
  unsigned tried = 0;  // bit n-1: filter n built, or found that its memory cannot be had
};

// Reads a text stream to its end into the index, whose earlier text goes. False when the
// memory ran out: the lines read until then are kept.
bool ReadBookmarkText(BookmarkIndex& index, FILE* stream);
void FreeBookmarkIndex(BookmarkIndex& index);
// Whether a line holds the text (a case-sensitive search within each line's text); an
// empty text is held by any line. Without a filter's memory the block is searched.
bool FindInBookmarkText(BookmarkIndex& index, const char* text);
// The filters built so far: bit n-1 for the set of n-byte values.
enum { kByteFilter = 1, kPairFilter = 2, kTripleFilter = 4, kGramFilter = 8 };
unsigned BookmarkFiltersBuilt(const BookmarkIndex& index);
