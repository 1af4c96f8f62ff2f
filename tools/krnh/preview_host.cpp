#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "krnh/preview.h"
#include "platform/files.h"
#include "support/phonebook.h"
#include "support/sample_machine.h"
#include "support/signup_report.h"
#include "support/test_browser.h"
#include "winsim/winsim.h"

namespace fs = std::filesystem;

namespace krnh {

const char* kPreviewHelp =
    "usage: krnh preview FILE.acf [--from URL] [--machine DIR [--save]]\n"
    "\n"
    "Streams a copy of FILE.acf to the module through the plug-in interface, on a simulated\n"
    "machine, and prints every change the run makes: host INI keys, registry values, bookmark\n"
    "lines, shortcuts, the dial-up entry, autodial and the browser window. Secrets are shown\n"
    "masked.\n"
    "\n"
    "  --from URL      the URL the file is streamed from; the module applies only files from\n"
    "                  the provider's sign-up origins. Default: a file on the first of them.\n"
    "  --machine DIR   the machine kept in DIR: DIR/registry.reg (REGEDIT4) and one folder per\n"
    "                  drive (DIR/c for C:). Without it, the sample machine of the demo.\n"
    "  --save          write the machine back to DIR after the run.\n"
    "\n"
    "The simulated phone book has one modem, \"Standard Modem\"; it is not kept in DIR.\n";

namespace {

const char* kDelivered = "C:\\WINDOWS\\TEMP\\KRNH0001.acf";
bool g_closed = false;

LRESULT CALLBACK BrowserFrame(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CLOSE) {
    g_closed = true;
    DestroyWindow(hwnd);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

bool CopyTree(const fs::path& from, const fs::path& to, std::string* error) {
  std::error_code ec;
  fs::create_directories(to, ec);
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
  if (ec) *error = ec.message();
  return !ec;
}

bool IsDriveFolder(const fs::directory_entry& e) {
  std::string n = e.path().filename().string();
  return e.is_directory() && n.size() == 1 && isalpha((unsigned char)n[0]);
}

int Fail(const std::string& message) {
  fprintf(stderr, "krnh preview: %s\n", message.c_str());
  return 2;
}

}  // namespace

int Preview(const std::vector<std::string>& args) {
  std::string file, machine;
  std::string from = krnhtest::SignupUrl(kDelivered);
  bool save = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      fputs(kPreviewHelp, stdout);
      return 0;
    } else if (a == "--machine") {
      if (i + 1 >= args.size()) return Fail("--machine needs a directory");
      machine = args[++i];
    } else if (a == "--from") {
      if (i + 1 >= args.size()) return Fail("--from needs a URL");
      from = args[++i];
    } else if (a == "--save") {
      save = true;
    } else if (a.size() > 1 && a[0] == '-') {
      fprintf(stderr, "krnh preview: unknown option %s\n", a.c_str());
      fputs(kPreviewHelp, stderr);
      return 2;
    } else if (file.empty()) {
      file = a;
    } else {
      return Fail("one sign-up file at a time");
    }
  }
  if (file.empty()) {
    fputs(kPreviewHelp, stderr);
    return 2;
  }
  if (save && machine.empty()) return Fail("--save needs --machine DIR");

  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return Fail("cannot read " + file + ": no such file");
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (!in) return Fail("cannot read " + file);

  if (!machine.empty()) {
    if (!fs::is_directory(machine, ec)) return Fail("bad machine directory " + machine + ": not a directory");
    if (!fs::is_regular_file(fs::path(machine) / "registry.reg", ec))
      return Fail("bad machine directory " + machine + ": no registry.reg in it");
    if (!fs::is_directory(fs::path(machine) / "c", ec))
      return Fail("bad machine directory " + machine + ": no drive folder c in it");
  }

