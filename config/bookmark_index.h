// The duplicate search over the bookmark file's lines from before the run, and an index
// that gives the same answers fast. A run searches the same lines once per bookmark;
// with a large bookmark file the plain search was what kept the browser waiting.
#pragma once

#include <cstddef>

#include "platform/framework/string.h"

// Whether any of the lines holds the text: each line as the C string it is, searched
// with strstr. An empty text is held by every line, so by any line at all.
bool FindInLines(const CStringArray& lines, const char* text);

// The lines joined in one block, each followed by a newline unless it already ends in
// one, and a bitmap of the hashes of every 4-byte sequence in the block. A name without a
// newline that occurs in the block lies inside one line, so the block answers as the
// lines do; a sequence of the name whose bit is clear proves the name absent.
struct BookmarkIndex {
  BookmarkIndex() = default;
  ~BookmarkIndex();
  BookmarkIndex(const BookmarkIndex&) = delete;
  BookmarkIndex& operator=(const BookmarkIndex&) = delete;

  char* text = nullptr;
  size_t length = 0;
  int lines = 0;
  unsigned char* bitmap = nullptr;
  int bitmapBits = 0;  // log2 of the number of bits
  bool tried = false;  // built, or found that it could not be, since the last reset
};

// Builds the index over the lines; false, with the index left empty, when its memory
// cannot be had.
bool BuildBookmarkIndex(BookmarkIndex& index, const CStringArray& lines);
// Frees the index and lets the next search build it again.
void FreeBookmarkIndex(BookmarkIndex& index);
bool BookmarkIndexBuilt(const BookmarkIndex& index);

// FindInLines' answer. The index is built over the lines at the first search after a
// reset; without it (no memory), and for a text holding a newline, the lines are searched
// one by one. The lines must not change while the index is built over them.
bool FindInIndexedLines(BookmarkIndex& index, const CStringArray& lines, const char* text);
