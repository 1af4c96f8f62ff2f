/*
 * Runs a sign-up file through the plug-in module against a simulated Windows machine held in a
 * scratch folder, and reports how the machine differs afterwards. Preview sets up the machine,
 * either the sample or a copy of a kept directory, puts the file on its drive C:, lints it and
 * drives the module through a test browser. Two captures taken with one watch list, before and
 * after the run, yield the changes, which go out as text or JSON. The machine must be set up
 * before anything looks at it, and lint and the first capture must precede the run. Saving copies
 * the resulting registry and drives back, and MachineInit writes the sample machine out in that
 * same directory layout.
 */
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>

#include "config/bookmarks.h"
#include "config/host_ini.h"
#include "config/provider_values.h"
#include "harness/phonebook.h"
#include "harness/sample_machine.h"
#include "harness/test_browser.h"
#include "platform/files.h"
#include "plugin/origin.h"
#include "plugin/signed_file.h"
#include "report/cp1252.h"
#include "report/mask.h"
#include "report/signup_report.h"
#include "tools/krnh/exit_status.h"
#include "tools/krnh/input.h"
#include "tools/krnh/json_output.h"
#include "tools/krnh/lint.h"
#include "tools/krnh/preview.h"
#include "tools/krnh/system.h"
#include "winsim/winsim.h"

namespace fs = std::filesystem;

