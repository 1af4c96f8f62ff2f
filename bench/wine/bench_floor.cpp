// krnh-bench-floor: the I/O floor of the run that krnh-bench-run times, under the same
// runtime: the same reads of both files, the same one-open-per-line appends and shortcut
// writes, the sign-up file deleted, with no other work. Prints "floor <lines> <bookmarks>"
// and the milliseconds of each repeat.
//
//   krnh-bench-floor <lines> <bookmarks> <repeats>
#include "bench/wine/wine_bench.h"

int main(int argc, char** argv) {
  krnhbench::Cell cell;
  if (!krnhbench::ParseCell(argc, argv, 1, "krnh-bench-floor <lines> <bookmarks> <repeats>", &cell)) return 2;
  const std::string bookmarkText = krnhbench::BookmarkFile(cell.lines);
  const std::string signupText = krnhbench::SignupFile(cell.bookmarks);
  const krnh::SampleMachine& s = krnh::Sample();

  printf("floor %d %d", cell.lines, cell.bookmarks);
  for (int i = 0; i < cell.repeats; ++i) {
    if (!krnhbench::PrepareCell(bookmarkText, signupText)) {
      fprintf(stderr, "krnh-bench-floor: cannot prepare the machine\n");
      return 1;
    }
    LARGE_INTEGER from, to;
    QueryPerformanceCounter(&from);
    const int written = krnhbench::FloorRun(s.bookmarkFile.c_str(), krnhbench::kSignupPath, s.favorites.c_str());
    QueryPerformanceCounter(&to);
    if (written != cell.bookmarks) {
      fprintf(stderr, "krnh-bench-floor: %d bookmarks written, not %d\n", written, cell.bookmarks);
      return 1;
    }
    printf(" %.3f", krnhbench::Milliseconds(from, to));
    fflush(stdout);
  }
  printf("\n");
  return 0;
}
