// The module's few file operations, by Windows path. On Windows they are the runtime's;
// on the host the path is mapped into the simulated machine's drive folders and the
// stream translates line ends as Windows text mode does.
#pragma once

#include <cstdio>

class CString;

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

// Reads one whole line, its newline included, whatever its length; false when nothing
// was read (end of file or a read error). A NUL byte ends the text there: the rest of the
// line is read but not kept, its newline neither, so the line comes back unfinished.
// A line the memory cannot hold is read to its end but comes back without its newline.
bool ReadLine(FILE* stream, CString& line);
