// krnh make on random records. A file make writes must read back, through the run's own
// reader on a fresh machine, as exactly the record: every field, and every link as its
// shortcut. A record make refuses must be refused field by field, before the read-back
// check had anything to catch.
//
// Input: entries separated by 0x1E, each a member name, 0x1F and its value: a record field
// ("loginName"), "folder" (opens a folder) or "link" (URL, 0x1F, name). Values may hold
// any other byte.
#include <cstdint>
#include <string>
#include <vector>

#include "config/bookmarks.h"
#include "config/parser.h"
#include "fuzz/fuzz_machine.h"
#include "harness/sample_machine.h"
#include "report/cp1252.h"
#include "tools/krnh/fields.h"
#include "tools/krnh/make.h"

using fuzzmachine::Check;

namespace {

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

krnh::SignupRecord RecordOf(const std::string& input) {
  krnh::SignupRecord record;
  for (const std::string& entry : Split(input, '\x1E')) {
    std::vector<std::string> parts = Split(entry, '\x1F');
    if (parts.size() < 2) continue;
    if (parts[0] == "folder") {
      record.folders.push_back({parts[1], {}});
    } else if (parts[0] == "link" && parts.size() >= 3 && !record.folders.empty()) {
      record.folders.back().links.push_back({parts[1], parts[2]});
    } else {
      int key = krnh::RecordKeyByName(parts[0]);
      if (key >= 0) record.values[key] = parts[1];
    }
  }
  return record;
}

std::string Cp1252(const std::string& utf8, const std::string& input) {
  std::string bytes;
  Check(krnh::Cp1252FromUtf8(utf8, &bytes, nullptr), "a written value is no code page 1252 text", input);
  return bytes;
}

bool NamesAField(const std::string& refusal) {
  if (refusal.compare(0, 10, "bookmarks[") == 0) return true;
  for (int key : krnh::RecordKeys()) {
    std::string name = std::string(krnh::FieldOf(key).name) + ": ";
    if (refusal.compare(0, name.size(), name) == 0) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const krnh::SignupRecord record = RecordOf(input);
  const krnh::MakeResult made = krnh::MakeSignupFile(record);

  if (!made.ok) {
    Check(!made.refusals.empty() && made.bytes.empty(), "a refusal without a reason, or with a file", input);
    for (const std::string& why : made.refusals) {
      Check(NamesAField(why), "a refusal that names no field: " + why, input);
      // The read-back check is the last line of defence; the field checks must come first.
      Check(why.find("reads it back") == std::string::npos && why.find("reads the") == std::string::npos &&
                why.compare(0, 6, "file: ") != 0,
            "only the read-back check caught: " + why, input);
    }
    return 0;
  }

  // CR LF after every line, and nothing that would end the text early.
  const std::string& file = made.bytes;
  Check(file.size() >= 2 && file.compare(file.size() - 2, 2, "\r\n") == 0, "the file does not end in CR LF", input);
  for (size_t i = 0; i < file.size(); ++i) {
    char c = file[i];
    Check(c != '\0' && c != '\x1A', "the file holds a NUL or a Ctrl-Z", input);
    if (c == '\r') Check(i + 1 < file.size() && file[i + 1] == '\n', "a CR without its LF", input);
    if (c == '\n') Check(i > 0 && file[i - 1] == '\r', "an LF without its CR", input);
  }

  // The run's reader on the sample machine gives back the record.
  fuzzmachine::Fresh();
  fuzzmachine::PutFile(fuzzmachine::DeliveredPath(), file);
  BookmarkState bookmarks;
  LoadExistingBookmarks(bookmarks);
  ConfigSettings settings;
  Check(ReadAutoConfigFile(fuzzmachine::DeliveredPath(), settings, bookmarks), "the file was not read", input);
  for (int key : krnh::RecordKeys()) {
    const krnh::FieldInfo& f = krnh::FieldOf(key);
    auto it = record.values.find(key);
    const std::string want = it == record.values.end() ? "" : Cp1252(it->second, input);
    const CString& got = settings.*f.member;
    Check(want == std::string(got.c_str(), (size_t)got.GetLength()),
          std::string(f.name) + " reads back as \"" + hardening::Printable(got.c_str()) + "\", not \"" +
              hardening::Printable(want) + "\"",
          input);
  }
  Check(settings.pop3Given == (record.values.count(kKeyPop3) > 0), "pop3Given reads back wrong", input);

  // Every link is its shortcut, under its folder in Favorites.
  for (const krnh::FolderRecord& folder : record.folders)
    for (const krnh::LinkRecord& link : folder.links) {
      std::string path =
          krnh::Sample().favorites + "\\" + Cp1252(folder.name, input) + "\\" + Cp1252(link.name, input) + ".url";
      std::string text;
      Check(fuzzmachine::GetFile(path, &text), "no shortcut " + hardening::Printable(path), input);
      Check(text == "[InternetShortcut]\r\nURL=" + Cp1252(link.url, input) + "\r\n",
            "shortcut " + hardening::Printable(path) + " holds \"" + hardening::Printable(text) + "\"", input);
    }
  return 0;
}
