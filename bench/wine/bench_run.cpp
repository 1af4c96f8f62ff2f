// krnh-bench-run: the configuration run as a browser makes it, through the real module:
// NPKRNH.DLL loaded, an instance made, the sign-up file delivered as a file, and only
// NPP_StreamAsFile timed with QueryPerformanceCounter. Prints "run <lines> <bookmarks>
// <kind>" and the milliseconds of each repeat. Then one more run, untimed, with the
// module's imports counted (tests/support/iat_faults_win32.h): its heap peak, printed as
// "heap <lines> <bookmarks> <kind> <peak> <bookmark file bytes> <longest sign-up line>",
// and its registry and INI calls, written to the calls file for the floor to replay.
//
//   krnh-bench-run <module.dll> <lines> <bookmarks> <kind> <repeats> <calls file> [stream URL]
#include <memory>

#include "bench/wine/wine_bench.h"
#include "harness/machine.h"
#include "harness/phonebook.h"
#include "harness/test_browser.h"
#include "tests/support/iat_faults_win32.h"

namespace {

namespace faults = krnhtest::importfaults;

// The calls the floor makes again: those of the registry and of profile files.
bool Replayed(const char* name) {
  static const char* const kNames[] = {"RegOpenKeyA",
                                       "RegOpenKeyExA",
                                       "RegCreateKeyA",
                                       "RegQueryValueExA",
                                       "RegSetValueExA",
                                       "GetPrivateProfileStringA",
                                       "WritePrivateProfileStringA",
                                       "GetWindowsDirectoryA"};
  for (const char* n : kNames)
    if (strcmp(n, name) == 0) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const char usage[] = "krnh-bench-run <module.dll> <lines> <bookmarks> <kind> <repeats> <calls file> [stream URL]";
  krnhbench::Args args;
  if (argc < 7 || !krnhbench::ParseArgs(argc, argv, 2, usage, &args)) return 2;
  const char* callsFile = argv[6];
  // By default the file comes from the provider's own sign-up server, as a real sign-up does.
  const std::string url = argc > 7 ? argv[7] : krnhtest::SignupUrl("signup.acf");
  const krnhbench::Cell& cell = args.cell;
  const std::string bookmarkText = krnhbench::BookmarkFile(cell.lines);
  const std::string signupText = krnhbench::SignupFile(cell);

  // A message box would wait for a user who is not there.
  krnhtest::AnswerMessageBoxes(
      [](const krnhtest::BoxRecord& box) { fprintf(stderr, "message box: %s\n", box.text.c_str()); });
  krnhtest::TestBrowser browser;
  std::string error;
  if (!browser.LoadModule(argv[1], &error) || browser.Start() != NPERR_NO_ERROR) {
    fprintf(stderr, "krnh-bench-run: cannot start the module: %s\n", error.c_str());
    return 1;
  }
  NPP_t npp = {};
  if (browser.NewInstance(&npp) != NPERR_NO_ERROR) {
    fprintf(stderr, "krnh-bench-run: NPP_New failed\n");
    return 1;
  }

  // One run; its milliseconds, or a negative number when it did not take place.
  auto runOnce = [&]() -> double {
    // A fresh phone book and machine each time, so every repeat makes the same steps.
    std::unique_ptr<krnhtest::PhoneBook> book(new krnhtest::PhoneBook());
    if (!krnhbench::PrepareCell(cell, bookmarkText, signupText)) {
      fprintf(stderr, "krnh-bench-run: cannot prepare the machine\n");
      return -1;
    }
    NPStream stream = {};
    stream.url = url.c_str();
    stream.end = (uint32)signupText.size();
    uint16 type = NP_NORMAL;
    if (browser.pluginFuncs().newstream(&npp, (NPMIMEType)ProviderMimeType, &stream, 0, &type) != NPERR_NO_ERROR ||
        type != NP_ASFILE) {
      fprintf(stderr, "krnh-bench-run: the module did not ask for the file\n");
      return -1;
    }
    LARGE_INTEGER from, to;
    QueryPerformanceCounter(&from);
    browser.pluginFuncs().asfile(&npp, &stream, krnhbench::kSignupPath);
    QueryPerformanceCounter(&to);
    browser.pluginFuncs().destroystream(&npp, &stream, NPRES_DONE);
    // A run that did not take place would time nothing.
    if (GetFileAttributesA(krnhbench::kSignupPath) != INVALID_FILE_ATTRIBUTES) {
      fprintf(stderr, "krnh-bench-run: the module left the sign-up file; was %s refused?\n", url.c_str());
      return -1;
    }
    return krnhbench::Milliseconds(from, to);
  };

  krnhbench::PrintCell("run", cell);
  for (int i = 0; i < args.repeats; ++i) {
    const double ms = runOnce();
    if (ms < 0) return 1;
    printf(" %.3f", ms);
    fflush(stdout);
  }
  printf("\n");

  // Counted only now: the wrappers' own cost stays out of the times.
  if (!faults::Attach(browser.module(), &error)) {
    fprintf(stderr, "krnh-bench-run: cannot count the module's calls: %s\n", error.c_str());
    return 1;
  }
  faults::LogOnly(Replayed);
  faults::Arm(0);
  if (runOnce() < 0) return 1;
  FILE* calls = fopen(callsFile, "w");
  if (!calls) {
    fprintf(stderr, "krnh-bench-run: cannot write %s\n", callsFile);
    return 1;
  }
  for (const faults::Call& call : faults::Log())
    if (Replayed(call.name)) fprintf(calls, "%s\t%s\n", call.name, call.subject.c_str());
  fclose(calls);
  krnhbench::PrintCell("heap", cell);
  printf(" %lld %zu %zu\n", faults::HeapPeak(), bookmarkText.size(), krnhbench::LongestLine(signupText));

  browser.DestroyInstance(&npp);
  krnhtest::AnswerMessageBoxes(nullptr);
  return 0;
}
