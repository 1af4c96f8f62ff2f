// Cost of a configuration run on a simulated machine, against the I/O floor of the same run
// (bench_files.h): each file read once in blocks, one open for the appends, each shortcut
// written. winsim's registry and profile files live in memory: the floor leaves them out.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "bench/bench_files.h"
#include "config/run.h"
#include "harness/sample_machine.h"
#include "platform/files.h"
#include "platform/framework/string.h"
#include "winsim/winsim.h"

namespace {

const char* kSignup = "C:\\WINDOWS\\TEMP\\signup.acf";

// Both texts are built once and kept, so an iteration only writes them back; their generation is
// never timed.
struct Machine {
  explicit Machine(const krnhbench::Cell& cell)
      : bookmarkText(krnhbench::BookmarkFile(cell.lines)), signupText(krnhbench::SignupFile(cell)) {
    // The process id in the path gives benchmarks running side by side separate directories.
    winsim::Reset("/tmp/krnh-bench-" + std::to_string(getpid()));
    krnh::PrepareSampleMachine();
    CreateDirectoryA("C:\\WINDOWS\\TEMP", nullptr);
  }
  // Puts back only the two input files. Shortcuts written by one iteration stay, so the next one
  // opens them again over their old contents.
  void Restore() {
    krnhbench::WriteText(krnh::Sample().bookmarkFile.c_str(), bookmarkText);
    krnhbench::WriteText(kSignup, signupText);
  }
  std::string bookmarkText, signupText;
};

krnhbench::Cell MakeCell(int lines, int bookmarks, krnhbench::Kind kind = krnhbench::kPlain) {
  krnhbench::Cell cell;
  cell.lines = lines;
  cell.bookmarks = bookmarks;
  cell.kind = kind;
  return cell;
}

// The restore is needed before each pass: a run appends its bookmarks to the bookmark file, and on
// a second pass those names would be found as duplicates and not appended.
void RunOnce(benchmark::State& state, const krnhbench::Cell& cell) {
  Machine m(cell);
  NPP_t npp = {};
  for (auto _ : state) {
    state.PauseTiming();
    m.Restore();
    state.ResumeTiming();
    ApplyAutoConfigFile(&npp, kSignup);
  }
}

// Here too each pass needs the restore: FloorFiles deletes the sign-up file and would return -1 at
// once on the next.
void FloorOnce(benchmark::State& state, const krnhbench::Cell& cell) {
  Machine m(cell);
  const std::string& bm = krnh::Sample().bookmarkFile;
  for (auto _ : state) {
    state.PauseTiming();
    m.Restore();
    state.ResumeTiming();
    int n = krnhbench::FloorFiles(cell, bm.c_str(), kSignup, krnh::Sample().favorites);
    benchmark::DoNotOptimize(n);
  }
}

void BM_Run_20kLines_1kBookmarks(benchmark::State& state) { RunOnce(state, MakeCell(20000, 1000)); }
void BM_Floor_20kLines_1kBookmarks(benchmark::State& state) { FloorOnce(state, MakeCell(20000, 1000)); }
void BM_Run_Growth(benchmark::State& state) { RunOnce(state, MakeCell((int)state.range(0), 100)); }
// Names of 1 to 3 letters use the byte, pair and triple filters, where the plain names use only
// the 4-byte one. Bookmark 5, for example, is "JGG".
void BM_Run_ShortNames_Growth(benchmark::State& state) {
  RunOnce(state, MakeCell((int)state.range(0), 100, krnhbench::kShort));
}

}  // namespace

// The run and its floor share one cell and a fixed iteration count, so their times compare
// directly.
BENCHMARK(BM_Run_20kLines_1kBookmarks)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Floor_20kLines_1kBookmarks)->Unit(benchmark::kMillisecond)->Iterations(5);
// Bookmarks stay at 100 while the lines grow tenfold, which shows the cost of the file's length
// alone.
BENCHMARK(BM_Run_Growth)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Run_ShortNames_Growth)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
