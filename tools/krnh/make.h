// krnh make: a sign-up file from a subscriber record, written only when the module's own
// reader gives back exactly the record.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace krnh {

struct LinkRecord {
  std::string url;
  std::string name;
};

struct FolderRecord {
  std::string name;
  std::vector<LinkRecord> links;
};

// Texts in UTF-8, as people and JSON write them; the file gets code page 1252.
struct SignupRecord {
  // By ConfigKeyId of the key that writes the field (kKeyLogin for the login name). A
  // field that is absent gets no line; an empty text gets the key with nothing after it.
  std::map<int, std::string> values;
  std::vector<FolderRecord> folders;
};

// The keys a record can set, in the order the file gives them, and the record's member
// name for each (the ConfigSettings field).
const std::vector<int>& RecordKeys();
int RecordKeyByName(const std::string& name);

struct MakeResult {
  bool ok = false;
  std::string bytes;                  // the file, when ok
  std::vector<std::string> refusals;  // "field: reason", when not
};

MakeResult MakeSignupFile(const SignupRecord& record);

// A record from its JSON form: {"configMode": "...", ..., "bookmarks": [{"folder": "...",
// "links": [{"url": "...", "name": "..."}]}]}. False with the reason in *error.
bool RecordFromJson(const std::string& text, SignupRecord* record, std::string* error);

}  // namespace krnh
