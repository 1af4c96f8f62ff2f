// Cost of a configuration run on a simulated machine, against the I/O floor of the same run:
// the same reads and the same one-open-per-line appends and shortcut writes, with no other work.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "config/run.h"
#include "report/sample_machine.h"
#include "platform/files.h"
#include "platform/framework/string.h"
#include "winsim/winsim.h"

namespace {

const char* kSignup = "C:\\WINDOWS\\TEMP\\signup.acf";

std::string BookmarkFile(int lines) {
  std::string text = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<TITLE>Bookmarks</TITLE>\n<DL><p>\n";
  for (int i = 0; i < lines; ++i)
    text += "    <DT><A HREF=\"http://www.example.com/site/" + std::to_string(i) + "/\">Example site " +
            std::to_string(i) + "</A>\n";
  text += "</DL><p>\n";
  return text;
}

std::string SignupFile(int bookmarks) {
  std::string text =
      "MODE=Configuration\nLOGIN=jdoe\nPASSWORD=s3cret\nPRIMARY=10.0.0.1\nSECONDARY=10.0.0.2\n"
      "HOME=http://www.kestrune.net/\nDOMAIN=kestrune.net\nSMTP=mail.kestrune.net\n"
      "POP3=pop.kestrune.net\nNNTP=news.kestrune.net\nFOLDER=Kestrune\n";
  for (int i = 0; i < bookmarks; ++i)
    text += "BOOK=http://www.kestrune.net/page/" + std::to_string(i) + ", Kestrune page " + std::to_string(i) + "\n";
  text += "BOOKEND=\n";
  return text;
}

void WriteText(const char* path, const std::string& text) {
  FILE* f = OpenStream(path, "w");
  if (f) {
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
  }
}

struct Machine {
  Machine(int bookmarkLines, int bookmarks)
      : bookmarkText(BookmarkFile(bookmarkLines)), signupText(SignupFile(bookmarks)) {
    winsim::Reset("/tmp/krnh-bench-" + std::to_string(getpid()));
    krnh::PrepareSampleMachine();
    CreateDirectoryA("C:\\WINDOWS\\TEMP", nullptr);
  }
  void Restore() {
    WriteText(krnh::Sample().bookmarkFile.c_str(), bookmarkText);
    WriteText(kSignup, signupText);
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
    CString line;
    FILE* f = OpenStream(bm.c_str(), "r");
    CStringArray lines;
    while (ReadLine(f, line)) lines.Add(line);
    fclose(f);
    f = OpenStream(kSignup, "r");
    int n = 0;
    while (ReadLine(f, line)) {
      if (line.Find("BOOK=") < 0) continue;
      char path[260];
      snprintf(path, sizeof path, "%s\\Kestrune\\Kestrune page %d.url", krnh::Sample().favorites.c_str(), n);
      FILE* s = OpenStream(path, "w");
      if (s) {
        fprintf(s, "[InternetShortcut]\nURL=%s\n", "http://www.kestrune.net/page/");
        fclose(s);
      }
      FILE* a = OpenStream(bm.c_str(), "a+");
      if (a) {
        fprintf(a, "    <DT><A HREF=\"%s\">%s</A>\n", "http://www.kestrune.net/page/", "Kestrune page");
        fclose(a);
      }
      ++n;
    }
    fclose(f);
    RemoveFile(kSignup);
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
