// What the two Wine programs share: the cell from the command line, the cell's machine,
// made afresh before every timed repeat outside the timing, and the clock.
#pragma once

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_files.h"
#include "harness/sample_machine.h"

namespace krnhbench {

const char kSignupPath[] = "C:\\krnh-bench\\signup.acf";

struct Args {
  Cell cell;
  int repeats = 0;
};

// "<lines> <bookmarks> <kind> <repeats>" from argv[first]; false (with the usage printed) otherwise.
inline bool ParseArgs(int argc, char** argv, int first, const char* usage, Args* args) {
  if (argc < first + 4 || (args->cell.lines = atoi(argv[first])) < 0 ||
      (args->cell.bookmarks = atoi(argv[first + 1])) < 0 || !ParseKind(argv[first + 2], &args->cell.kind) ||
      (args->repeats = atoi(argv[first + 3])) < 1) {
    fprintf(stderr, "usage: %s\n  kinds: plain short fresh long\n", usage);
    return false;
  }
  return true;
}

inline void PrintCell(const char* what, const Cell& cell) {
  printf("%s %d %d %s", what, cell.lines, cell.bookmarks, kKindNames[cell.kind]);
}

// A first sign-up finds the folder empty; any other finds the shortcuts of an earlier one.
inline bool PrepareShortcuts(const Cell& cell, const std::string& favorites) {
  const std::string folder = favorites + "\\" + kFolder;
  CreateDirectoryA(folder.c_str(), nullptr);
  if (cell.kind == kFresh) {
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((folder + "\\*.url").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return true;
    bool ok = true;
    do ok = DeleteFileA((folder + "\\" + found.cFileName).c_str()) && ok;
    while (FindNextFileA(h, &found));
    FindClose(h);
    return ok;
  }
  for (int i = 0; i < cell.bookmarks; ++i) {
    const std::string path = ShortcutPath(favorites, cell, i);
    if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) continue;
    if (!WriteText(path.c_str(), "[InternetShortcut]\nURL=" + BookmarkUrl(i) + "\n")) return false;
  }
  return true;
}

// The sample subscriber machine with the cell's bookmark file, shortcuts and sign-up file.
inline bool PrepareCell(const Cell& cell, const std::string& bookmarkText, const std::string& signupText) {
  const krnh::SampleMachine& s = krnh::Sample();
  CreateDirectoryA("C:\\krnh-bench", nullptr);
  return krnh::PrepareSampleMachine() && PrepareShortcuts(cell, s.favorites) &&
         WriteText(s.bookmarkFile.c_str(), bookmarkText) && WriteText(kSignupPath, signupText);
}

inline double Milliseconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return 1000.0 * (double)(to.QuadPart - from.QuadPart) / (double)frequency.QuadPart;
}

}  // namespace krnhbench
