// Cost of a configuration run on a simulated machine, against the I/O floor of the same run:
// the same reads and the same one-open-per-line appends and shortcut writes, with no other work.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "bench/bench_files.h"
#include "config/run.h"
#include "platform/files.h"
#include "platform/framework/string.h"
#include "harness/sample_machine.h"
#include "winsim/winsim.h"

namespace {

const char* kSignup = "C:\\WINDOWS\\TEMP\\signup.acf";

struct Machine {
  Machine(int bookmarkLines, int bookmarks)
      : bookmarkText(krnhbench::BookmarkFile(bookmarkLines)), signupText(krnhbench::SignupFile(bookmarks)) {
    winsim::Reset("/tmp/krnh-bench-" + std::to_string(getpid()));
    krnh::PrepareSampleMachine();
    CreateDirectoryA("C:\\WINDOWS\\TEMP", nullptr);
  }
  void Restore() {
    krnhbench::WriteText(krnh::Sample().bookmarkFile.c_str(), bookmarkText);
    krnhbench::WriteText(kSignup, signupText);
  }
  std::string bookmarkText, signupText;
};

void RunOnce(benchmark::State& state, int bookmarkLines, int bookmarks) {
  Machine m(bookmarkLines, bookmarks);
  NPP_t npp = {};
  for (auto _ : state) {
    state.PauseTiming();
    m.Restore();
    state.ResumeTiming();
    ApplyAutoConfigFile(&npp, kSignup);
  }
}

// The floor: read both files line by line, append each bookmark line with its own open and
// close, write each shortcut, delete the sign-up file.
void FloorOnce(benchmark::State& state, int bookmarkLines, int bookmarks) {
  Machine m(bookmarkLines, bookmarks);
  const std::string& bm = krnh::Sample().bookmarkFile;
  MakeDirectory((krnh::Sample().favorites + "\\Kestrune").c_str());
  for (auto _ : state) {
    state.PauseTiming();
    m.Restore();
    state.ResumeTiming();
    int n = krnhbench::FloorRun(bm.c_str(), kSignup, krnh::Sample().favorites.c_str());
    benchmark::DoNotOptimize(n);
  }
}

void BM_Run_20kLines_1kBookmarks(benchmark::State& state) { RunOnce(state, 20000, 1000); }
void BM_Floor_20kLines_1kBookmarks(benchmark::State& state) { FloorOnce(state, 20000, 1000); }
void BM_Run_Growth(benchmark::State& state) { RunOnce(state, (int)state.range(0), 100); }

}  // namespace

BENCHMARK(BM_Run_20kLines_1kBookmarks)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Floor_20kLines_1kBookmarks)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Run_Growth)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
