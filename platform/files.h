// The module's few file operations, by Windows path. On Windows they are the runtime's;
// on the host the path is mapped into the simulated machine's drive folders and the
// stream translates line ends as Windows text mode does.
#pragma once

#include <cstdio>

// Opens a stdio stream in a stdio mode ("r", "a+", "w"); "r" opens shared. Null on failure.
FILE* OpenStream(const char* path, const char* mode);
// The same stream on a file of the machine the program itself runs on, by its own path:
// for the provider's tools, which read a file as the module would. On Windows that is
// OpenStream; on the host no simulated machine is involved.
FILE* OpenLocalStream(const char* path, const char* mode);
// Opens a file for reading in binary so that while it stays open no other program can
// write, delete or rename it (Windows' share mode "read"): what is read from it twice is
// the same. Null on failure, also when another program has the file open for writing.
FILE* OpenHeldStream(const char* path);
// A stream OpenHeldStream opened, back at its start and read as text ("r") from here on.
bool RewindAsText(FILE* stream);
// Creates one directory; 0 on success.
int MakeDirectory(const char* path);
// Removes a file; 0 on success.
int RemoveFile(const char* path);
// Removes a file that may hold a secret, read-only or not (the attribute is cleared
// first). One that still cannot be removed is emptied instead and keeps its attributes;
// a path where no file is stays as it is.
void RemoveOrEmptyFile(const char* path);

// Reads a text stream line by line, in blocks, into one buffer of its own that grows to
// hold the longest line; each line is handed on where it lies in that buffer. A line's
// text ends at its first NUL byte: the rest of it is read but not kept, its newline
// neither, so the line comes back unfinished. A line the memory cannot hold is read to
// its end and comes back unfinished, with no text.
struct LineReader {
  explicit LineReader(FILE* stream) : stream(stream) {}
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  FILE* stream;
  char* buffer = nullptr;
  size_t capacity = 0;  // bytes the buffer holds, less the NUL kept after the last one
  size_t used = 0;
  size_t next = 0;      // where the next line starts
  size_t previous = 0;  // the line handed on last: kept until the next is whole
  size_t previousLength = 0;
  size_t size = 0;  // the bytes the stream held at the first read, 0 when unknown
  bool end = false;
};
struct LineText {
  char* text;   // in the reader's buffer, valid until the next read; may be written to
  int length;   // the text kept, its newline included when whole
  bool whole;   // the text ends with the line's newline
  bool repeat;  // the same text as the line read just before it
};
// The next line; false when nothing was left to read (end of file or a read error).
bool ReadNextLine(LineReader& reader, LineText& line);
// The bytes from a stream's place to its end (as stored: text mode reads no more), 0
// when they cannot be told; the place stays.
size_t StreamSize(FILE* stream);
