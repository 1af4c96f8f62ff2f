// krnh-bench-run: the configuration run as a browser makes it, through the real module:
// NPKRNH.DLL loaded, an instance made, the sign-up file delivered as a file, and only
// NPP_StreamAsFile timed with QueryPerformanceCounter. Prints "run <lines> <bookmarks>"
// and the milliseconds of each repeat.
//
//   krnh-bench-run <module.dll> <lines> <bookmarks> <repeats> [stream URL]
#include <memory>

#include "harness/machine.h"
#include "harness/phonebook.h"
#include "harness/test_browser.h"
#include "bench/wine/wine_bench.h"

int main(int argc, char** argv) {
  const char usage[] = "krnh-bench-run <module.dll> <lines> <bookmarks> <repeats> [stream URL]";
  krnhbench::Cell cell;
  if (argc < 2 || !krnhbench::ParseCell(argc, argv, 2, usage, &cell)) return 2;
  // By default the file comes from the provider's own sign-up server, as a real sign-up does.
  const std::string url = argc > 5 ? argv[5] : krnhtest::SignupUrl("signup.acf");
  const std::string bookmarkText = krnhbench::BookmarkFile(cell.lines);
  const std::string signupText = krnhbench::SignupFile(cell.bookmarks);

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

  printf("run %d %d", cell.lines, cell.bookmarks);
  for (int i = 0; i < cell.repeats; ++i) {
    // A fresh phone book and machine each time, so every repeat makes the same steps.
    std::unique_ptr<krnhtest::PhoneBook> book(new krnhtest::PhoneBook());
    if (!krnhbench::PrepareCell(bookmarkText, signupText)) {
      fprintf(stderr, "krnh-bench-run: cannot prepare the machine\n");
      return 1;
    }
    NPStream stream = {};
    stream.url = url.c_str();
    stream.end = (uint32)signupText.size();
    uint16 type = NP_NORMAL;
    if (browser.pluginFuncs().newstream(&npp, (NPMIMEType)ProviderMimeType, &stream, 0, &type) !=
            NPERR_NO_ERROR ||
        type != NP_ASFILE) {
      fprintf(stderr, "krnh-bench-run: the module did not ask for the file\n");
      return 1;
    }
    LARGE_INTEGER from, to;
    QueryPerformanceCounter(&from);
    browser.pluginFuncs().asfile(&npp, &stream, krnhbench::kSignupPath);
    QueryPerformanceCounter(&to);
    browser.pluginFuncs().destroystream(&npp, &stream, NPRES_DONE);
    // A run that did not take place would time nothing.
    if (GetFileAttributesA(krnhbench::kSignupPath) != INVALID_FILE_ATTRIBUTES) {
      fprintf(stderr, "krnh-bench-run: the module left the sign-up file; was %s refused?\n", url.c_str());
      return 1;
    }
    printf(" %.3f", krnhbench::Milliseconds(from, to));
    fflush(stdout);
  }
  printf("\n");
  browser.DestroyInstance(&npp);
  krnhtest::AnswerMessageBoxes(nullptr);
  return 0;
}
