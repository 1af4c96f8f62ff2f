// krnh-browser: loads a plug-in module as a browser does, prints its registration
// data, opens a frame window "Netscape - <page title>" and drives one instance
// through a file delivered as NP_ASFILE, printing each step.
//
//   krnh-browser [--sample-machine] [--report] [--from URL] <module.dll> <file> [page title]
//
// --sample-machine sets this machine up as the demo's subscriber machine first (meant for
// a throwaway Wine prefix); --report prints every change the run made afterwards; --from
// names the URL the file is streamed from (default: the provider's first sign-up origin).
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "support/phonebook.h"
#include "support/sample_machine.h"
#include "support/signup_report.h"
#include "support/test_browser.h"

namespace {

std::vector<std::string> g_boxes;

void Say(const std::string& line) {
  printf("%s\n", line.c_str());
  fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  bool sampleMachine = false, report = false;
  const char* from = nullptr;
  int first = 1;
  for (; first < argc && argv[first][0] == '-' && argv[first][1] == '-'; ++first) {
    std::string option = argv[first];
    if (option == "--sample-machine") {
      sampleMachine = true;
    } else if (option == "--report") {
      report = true;
    } else if (option == "--from" && first + 1 < argc) {
      from = argv[++first];
    } else {
      fprintf(stderr, "krnh-browser: unknown option %s\n", option.c_str());
      return 2;
    }
  }
  if (argc - first < 2) {
    fprintf(stderr, "usage: krnh-browser [--sample-machine] [--report] [--from URL] <module.dll> <file> [page title]\n");
    return 2;
  }
  const std::string module = krnhtest::WindowsPath(argv[first]);
  const std::string file = krnhtest::WindowsPath(argv[first + 1]);
  const std::string title = argc > first + 2 ? argv[first + 2] : "Sign-up";
  const std::string url = from ? from : krnhtest::SignupUrl(file);

  std::unique_ptr<krnhtest::PhoneBook> phoneBook;
  if (sampleMachine) {
    Say("Setting the sample subscriber machine up:");
    if (!krnh::PrepareSampleMachine()) {
      Say("  a part of the sample machine could not be made");
      return 1;
    }
    const krnh::SampleMachine& s = krnh::Sample();
    Say("  host software in " + s.hostDir + " (hostcfg.ini: REGISTERED=NO, access number 555-0142)");
    Say("  Navigator's bookmark file " + s.bookmarkFile + ", Favorites in " + s.favorites);
    phoneBook.reset(new krnhtest::PhoneBook());
    Say("  phone book with one modem, \"Standard Modem\"");
  }
  krnh::Watch watch;
  krnh::MachineState before;
  if (report) {
    watch = krnh::DiscoverWatch();
    before = krnh::Capture(watch);
  }
  bool closed = false;

  Say("Registration data of " + module + ":");
  krnhtest::Registration reg;
  std::string error;
  if (!krnhtest::ReadRegistration(module, &reg, &error)) {
    Say("  " + error);
    return 1;
  }
  Say("  MIMEType        " + reg.mimeType);
  Say("  FileExtents     " + reg.fileExtents);
  Say("  FileOpenName    " + reg.fileOpenName);
  for (const char* key : {"FileDescription", "ProductName", "CompanyName", "LegalCopyright", "ProductVersion"}) {
    std::string value;
    if (krnhtest::ReadVersionString(module, key, &value, nullptr)) {
      std::string label = key;
      Say("  " + label + std::string(label.size() < 16 ? 16 - label.size() : 1, ' ') + value);
    }
  }

  // A plug-in's message box must not wait for a user who is not there: print it and
  // answer OK, as the user would.
  krnhtest::AnswerMessageBoxes([](const krnhtest::BoxRecord& box) {
    std::string text = box.text;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    printf("  message box \"%s\": %s  [answered OK]\n", box.caption.c_str(), text.c_str());
    fflush(stdout);
    g_boxes.push_back(text);
  });
  int status = 0;
  {
    krnhtest::TestBrowser browser;
    browser.onStep = [](const std::string& step) { Say("  " + step); };

    Say("Loading the module:");
    if (!browser.LoadModule(module, &error)) {
      Say("  " + error);
      return 1;
    }
    if (browser.Start() != NPERR_NO_ERROR) {
      Say("  the module refused to start");
      return 1;
    }

    Say("Opening the browser window:");
    browser.OpenFrame(title);

    Say("One instance, " + file + " delivered as a file from " + url + ":");
    if (!browser.RunInstanceFrom(file, url.c_str())) status = 1;

    Say("Back in the browser's message loop:");
    closed = browser.PumpMessages();
    if (closed)
      Say("  the module closed the browser window (WM_CLOSE)");
    else
      Say("  the browser window is still open");

    Say("Unloading:");
  }
  Say("  module unloaded");
  krnhtest::AnswerMessageBoxes(nullptr);

  if (report) {
    krnh::RunOutcome outcome;
    outcome.deliveredFileGone = GetFileAttributesA(file.c_str()) == INVALID_FILE_ATTRIBUTES;
    outcome.browserWindowClosed = closed;
    outcome.messageBoxes = g_boxes;
    if (phoneBook)
      for (const krnhtest::PbEntry& e : phoneBook->Entries())
        outcome.dialEntries.push_back(krnh::DialEntryFromRecords(
            e.name, e.entry, e.hasDialParams ? e.dialParams : std::vector<unsigned char>()));
    Say("");
    Say("What the run changed:");
    Say("");
    fputs(krnh::SignupReport(watch, before, krnh::Capture(watch), outcome).c_str(), stdout);
  }
  return status;
}
