// report/: what a run changed on a machine, as people read it. This is the change report,
// looking at a machine through Win32; the sign-up report, the digest and the mask build on
// it. Used by the demo under Wine and by krnh preview on a simulated machine.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/win32.h"

namespace krnh {

// Names Windows compares without regard to case, folded over code page 1252.
using codepage1252::Lower;

struct RegValue {
  DWORD type = 0;
  std::string bytes;
  bool operator==(const RegValue& o) const { return type == o.type && bytes == o.bytes; }
  bool operator!=(const RegValue& o) const { return !(*this == o); }
};

// Every key below (and including) a key, by its full name ("HKEY_CURRENT_USER\\Software\\X"),
// with its values by name. Names compare case-insensitively, as the registry does.
struct NoCaseLess {
  bool operator()(const std::string& a, const std::string& b) const;
};
using KeyValues = std::map<std::string, RegValue, NoCaseLess>;
using RegState = std::map<std::string, KeyValues, NoCaseLess>;

const char* RootName(HKEY root);
void DumpKey(HKEY root, const std::string& path, RegState& out);

// Files by Windows path.
bool ReadBytes(const std::string& path, std::string* out);
// Everything below a folder, relative, backslashes, directories ending in "\\", sorted.
std::vector<std::string> ListTree(const std::string& folder);

// An INI file's text, section by section, keys in their order (names kept as written).
struct IniFile {
  std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> sections;
  const std::string* Find(const std::string& section, const std::string& key) const;
};
IniFile ParseIni(const std::string& text);

// What to look at.
struct Watch {
  std::vector<std::pair<HKEY, std::string>> keys;
  std::vector<std::string> iniFiles;   // shown key by key
  std::vector<std::string> textFiles;  // shown as lines appended (or rewritten)
  std::vector<std::string> folders;    // shown as entries created, with each file's text
};

struct MachineState {
  RegState registry;
  std::map<std::string, std::string> files;                         // path -> bytes; absent when the file is missing
  std::map<std::string, std::map<std::string, std::string>> trees;  // folder -> relative -> bytes ("" for dirs)
};

MachineState Capture(const Watch& watch);

struct ReportOptions {
  // Values shown masked wherever they stand (names compared case-insensitively).
  std::vector<std::string> secretNames = {"POP Password", "ENCRYPT_REGPASSWORD"};
  // Texts that came from a line's secret text under another key (the login of
  // "PASSWORD=xNAME=y"): an INI or registry value holding one is masked too.
  std::vector<std::string> secretTexts;
  bool showSecrets = false;
};

// A value holding one of the options' secret texts.
bool HoldsSecretText(const ReportOptions& o, const std::string& value);

// One change a run made. Changes come grouped by place, in the order a report shows them.
struct Change {
  enum Kind { kIniKey, kRegistryKey, kRegistryValue, kFile, kFolderEntry };
  enum What { kCreated, kChanged, kRemoved, kAppended, kRewritten };
  Kind kind = kIniKey;
  What what = kCreated;
  std::string place;          // the INI file, registry key, text file or folder
  std::string section;        // an INI key's section
  std::string name;           // INI key, registry value name ("" the default value), folder entry
  bool placeCreated = false;  // the INI or text file did not exist before the run
  bool directory = false;     // a folder entry that is a directory
  bool secret = false;        // a value shown masked unless secrets are asked for
  bool hasOld = false;
  // Registry values with their type; INI values, file text and entries with type 0. An
  // appended file's new value is what was appended.
  RegValue oldValue, newValue;
};
std::vector<Change> ListChanges(const Watch& watch, const MachineState& before, const MachineState& after,
                                const ReportOptions& options = ReportOptions());

// The changes from before to after, section by section; "" when nothing changed.
std::string DescribeChanges(const Watch& watch, const MachineState& before, const MachineState& after,
                            const ReportOptions& options = ReportOptions());

// A value as people read it: REG_SZ "text", REG_BINARY 01 00 00 00, ...
std::string FormatValue(const RegValue& v);

}  // namespace krnh