namespace krnh {

// A const at namespace scope has internal linkage by default; the extern declaration in preview.h,
// included above, is what lets other sources link to this one.
const bool kPreviewRuns = true;

namespace {

// A path on the simulated machine. The same name is used to write the file, to hand it to the
// browser and to see afterwards whether it is still there.
const char* kDelivered = "C:\\WINDOWS\\TEMP\\KRNH0001.acf";
// Kept at file scope because the window procedure cannot reach Preview's locals. Preview clears it
// before the run and reads it once the pending messages have been dispatched.
bool g_closed = false;

// Notes that the frame was asked to close before destroying it. A plain DestroyWindow, such as
// Preview's own clean-up, sends no WM_CLOSE and so does not count as a close.
LRESULT CALLBACK BrowserFrame(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CLOSE) {
    g_closed = true;
    DestroyWindow(hwnd);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

// The simulated machine's folder in the run's scratch folder (system.h), which goes
// however krnh ends; this one goes as soon as the preview is done.
class ScratchRoot {
 public:
  // On any failure path_ stays empty, which is how callers learn that there is no folder. mkdtemp
  // replaces the X's in place, so it needs the string's own writable buffer.
  ScratchRoot() {
    if (ScratchFolder().empty()) return;
    std::string pattern = ScratchFolder() + "/machine-XXXXXX";
    if (mkdtemp(&pattern[0])) path_ = pattern;
  }
  ~ScratchRoot() {
    // The error_code overload keeps remove_all from throwing out of the destructor on a file
    // system error.
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  // A copy would hold the same path, and whichever object died first would delete the folder under
  // the other.
  ScratchRoot(const ScratchRoot&) = delete;
  ScratchRoot& operator=(const ScratchRoot&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

bool CopyTree(const fs::path& from, const fs::path& to, std::string* error) {
  std::error_code ec;
  fs::create_directories(to, ec);
  // overwrite_existing matters when saving: the kept machine already holds most of these files,
  // and without it the copy would stop with an error at the first one.
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
  if (ec) *error = ec.message();
  return !ec;
}

// A drive is a folder named with one letter: "c" passes, "registry.reg" and "windows" do not. The
// cast is needed because isalpha is undefined for negative char values.
bool IsDriveFolder(const fs::directory_entry& e) {
  std::string n = e.path().filename().string();
  return e.is_directory() && n.size() == 1 && isalpha((unsigned char)n[0]);
}

// Returns the status as well as printing, so that a caller can report and leave in one statement.
int Fail(const std::string& message) {
  fprintf(stderr, "krnh preview: %s\n", message.c_str());
  return kExitUsage;
}

// The module says so in a box whenever it refuses a file, and then applies none of it.
bool ModuleRefused(const RunOutcome& outcome) {
  // The comparison is of the whole box text, so these must be the very macros the module shows; a
  // box that merely contains one of them does not count.
  const char* const kRefusals[] = {KRNH_FOREIGN_FILE_MESSAGE, KRNH_UNSIGNED_FILE_MESSAGE,
                                   KRNH_NO_SIGNATURE_CHECK_MESSAGE};
  for (const std::string& box : outcome.messageBoxes)
    for (const char* refusal : kRefusals)
      if (box == refusal) return true;
  return false;
}

// The kind has to match too: a directory found where a file is wanted counts as absent, and the
// other way round. The path is a Windows one, resolved on the simulated machine.
bool Exists(const std::string& path, bool directory) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && ((a & FILE_ATTRIBUTE_DIRECTORY) != 0) == directory;
}

// The parts of a subscriber's machine a run looks for, found the way the module finds
// them; each one missing, with what the run then does without it.
std::vector<std::string> MissingParts() {
  std::vector<std::string> missing;
  char hostDir[kHostDirSize];
  // Two different failures: a false return means the lookup could not begin, while success with an
  // empty hostDir means that win.ini gives no directory.
  if (!FindHostDirectory(hostDir)) {
    missing.push_back(
        "host software: no App Paths key for IEXPLORE.EXE, so the host-software directory is not "
        "looked up; the record goes to hostcfg.ini in the Windows directory");
  } else if (!*hostDir) {
    missing.push_back("host software: win.ini names no KRNHostDir in [" ProviderHostSoftwareSection
                      "]; the record "
                      "goes to hostcfg.ini in the Windows directory");
  } else {
    std::string ini = MakeHostIniPath(hostDir).c_str();
    if (!Exists(ini, false))
      missing.push_back("host software: " + ini +
                        " does not exist (no REGISTERED, no access number); the run "
                        "creates it");
  }
  BookmarkState bookmarks;
  // One call supplies both the bookmark file path and the Favorites path tested below; an empty
  // path means the machine names no such place.
  LoadExistingBookmarks(bookmarks);
  if (bookmarks.bookmarkFilePath.IsEmpty())
    missing.push_back(
        "bookmark file: Navigator's Bookmark List key names no File Location; no bookmark is "
        "written");
  else if (!Exists(bookmarks.bookmarkFilePath.c_str(), false))
    missing.push_back(std::string("bookmark file: ") + bookmarks.bookmarkFilePath.c_str() +
                      " does not exist; the first bookmark creates it");
  if (bookmarks.favoritesPath.IsEmpty())
    missing.push_back("Favorites: Shell Folders names no Favorites folder; no shortcut is made");
  else if (!Exists(bookmarks.favoritesPath.c_str(), true))
    missing.push_back(std::string("Favorites: ") + bookmarks.favoritesPath.c_str() +
                      " does not exist; no shortcut is made");
  // Index 0 is rasapi32.dll and index 1 is rnaph.dll. Each library is loaded only to see whether
  // it can be, and released at once.
  bool loads[2] = {false, false};
  const char* const kPhoneBookLibraries[2] = {"rasapi32.dll", "rnaph.dll"};
  for (int i = 0; i < 2; ++i) {
    HMODULE library = LoadLibraryA(kPhoneBookLibraries[i]);
    if (library) {
      loads[i] = true;
      FreeLibrary(library);
    }
  }
  // The DLL imports rasapi32.dll, so Windows refuses to load it at all; the run shown is
  // what its code would do.
  if (!loads[0])
    missing.insert(missing.begin(),
                   "Dial-Up Networking: no rasapi32.dll, which NPKRNH.DLL imports, so the real NPKRNH.DLL does not "
                   "load on this machine: the browser does not load the plug-in and offers to save the file "
                   "instead, and none of the changes below happen");
  // With both libraries absent, two messages result: the import failure at the head of the list
  // and this one at its end.
  if (!loads[0] && !loads[1])
    missing.push_back("phone book: neither rasapi32.dll nor rnaph.dll; no dial-up entry is made");
  return missing;
}

// Gives one of three forms: a mask for a secret, hex for registry data that is not text, and UTF-8
// text for everything else.
nlohmann::ordered_json ValueJson(const Change& c, const RegValue& v, bool showSecrets) {
  std::string text = v.bytes;
  bool registryText = c.kind == Change::kRegistryValue && (v.type == REG_SZ || v.type == REG_EXPAND_SZ);
  // Registry strings usually carry their terminating NUL in the data. One is dropped, so "abc\0"
  // shows as "abc"; further NULs stay.
  if (registryText && !text.empty() && text.back() == '\0') text.pop_back();
  // This test has to come before the hex branch, or a secret held as binary registry data would be
  // written out in full.
  if (c.secret && !showSecrets) return Mask(text);
  if (c.kind == Change::kRegistryValue && !registryText) {
    std::string hex;
    // Bytes 01 and FF give "01 FF". Reading them as unsigned char keeps FF from being
    // sign-extended, and buf just fits a space, two digits and the NUL.
    for (unsigned char b : v.bytes) {
      char buf[4];
      snprintf(buf, sizeof buf, "%s%02X", hex.empty() ? "" : " ", b);
      hex += buf;
    }
    return hex;
  }
  return Utf8FromCp1252(text);
}

// These words are values in the JSON output, so changing one changes what its readers see. The
// final return covers a value outside the enumeration.
const char* KindName(Change::Kind k) {
  switch (k) {
    case Change::kIniKey: return "ini-key";
    case Change::kRegistryKey: return "registry-key";
    case Change::kRegistryValue: return "registry-value";
    case Change::kFile: return "file";
    case Change::kFolderEntry: return "folder-entry";
  }
  return "";
}

const char* WhatName(Change::What w) {
  switch (w) {
    case Change::kCreated: return "created";
    case Change::kChanged: return "changed";
    case Change::kRemoved: return "removed";
    case Change::kAppended: return "appended";
    case Change::kRewritten: return "rewritten";
  }
  return "";
}

const char* TypeName(DWORD type) {
  switch (type) {
    case REG_SZ: return "REG_SZ";
    case REG_EXPAND_SZ: return "REG_EXPAND_SZ";
    case REG_BINARY: return "REG_BINARY";
    case REG_DWORD: return "REG_DWORD";
  }
  // Types not named here still have their bytes shown, since ValueJson writes hex for whatever is
  // not a registry string.
  return "other";
}

nlohmann::ordered_json PreviewJson(const PreviewOptions& o, const std::string& from, const LintResult& lint,
                                   const std::vector<std::string>& missing, const Watch& watch,
                                   const MachineState& before, const MachineState& after, const RunOutcome& outcome) {
  // ordered_json keeps keys in the order of insertion, so the order of the statements below is the
  // order of the output.
  nlohmann::ordered_json doc;
  doc["krnh"] = "preview";
  doc["file"] = Utf8FromCp1252(o.file == "-" ? "standard input" : o.file);
  doc["from"] = from;
  doc["machine"] = o.machine.empty() ? "sample machine" : o.machine;
  nlohmann::ordered_json parts = nlohmann::ordered_json::array();
  for (const std::string& part : missing) parts.push_back(Utf8FromCp1252(part));
  doc["missingParts"] = parts;
  nlohmann::ordered_json lintDoc = LintJson(lint, o.showSecrets);
  doc["lines"] = lintDoc["lines"];
  doc["fileWarnings"] = lintDoc["fileWarnings"];
  doc["warningCount"] = lintDoc["warningCount"];

  ReportOptions report;
  report.showSecrets = o.showSecrets;
  // The secret texts gathered by lint let HoldsSecretText, further down, recognise one of them
  // when it turns up as a dial-up user name.
  report.secretTexts = lint.secretTexts;
  nlohmann::ordered_json changes = nlohmann::ordered_json::array();
  for (const Change& c : ListChanges(watch, before, after, report)) {
    nlohmann::ordered_json j = {
        {"kind", KindName(c.kind)}, {"change", WhatName(c.what)}, {"place", Utf8FromCp1252(c.place)}};
    // Some keys appear only where they mean something: a section for an ini key, a type for a
    // registry value, a directory flag for a folder entry. A registry key or a file has no name
    // beyond its place.
    if (c.kind == Change::kIniKey) j["section"] = Utf8FromCp1252(c.section);
    if (c.kind != Change::kRegistryKey && c.kind != Change::kFile) j["name"] = Utf8FromCp1252(c.name);
    if (c.kind == Change::kRegistryValue) j["type"] = TypeName(c.newValue.type);
    if (c.kind == Change::kFolderEntry) j["directory"] = c.directory;
    j["secret"] = c.secret;
    // Removed items, registry keys and directories have no new content. Their "new" is then a
    // default-constructed JSON value, which is null, so both "old" and "new" are present for every
    // change.
    bool hasNew = c.what != Change::kRemoved && c.kind != Change::kRegistryKey && !c.directory;
    // An appended file's old value is all it held before; only what was added is new.
    j["old"] =
        c.hasOld && c.what != Change::kAppended ? ValueJson(c, c.oldValue, o.showSecrets) : nlohmann::ordered_json();
    j["new"] = hasNew ? ValueJson(c, c.newValue, o.showSecrets) : nlohmann::ordered_json();
    changes.push_back(j);
  }
  doc["changes"] = changes;

  nlohmann::ordered_json entries = nlohmann::ordered_json::array();
  for (const DialEntry& d : outcome.dialEntries) {
    nlohmann::ordered_json e = {{"name", Utf8FromCp1252(d.name)},
                                {"deviceName", Utf8FromCp1252(d.deviceName)},
                                {"deviceType", Utf8FromCp1252(d.deviceType)},
                                {"areaCode", Utf8FromCp1252(d.areaCode)},
                                {"localNumber", Utf8FromCp1252(d.localNumber)},
                                {"nameServer", d.dns},
                                {"secondNameServer", d.dnsAlt},
                                {"dialParameters", d.hasDialParams}};
    if (d.hasDialParams) {
      // The user name is masked only when it holds one of the secret texts, whereas the password
      // is masked whenever secrets are not to be shown.
      e["userName"] =
          Utf8FromCp1252(HoldsSecretText(report, d.userName) && !o.showSecrets ? Mask(d.userName) : d.userName);
      e["password"] = Utf8FromCp1252(o.showSecrets ? d.password : Mask(d.password));
    }
    entries.push_back(e);
  }
  doc["dialUpEntries"] = entries;
  // Taken from the state after the run, whether or not the run changed it. Null means the setting
  // is absent, which is different from a stored false or an empty profile.
  AutodialState a = ReadAutodial(after);
  doc["autodial"] = {
      {"enableAutodial", a.enableSet ? nlohmann::ordered_json(a.enabled) : nlohmann::ordered_json()},
      {"internetProfile", a.profileSet ? nlohmann::ordered_json(Utf8FromCp1252(a.profile)) : nlohmann::ordered_json()}};
  nlohmann::ordered_json boxes = nlohmann::ordered_json::array();
  for (const std::string& box : outcome.messageBoxes) boxes.push_back(Utf8FromCp1252(box));
  doc["messageBoxes"] = boxes;
  doc["deliveredFileDeleted"] = outcome.deliveredFileGone;
  doc["browserWindowClosed"] = outcome.browserWindowClosed;
  return doc;
}

// A machine directory: DIR/registry.reg in REGEDIT4 and one folder per drive.
std::string CheckMachine(const std::string& machine) {
  // An empty result means the directory is usable. Only drive c is required; Preview copies other
  // one-letter folders when they exist.
  std::error_code ec;
  if (!fs::is_directory(machine, ec)) return "bad machine directory " + machine + ": not a directory";
  if (!fs::is_regular_file(fs::path(machine) / "registry.reg", ec))
    return "bad machine directory " + machine + ": no registry.reg in it (krnh machine init DIR makes one)";
  if (!fs::is_directory(fs::path(machine) / "c", ec))
    return "bad machine directory " + machine + ": no drive folder c in it";
  return "";
}

}  // namespace

int Preview(const PreviewOptions& o) {
  // The sample machine has no directory of its own to be written back to.
  if (o.save && o.machine.empty()) return Fail("--save needs --machine DIR");
  Input in = ReadInput(o.file);
  if (!in.ok) return Fail(in.error);
  if (!o.machine.empty()) {
    std::string problem = CheckMachine(o.machine);
    if (!problem.empty()) return Fail(problem);
  }

  // From here on, each return removes the scratch folder through this object's destructor.
  ScratchRoot scratch;
  if (scratch.path().empty()) return Fail("cannot make a scratch directory in " + fs::temp_directory_path().string());
  const std::string& root = scratch.path();
  winsim::Reset(root);
  std::string error;
  std::error_code ec;
  if (o.machine.empty()) {
    if (!PrepareSampleMachine()) return Fail("cannot set the sample machine up");
  } else {
    // The run works on copies of the drives, so a kept machine stays as it was unless a save is
    // asked for.
    for (const auto& e : fs::directory_iterator(o.machine, ec))
      if (IsDriveFolder(e) && !CopyTree(e.path(), fs::path(root) / e.path().filename(), &error))
        return Fail("cannot copy " + e.path().string() + ": " + error);
    if (!winsim::LoadRegistry((fs::path(o.machine) / "registry.reg").string()))
      return Fail("bad machine directory " + o.machine + ": registry.reg is not a REGEDIT4 file");
  }
  // Lives until Preview returns, because its entries are read after the run. It stays null under
  // noPhoneBook, and the entry loop tests for that.
  std::unique_ptr<krnhtest::PhoneBook> phoneBook;
  if (!o.noPhoneBook) phoneBook.reset(new krnhtest::PhoneBook());
  std::vector<std::string> missing = MissingParts();

  // Remembered so that a save can take the TEMP folder away again if it was made only for this
  // delivery.
  bool hadTemp = GetFileAttributesA("C:\\WINDOWS\\TEMP") != INVALID_FILE_ATTRIBUTES;
  // The result is not checked: the call also fails when the folder already exists, and a folder
  // that is really missing shows up when the file is opened.
  CreateDirectoryA("C:\\WINDOWS\\TEMP", nullptr);
  FILE* copy = OpenStream(kDelivered, "wb");
  if (!copy) return Fail("cannot deliver the file to the simulated machine");
  bool delivered = fwrite(in.bytes.data(), 1, in.bytes.size(), copy) == in.bytes.size();
  // fclose can fail while flushing buffered data, so a full fwrite count alone does not prove
  // delivery. It stands first in the condition so that the stream is closed after a short write
  // too.
  if (fclose(copy) != 0 || !delivered) return Fail("cannot deliver the file to the simulated machine");

  WNDCLASSA wc;
  memset(&wc, 0, sizeof wc);
  wc.lpfnWndProc = BrowserFrame;
  wc.lpszClassName = "KrnhPreviewFrame";
  RegisterClassA(&wc);
  HWND frame = CreateWindowExA(0, wc.lpszClassName, "Netscape - [Sign-up]", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480,
                               nullptr, nullptr, nullptr, nullptr);
  g_closed = false;

  // The bookmark file as the run will find it, for lint's folder checks.
  BookmarkState bookmarkFile;
  // Has to be read before the module runs, since the run may add bookmarks of its own. lintOptions
  // keeps a pointer to these lines, so bookmarkFile must outlive the LintText call.
  LoadExistingBookmarks(bookmarkFile);
  LintOptions lintOptions;
  lintOptions.showSecrets = o.showSecrets;
  lintOptions.bookmarkLines = &bookmarkFile.existingLines;
  LintResult lint = LintText(in.bytes, o.file == "-" ? "standard input" : o.file, lintOptions);

  // Found once and used for both captures, so that the same places are compared. The first capture
  // follows the delivery, which keeps the set-up out of the reported changes.
  Watch watch = DiscoverWatch();
  MachineState before = Capture(watch);
  // fromGiven, not an empty string, decides here, because an empty URL is a legitimate thing to
  // try.
  std::string from = o.fromGiven ? o.from : krnhtest::SignupUrl(kDelivered);
  {
    // The module as a browser drives it, so the origin lock has its say.
    krnhtest::TestBrowser browser;
    browser.UseEntryPoints(krnhtest::LinkedEntryPoints());
    if (browser.Start() != NPERR_NO_ERROR) return Fail("the module refused to start");
    if (!browser.RunInstanceFrom(kDelivered, from.c_str())) return Fail("the plug-in interface failed");
  }
  // Posted messages wait in the queue until dispatched. A WM_CLOSE posted to the frame during the
  // run reaches BrowserFrame only here, so this must come before g_closed is read.
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  MachineState after = Capture(watch);

  RunOutcome outcome;
  // Must be recorded before the save step, which deletes a file the module left behind.
  outcome.deliveredFileGone = GetFileAttributesA(kDelivered) == INVALID_FILE_ATTRIBUTES;
  outcome.browserWindowClosed = g_closed;
  for (const auto& box : winsim::MessageBoxes()) outcome.messageBoxes.push_back(box.text);
  if (phoneBook)
    for (const auto& e : phoneBook->Entries())
      outcome.dialEntries.push_back(
          DialEntryFromRecords(e.name, e.entry, e.hasDialParams ? e.dialParams : std::vector<unsigned char>()));
  // Once BrowserFrame has handled a close, the window is already gone and must not be destroyed
  // twice.
  if (!g_closed && IsWindow(frame)) DestroyWindow(frame);

  std::string shownFile = o.file == "-" ? "standard input" : o.file;
  if (o.json) {
    fputs(DumpJson(PreviewJson(o, from, lint, missing, watch, before, after, outcome)).c_str(), stdout);
  } else {
    ReportOptions report;
    report.showSecrets = o.showSecrets;
    report.secretTexts = lint.secretTexts;
    printf("Sign-up file %s from %s on %s\n", shownFile.c_str(), from.c_str(),
           o.machine.empty() ? "the sample machine" : o.machine.c_str());
    for (const std::string& part : missing) printf("  not found on this machine: %s\n", part.c_str());
    // What this machine's bookmark file makes of the file's folders.
    for (const LintWarning& w : lint.fileWarnings)
      if (w.code == "utf-16" || w.code == "utf-8-bom") printf("  note: %s; %s\n", w.message.c_str(), w.instead.c_str());
    for (const LintLine& line : lint.lines)
      for (const LintWarning& w : line.warnings)
        if (w.code == "bookmark-outside-folder") printf("  note: line %d: %s\n", line.number, w.message.c_str());
    printf("\n");
    fputs(SignupReport(watch, before, after, outcome, report).c_str(), stdout);
  }

  // A refused file still gets its full report, and a save still goes ahead; only the exit status
  // tells it apart. A failed save below replaces either status with kExitUsage.
  int status = ModuleRefused(outcome) ? kExitFileRefused : kExitDone;
  if (o.save) {
    // Done before the drives are copied back, so that the preview's own delivery does not end up
    // in the kept machine.
    if (!outcome.deliveredFileGone) DeleteFileA(kDelivered);
    // RemoveDirectoryA removes only an empty directory, so TEMP survives if the run left something
    // else in it.
    if (!hadTemp) RemoveDirectoryA("C:\\WINDOWS\\TEMP");
    if (!winsim::SaveRegistry((fs::path(o.machine) / "registry.reg").string())) {
      fprintf(stderr, "krnh preview: cannot write %s/registry.reg\n", o.machine.c_str());
      status = kExitUsage;
    }
    for (const auto& e : fs::directory_iterator(root, ec))
      if (IsDriveFolder(e) && !CopyTree(e.path(), fs::path(o.machine) / e.path().filename(), &error)) {
        fprintf(stderr, "krnh preview: cannot write back %s: %s\n", e.path().string().c_str(), error.c_str());
        status = kExitUsage;
      }
    // Skipped for JSON, where an extra line on standard output would spoil the document.
    if (status != kExitUsage && !o.json) printf("\nMachine saved to %s\n", o.machine.c_str());
  }
  return status;
}

int MachineInit(const std::string& dir) {
  std::error_code ec;
  // A path that does not exist yet is accepted and created later. is_empty is asked only once the
  // path is known to be a directory.
  if (fs::exists(dir, ec) && (!fs::is_directory(dir, ec) || !fs::is_empty(dir, ec))) {
    fprintf(stderr, "krnh machine init: %s exists and is not an empty directory\n", dir.c_str());
    return kExitUsage;
  }
  ScratchRoot scratch;
  if (scratch.path().empty()) {
    fprintf(stderr, "krnh machine init: cannot make a scratch directory\n");
    return kExitUsage;
  }
  winsim::Reset(scratch.path());
  std::string error;
  bool ok = PrepareSampleMachine();
  fs::create_directories(dir, ec);
  // ec still holds the result of create_directories here; the directory iterator below reuses it,
  // so it has to be tested first.
  ok = ok && !ec && winsim::SaveRegistry((fs::path(dir) / "registry.reg").string());
  for (const auto& e : fs::directory_iterator(scratch.path(), ec))
    if (ok && IsDriveFolder(e)) ok = CopyTree(e.path(), fs::path(dir) / e.path().filename(), &error);
  if (!ok) {
    // error is filled only by CopyTree, so the colon and the detail are left out when an earlier
    // step failed.
    fprintf(stderr, "krnh machine init: cannot write the machine to %s%s%s\n", dir.c_str(), error.empty() ? "" : ": ",
            error.c_str());
    return kExitUsage;
  }
  const SampleMachine& s = Sample();
  printf(
      "Machine made in %s from the sample machine:\n"
      "  %s/registry.reg   the registry, REGEDIT4\n"
      "  %s/c              drive C: host software %s, bookmark file %s, Favorites %s\n"
      "Run a sign-up on it with: krnh preview FILE.acf --machine %s [--save]\n",
      dir.c_str(), dir.c_str(), dir.c_str(), s.hostDir.c_str(), s.bookmarkFile.c_str(), s.favorites.c_str(),
      dir.c_str());
  return kExitDone;
}

}  // namespace krnh
