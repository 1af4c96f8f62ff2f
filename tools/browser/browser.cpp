// krnh-browser: loads a plug-in module as a browser does, opens a frame window
// "Netscape - <page title>" and drives one instance through a file delivered as NP_ASFILE.
//
//   krnh-browser [options] <module.dll> <file> [page title]
//
//   --sample-machine  sets this machine up as the demo's subscriber machine first (meant
//                     for a throwaway Wine prefix)
//   --trace           prints the module's registration data and every step through the
//                     plug-in interface
//   --report          prints every change the run made afterwards (the change report)
//   --report-file F   writes the change report to F instead
//   --digest          prints the demo's reading of the run: what happened in one line, where
//                     each line of the file landed (found by running it again with each
//                     line varied, on the machine as it was), the module's rules that look
//                     like faults, and the changes by program
//   --from URL        the URL the file is streamed from (default: the provider's first
//                     sign-up origin)
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "config/provider_values.h"
#include "harness/phonebook.h"
#include "harness/sample_machine.h"
#include "harness/test_browser.h"
#include "report/digest.h"
#include "report/signup_report.h"

namespace {

std::vector<std::string> g_boxes;
bool g_trace = false;

void Say(const std::string& line) {
  printf("%s\n", line.c_str());
  fflush(stdout);
}

void Trace(const std::string& line) {
  if (g_trace) Say(line);
}

struct Session {
  std::string module, file, url, title;
  std::unique_ptr<krnhtest::PhoneBook> phoneBook;
  krnh::Watch watch;
};

// One browser from start to end with the module; the machine and the run's outcome after.
bool RunOnce(Session& s, krnh::RunResult* result) {
  g_boxes.clear();
  bool closed = false;
  {
    krnhtest::TestBrowser browser;
    if (g_trace) browser.onStep = [](const std::string& step) { Say("  " + step); };
    std::string error;
    Trace("Loading the module:");
    if (!browser.LoadModule(s.module, &error)) {
      Say("  " + error);
      return false;
    }
    if (browser.Start() != NPERR_NO_ERROR) {
      Say("  the module refused to start");
      return false;
    }
    Trace("Opening the browser window:");
    browser.OpenFrame(s.title);
    Trace("One instance, " + s.file + " delivered as a file from " + s.url + ":");
    if (!browser.RunInstanceFrom(s.file, s.url.c_str())) {
      Say("  the plug-in interface failed");
      return false;
    }
    Trace("Back in the browser's message loop:");
    closed = browser.PumpMessages();
    Trace(closed ? "  the module closed the browser window (WM_CLOSE)" : "  the browser window is still open");
    Trace("Unloading:");
  }
  Trace("  module unloaded");
  result->outcome = krnh::RunOutcome();
  result->outcome.deliveredFileGone = GetFileAttributesA(s.file.c_str()) == INVALID_FILE_ATTRIBUTES;
  result->outcome.browserWindowClosed = closed;
  result->outcome.messageBoxes = g_boxes;
  if (s.phoneBook)
    for (const krnhtest::PbEntry& e : s.phoneBook->Entries())
      result->outcome.dialEntries.push_back(
          krnh::DialEntryFromRecords(e.name, e.entry, e.hasDialParams ? e.dialParams : std::vector<unsigned char>()));
  result->after = krnh::Capture(s.watch);
  return true;
}

bool WriteFile(const std::string& path, const std::string& text) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
  return fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  bool sampleMachine = false, report = false, digest = false;
  const char* from = nullptr;
  const char* reportFile = nullptr;
  int first = 1;
  for (; first < argc && argv[first][0] == '-' && argv[first][1] == '-'; ++first) {
    std::string option = argv[first];
    if (option == "--sample-machine") {
      sampleMachine = true;
    } else if (option == "--report") {
      report = true;
    } else if (option == "--report-file" && first + 1 < argc) {
      reportFile = argv[++first];
    } else if (option == "--digest") {
      digest = true;
    } else if (option == "--trace") {
      g_trace = true;
    } else if (option == "--from" && first + 1 < argc) {
      from = argv[++first];
    } else {
      fprintf(stderr, "krnh-browser: unknown option %s\n", option.c_str());
      return 2;
    }
  }
  if (argc - first < 2) {
    fprintf(stderr,
            "usage: krnh-browser [--sample-machine] [--trace] [--report] [--report-file F] [--digest] [--from URL]"
            " <module.dll> <file> [page title]\n");
    return 2;
  }
  Session s;
  s.module = krnhtest::WindowsPath(argv[first]);
  s.file = krnhtest::WindowsPath(argv[first + 1]);
  s.title = argc > first + 2 ? argv[first + 2] : "Sign-up";
  s.url = from ? from : krnhtest::SignupUrl(s.file);

