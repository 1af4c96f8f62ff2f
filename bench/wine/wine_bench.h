// What the two Wine programs share: the cell's machine, made afresh before every timed
// repeat outside the timing, and the clock.
#pragma once

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_files.h"
#include "harness/sample_machine.h"

namespace krnhbench {

const char kSignupPath[] = "C:\\krnh-bench\\signup.acf";

struct Cell {
  int lines = 0;
  int bookmarks = 0;
  int repeats = 0;
};

// "<lines> <bookmarks> <repeats>" from argv[first]; false (with the usage printed) otherwise.
inline bool ParseCell(int argc, char** argv, int first, const char* usage, Cell* cell) {
  if (argc < first + 3 || (cell->lines = atoi(argv[first])) < 0 || (cell->bookmarks = atoi(argv[first + 1])) < 0 ||
      (cell->repeats = atoi(argv[first + 2])) < 1) {
    fprintf(stderr, "usage: %s\n", usage);
    return false;
  }
  return true;
}

// The sample subscriber machine with the cell's bookmark file and sign-up file.
inline bool PrepareCell(const std::string& bookmarkText, const std::string& signupText) {
  const krnh::SampleMachine& s = krnh::Sample();
  CreateDirectoryA("C:\\krnh-bench", nullptr);
  CreateDirectoryA((s.favorites + "\\Kestrune").c_str(), nullptr);
  return krnh::PrepareSampleMachine() && WriteText(s.bookmarkFile.c_str(), bookmarkText) &&
         WriteText(kSignupPath, signupText);
}

inline double Milliseconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return 1000.0 * (double)(to.QuadPart - from.QuadPart) / (double)frequency.QuadPart;
}

}  // namespace krnhbench
