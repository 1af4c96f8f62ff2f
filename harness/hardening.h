// What the hardening checks share: a snapshot of everything on a machine a run could
// change by mistake, the list of what it may change, and plain models of the file reader
// and of the bookmark file to hold the module's results against. Used by the fault
// sweep, the hostile files and the fuzz targets.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "harness/sample_machine.h"
#include "platform/win32.h"

namespace hardening {

// ---- Snapshots ----------------------------------------------------------------------
// Files by upper-case Windows path ("C:\\WINDOWS\\WIN.INI"): directories as "<dir>",
// files by their bytes (on the host) or their size and time (under Wine, where the drive
// is large). Keys by upper-case full name ("HKEY_CURRENT_USER\\SOFTWARE\\X") with their
// values as text; a key without values is present with an empty set.
struct Snapshot {
  std::map<std::string, std::string> files;
  std::map<std::string, std::set<std::string>> keys;
};
Snapshot Capture();

// What a run may change: everything inside these folders, these files, and these keys
// with everything below them.
struct Targets {
  std::vector<std::string> folders;
  std::vector<std::string> files;
  std::vector<std::pair<HKEY, std::string>> keys;
};
// A sample machine's targets (harness/sample_machine.h) plus extra files, such as
// the delivered file, which the run deletes.
Targets SampleTargets(const std::vector<std::string>& extraFiles = {});
Targets TargetsOf(const krnh::SampleMachine& layout, const std::vector<std::string>& extraFiles = {});

// Every change from before to after outside the targets, one readable line each.
std::vector<std::string> StrayChanges(const Snapshot& before, const Snapshot& after, const Targets& targets);
// The changes inside one folder: paths relative to it, as "+name", "-name" or "*name".
std::vector<std::string> ChangesBelow(const Snapshot& before, const Snapshot& after, const std::string& folder);

// Open file descriptors of this process (host); -1 where they cannot be counted.
int OpenFiles();
// Open registry key handles (host); -1 under Wine.
int OpenKeys();

// ---- Models -------------------------------------------------------------------------
// The lines a text-mode read of these bytes gives, as the module's line reader hands
// them on: Ctrl-Z ends the text, CR LF reads as one newline, every piece runs up to and
// including its newline (the last may have none), and a NUL byte ends a piece's text,
// which then has no newline either.
std::vector<std::string> TextModeLines(const std::string& bytes);
// The duplicate search as the run made it line by line: whether any of the lines holds the
// text (an empty text is held by any line).
bool HeldByALine(const std::vector<std::string>& lines, const std::string& text);

struct ModelSettings {
  std::string configMode, loginName, password, primaryDns, secondaryDns, homePage, mailDomain, smtpServer, pop3Server,
      nntpServer, nextUrl;
  bool pop3Given = false;
  // Whether any line was taken for a key; without one the run changes nothing.
  bool anyLineApplied = false;
  // The bookmark lines met, in order: key index (12 FOLDER=, 13 BOOK=, 14 BOOKEND=) and value.
  std::vector<std::pair<int, std::string>> bookmarkLines;
};
// The fifteen keys in the order they are tested.
extern const char* const kKeys[15];
ModelSettings ModelRead(const std::string& fileBytes);

// What the bookmark steps append to a bookmark file holding `existing`, for these
// bookmark lines (as ModelRead lists them), with a Favorites folder known and every
// append succeeding; with `finished`, the closing step after the file as well. The
// text is as written, before CR LF translation.
std::string ModelBookmarkAppends(const std::string& existing, const std::vector<std::pair<int, std::string>>& lines,
                                 bool finished = true);
// Whether every folder header in these appended lines ("<DT><H3>" at a line's start) has
// exactly one folder end ("  </DL><P>") after it, innermost first; LF or CR LF lines.
bool FolderBlocksBalanced(const std::string& appended);
// The bytes on disk after a text-mode append of `appended` to a file of `existing`
// bytes: "a+" drops one Ctrl-Z that ends the file, each newline is stored as CR LF.
std::string AppendedBytes(const std::string& existing, const std::string& appended);

// A profile file's keys as the profile functions see them: lines end at CR LF, LF or a
// lone CR; names and values trimmed; sections by name as written.
struct IniEntry {
  std::string section, key, value;
};
std::vector<IniEntry> IniEntries(const std::string& bytes);
// The record's plain values as the profile functions read them back after a run: each
// settings value cut to its field, ended at a line break, its ends trimmed.
struct RecordValue {
  const char* key;
  std::string value;
};
std::vector<RecordValue> ExpectedRecord(const ModelSettings& settings);
// The host INI record keys a run may write, besides those the host software left.
bool IsRecordKey(const std::string& key);

// Upper-case ASCII, as snapshots name files and keys.
std::string Upper(std::string s);

// "\x01" for unprintable bytes, and long texts cut, for failure messages.
std::string Printable(const std::string& text, size_t limit = 200);

}  // namespace hardening