  if (sampleMachine) {
    Trace("Setting the sample subscriber machine up:");
    if (!krnh::PrepareSampleMachine()) {
      Say("  a part of the sample machine could not be made");
      return 1;
    }
    const krnh::SampleMachine& m = krnh::Sample();
    Trace("  host software in " + m.hostDir + " (hostcfg.ini: REGISTERED=NO, access number 555-0142)");
    Trace("  Navigator's bookmark file " + m.bookmarkFile + ", Favorites in " + m.favorites);
    s.phoneBook.reset(new krnhtest::PhoneBook());
    Trace("  phone book with one modem, \"Standard Modem\"");
  }
  // The module deletes the file it is given: its text is kept for the varied runs.
  std::string signupText;
  krnh::ReadBytes(s.file, &signupText);
  krnh::MachineState before;
  if (report || reportFile || digest) {
    s.watch = krnh::DiscoverWatch();
    before = krnh::Capture(s.watch);
  }

  Trace("Registration data of " + s.module + ":");
  krnhtest::Registration reg;
  std::string error;
  if (!krnhtest::ReadRegistration(s.module, &reg, &error)) {
    Say("  " + error);
    return 1;
  }
  Trace("  MIMEType        " + reg.mimeType);
  Trace("  FileExtents     " + reg.fileExtents);
  Trace("  FileOpenName    " + reg.fileOpenName);
  for (const char* key : {"FileDescription", "ProductName", "CompanyName", "LegalCopyright", "ProductVersion"}) {
    std::string value;
    if (krnhtest::ReadVersionString(s.module, key, &value, nullptr)) {
      std::string label = key;
      Trace("  " + label + std::string(label.size() < 16 ? 16 - label.size() : 1, ' ') + value);
    }
  }

  // A plug-in's message box must not wait for a user who is not there: answer OK, as the
  // user would.
  krnhtest::AnswerMessageBoxes([](const krnhtest::BoxRecord& box) {
    std::string text = box.text;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    Trace("  message box \"" + box.caption + "\": " + text + "  [answered OK]");
    g_boxes.push_back(text);
  });

  krnh::RunResult base;
  if (!RunOnce(s, &base)) return 1;

  int status = 0;
  if (report || reportFile) {
    std::string text = krnh::SignupReport(s.watch, before, base.after, base.outcome);
    if (report) {
      Say("");
      Say("What the run changed:");
      Say("");
      fputs(text.c_str(), stdout);
    }
    if (reportFile && !WriteFile(reportFile, text)) {
      fprintf(stderr, "krnh-browser: cannot write %s\n", reportFile);
      status = 1;
    }
  }

  if (digest) {
    const bool trace = g_trace;
    g_trace = false;  // the varied runs go unseen
    std::vector<std::string> lines = krnh::SignupLines(signupText);
    // A build with a key refuses a file with any line changed: the varied runs would say
    // nothing about where a line lands.
    const bool signedOnly = kSignupPublicKeySize != 0;
    bool varied = true;
    auto runVaried = [&](size_t i) {
      krnh::RunResult r;
      krnh::RestoreMachine(s.watch, before);
      if (s.phoneBook) {
        s.phoneBook.reset();
        s.phoneBook.reset(new krnhtest::PhoneBook());
      }
      if (!WriteFile(s.file, krnh::VaryLine(lines, i)) || !RunOnce(s, &r)) varied = false;
      return r;
    };
    std::string table = signedOnly ? std::string() : krnh::LandingTable(lines, s.watch, base, runVaried);
    krnh::RestoreMachine(s.watch, before);
    g_trace = trace;

    Trace("");
    Say("What happened: " + krnh::RunSummary(s.watch, before, base) + ".");
    Say("");
    if (signedOnly) {
      Say("Where each line of the sign-up file landed: not shown, for this build applies only signed files,");
      Say("and a file with one line changed is no longer signed.");
    } else {
      Say("Where each line of the sign-up file landed (each line's value changed in turn and run again):");
      fputs(table.c_str(), stdout);
    }
    if (!varied) {
      Say("  (a varied run failed: the table is not complete)");
      status = 1;
    }
    std::string notes = krnh::RuleNotes(lines, s.watch, before, base);
    if (!notes.empty()) {
      Say("");
      Say("Results that look like faults but are the module's rules:");
      fputs(notes.c_str(), stdout);
    }
    Say("");
    Say("What changed, by program:");
    Say("");
    fputs(krnh::ChangesByProgram(s.watch, before, base).c_str(), stdout);
  }
  krnhtest::AnswerMessageBoxes(nullptr);
  return status;
}