  char tmpl[] = "/tmp/krnh-preview-XXXXXX";
  if (!mkdtemp(tmpl)) return Fail("cannot make a scratch directory");
  std::string root = tmpl;
  winsim::Reset(root);
  std::string error;
  if (machine.empty()) {
    if (!PrepareSampleMachine()) return Fail("cannot set the sample machine up");
  } else {
    for (const auto& e : fs::directory_iterator(machine, ec))
      if (IsDriveFolder(e) && !CopyTree(e.path(), fs::path(root) / e.path().filename(), &error))
        return Fail("cannot copy " + e.path().string() + ": " + error);
    if (!winsim::LoadRegistry((fs::path(machine) / "registry.reg").string()))
      return Fail("bad machine directory " + machine + ": registry.reg is not a REGEDIT4 file");
  }
  krnhtest::PhoneBook phoneBook;

  bool hadTemp = GetFileAttributesA("C:\\WINDOWS\\TEMP") != INVALID_FILE_ATTRIBUTES;
  CreateDirectoryA("C:\\WINDOWS\\TEMP", nullptr);
  FILE* copy = OpenStream(kDelivered, "wb");
  if (!copy) return Fail("cannot deliver the file to the simulated machine");
  fwrite(bytes.str().data(), 1, bytes.str().size(), copy);
  fclose(copy);

  WNDCLASSA wc;
  memset(&wc, 0, sizeof wc);
  wc.lpfnWndProc = BrowserFrame;
  wc.lpszClassName = "KrnhPreviewFrame";
  RegisterClassA(&wc);
  HWND frame = CreateWindowExA(0, wc.lpszClassName, "Netscape - [Kestrune Sign-up]", WS_OVERLAPPEDWINDOW, 0, 0,
                               640, 480, nullptr, nullptr, nullptr, nullptr);

  Watch watch = DiscoverWatch();
  MachineState before = Capture(watch);
  {
    // The module as a browser drives it, so the origin lock has its say.
    krnhtest::TestBrowser browser;
    browser.UseEntryPoints(krnhtest::LinkedEntryPoints());
    if (browser.Start() != NPERR_NO_ERROR) return Fail("the module refused to start");
    if (!browser.RunInstanceFrom(kDelivered, from.c_str())) return Fail("the plug-in interface failed");
  }
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  MachineState after = Capture(watch);

  RunOutcome outcome;
  outcome.deliveredFileGone = GetFileAttributesA(kDelivered) == INVALID_FILE_ATTRIBUTES;
  outcome.browserWindowClosed = g_closed;
  for (const auto& box : winsim::MessageBoxes()) outcome.messageBoxes.push_back(box.text);
  for (const auto& e : phoneBook.Entries())
    outcome.dialEntries.push_back(DialEntryFromRecords(e.name, e.entry, e.hasDialParams ? e.dialParams
                                                                                       : std::vector<unsigned char>()));
  printf("Sign-up file %s from %s on %s\n\n", file.c_str(), from.c_str(),
         machine.empty() ? "the sample machine" : machine.c_str());
  fputs(SignupReport(watch, before, after, outcome).c_str(), stdout);
  if (!g_closed && IsWindow(frame)) DestroyWindow(frame);

  int status = 0;
  if (save) {
    if (!outcome.deliveredFileGone) DeleteFileA(kDelivered);
    if (!hadTemp) RemoveDirectoryA("C:\\WINDOWS\\TEMP");
    if (!winsim::SaveRegistry((fs::path(machine) / "registry.reg").string())) {
      fprintf(stderr, "krnh preview: cannot write %s/registry.reg\n", machine.c_str());
      status = 2;
    }
    for (const auto& e : fs::directory_iterator(root, ec))
      if (IsDriveFolder(e) && !CopyTree(e.path(), fs::path(machine) / e.path().filename(), &error)) {
        fprintf(stderr, "krnh preview: cannot write back %s: %s\n", e.path().string().c_str(), error.c_str());
        status = 2;
      }
    if (!status) printf("\nMachine saved to %s\n", machine.c_str());
  }
  fs::remove_all(root, ec);
  return status;
}

}  // namespace krnh
