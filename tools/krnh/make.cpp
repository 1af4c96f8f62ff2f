/*
 * Builds the bytes of a sign-up file from a record, or a list of reasons why it cannot be made,
 * and also reads such a record from JSON. While lines are appended to one output string, the
 * values, folders and links they stand for are kept beside it. When nothing was refused, the
 * finished bytes go back through the module's own reader and are compared with what was kept.
 * Refusals gather in the result instead of stopping the work, so one run can report several. The
 * bytes are handed out when that list is still empty at the end.
 */
#include "tools/krnh/make.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "config/bookmarks.h"
#include "config/config_keys.h"
#include "platform/codepage.h"
#include "report/cp1252.h"
#include "report/usual_machine.h"
#include "tools/krnh/fields.h"
#include "tools/krnh/reader.h"

namespace krnh {

namespace {

// The key table's order; "LOGIN=" rather than "NAME=", which "USERNAME=" and the like hold.
const std::vector<int> kRecordKeys = {kKeyMode,   kKeyLogin, kKeyPassword, kKeyPrimary, kKeySecondary, kKeyHome,
                                      kKeyDomain, kKeySmtp,  kKeyPop3,     kKeyNntp,    kKeyNextUrl};

const char kLineEnd[] = "\r\n";

// A path as Windows matches file names: without case over the whole code page.
std::string Folded(std::string s) {
  for (char& c : s) c = codepage1252::FoldCase(c);
  return s;
}

// Collects one file. The Field and Folder calls come first, in the order their lines shall stand,
// then Verify, then Bytes. It keeps a reference to the caller's result, which must therefore
// outlive it.
class Maker {
 public:
  explicit Maker(MakeResult& result) : r_(result) {}

  // The code page 1252 bytes of a text, refused with the reason when it cannot be one line.
  bool Text(const std::string& what, const std::string& utf8, std::string* bytes) {
    std::string problem;
    if (!Cp1252FromUtf8(utf8, bytes, &problem)) return Refuse(what, "is not code page 1252 text: " + problem);
    // The length 4 is given because the set holds a NUL: built from the bare literal, the string
    // would end before it and a NUL in the text would go unnoticed.
    size_t bad = bytes->find_first_of(std::string("\r\n\x1A\0", 4));
    if (bad == std::string::npos) return true;
    char c = (*bytes)[bad];
    return Refuse(what, c == '\r'   ? "holds a CR, which ends the line"
                        : c == '\n' ? "holds an LF, which ends the line"
                        : c == '\0' ? "holds a NUL, at which the module's line ends"
                                    : "holds a Ctrl-Z, at which the module stops reading the file");
  }

  // The line must be read as its own key, and nothing else.
  bool Line(const std::string& what, int key, const std::string& value) {
    std::string line = std::string(kConfigKeys[key].text) + value;
    // The whole line is searched, not just its start, since a value can hold another key's text
    // and that key may win. The position is required by the call but not used here.
    int at = 0;
    int found = FindDecidingKey(line.c_str(), &at);
    if (found != key)
      return Refuse(what, std::string("holds ") + kConfigKeys[found].text +
                              ", which the module finds first: the line would be read as " + kConfigKeys[found].text);
    // Reached only when the line's own key decides it, so a refused line leaves no trace in the
    // output.
    out_ += line + kLineEnd;
    return true;
  }

  // Checks one value and writes its line. It returns at the first refusal, so a field is reported
  // here at most once, and the checks work on the converted bytes, not on the UTF-8 input.
  void Field(int key, const std::string& utf8) {
    const FieldInfo& f = FieldOf(key);
    std::string value;
    if (!Text(f.name, utf8, &value)) return;
    // A limit of 0 means none. The size is that of the code page 1252 bytes, so "é" counts as one
    // although it takes two bytes in UTF-8.
    size_t limit = FieldLimit(key);
    if (limit && value.size() > limit) {
      Refuse(f.name,
             "has " + std::to_string(value.size()) + " characters; " + f.where + " keeps " + std::to_string(limit));
      return;
    }
    // Worked out for every kind of field but refused only for the user name, server name and web
    // address kinds below; a password may begin or end with a blank.
    bool blanks = !value.empty() &&
                  (value.front() == ' ' || value.front() == '\t' || value.back() == ' ' || value.back() == '\t');
    switch (f.kind) {
      case kModeField:
        if (!IsRunMode(value)) {
          Refuse(f.name, "is none of \"Configuration\", \"Add User\", \"Cancel\"");
          return;
        }
        break;
      case kSecretField:
        if (PasswordHasNoStorableForm(value)) {
          Refuse(f.name, "has no scrambled form that the host INI file keeps, at any start index");
          return;
        }
        break;
      case kNameServer:
        // An empty address passes and gives a line with a key and no value.
        if (!value.empty() && !IsDottedQuad(value)) {
          Refuse(f.name, "is not four decimal numbers 0-255 joined by dots: the dial-up entry would get " +
                             DialUpAddress(value));
          return;
        }
        break;
      case kUserName:
      case kServerName:
      case kWebAddress:
        if (blanks) {
          Refuse(f.name, "has a blank at its start or end, which the host INI file drops");
          return;
        }
        break;
      default: break;
    }
    // Needs two characters, since a lone quote is its own front and back. "abc" between two equal
    // quotes counts as quoted; with a double quote before and a single one after, it does not.
    bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
    switch (f.kind) {
      case kUserName:
      case kServerName:
      case kWebAddress:
      case kNameServer:
        if (quoted) {
          Refuse(f.name,
                 "stands in quotes, which the host INI file's reader takes off: the host software would "
                 "read another value than the other settings");
          return;
        }
        break;
      default: break;
    }
    if (!Line(f.name, key, value)) return;
    // Kept only once the line is written, so an entry here means that the key stands in the file,
    // even with an empty value. Verify relies on this for the POP3 server.
    expected_[key] = value;
  }

  // The name checks are chained through ok, so the first refusal ends them. The links are still
  // checked after a refused name, to report their faults in the same run; the incomplete output is
  // then never handed out.
  void Folder(size_t index, const FolderRecord& folder) {
    std::string where = "bookmarks[" + std::to_string(index) + "]";
    std::string name;
    bool ok = Text(where + ".folder", folder.name, &name);
    if (ok && name.empty()) ok = Refuse(where + ".folder", "is empty: no folder is made");
    // The run takes out a folder name's first "/"; no way to write one it keeps.
    if (ok && name.find('/') != std::string::npos) ok = Refuse(where + ".folder", "holds \"/\", which the run removes");
    if (ok && !IsPlainFolderName(name.c_str()))
      ok = Refuse(where + ".folder", "cannot be a directory under Favorites (\\ : < > \" | ? * or a device name)");
    if (ok && FolderDirectoryName(name.c_str()) != name.c_str())
      ok = Refuse(where + ".folder", "ends in a dot or blank, which Windows drops from the directory's name");
    if (ok) ok = Line(where + ".folder", kKeyFolder, name);
    if (ok) folders_.push_back(name);
    for (size_t i = 0; i < folder.links.size(); ++i)
      Link(where + ".links[" + std::to_string(i) + "]", name, folder.links, i);
    // Written directly, as the end line has no value that could bring in another key. It is needed
    // for a folder without links too.
    out_ += std::string(kConfigKeys[kKeyBookEnd].text) + kLineEnd;
  }

  void Link(const std::string& where, const std::string& folder, const std::vector<LinkRecord>& links, size_t i) {
    std::string url, name;
    bool ok = Text(where + ".url", links[i].url, &url);
    // Text stands before "&& ok" so that it runs even when the URL was refused; the other way
    // round, a fault in the name would stay hidden.
    ok = Text(where + ".name", links[i].name, &name) && ok;
    if (!ok) return;
    // From here the URL and the name are judged separately, so both can be refused in one call. ok
    // never returns to true once a check has failed.
    if (url.empty()) ok = Refuse(where + ".url", "is empty");
    if (url.find(',') != std::string::npos)
      ok = Refuse(where + ".url", "holds a comma, where the module ends the URL (write it as %2C)");
    if (name.empty()) ok = Refuse(where + ".name", "is empty: the shortcut would be named \".url\"");
    else if (name[0] == ' ' || name[0] == '\t')
      ok = Refuse(where + ".name",
                  "starts with a blank, which the bookmark and its shortcut would keep (the file "
                  "puts the one blank after the comma by itself)");
    else if (!IsPlainShortcutName(name.c_str()))
      ok = Refuse(where + ".name", "cannot be a shortcut file name (\\ / : < > \" | ? * or a device name)");
    else if (!ShortcutPathFits(kUsualFavorites, folder.c_str(), name.c_str()))
      ok = Refuse(where + ".name",
                  "makes a shortcut path longer than Windows' 260 characters under " + std::string(kUsualFavorites));
    // Comparing with the link just before is enough: between the last link of one folder and the
    // first of the next stand an end line and a folder line.
    if (i > 0 && links[i].url == links[i - 1].url && links[i].name == links[i - 1].name)
      ok = Refuse(where, "is the link before it again: a line repeated directly after itself is read once");
    // Windows names files without regard to letter case: another link of that name would
    // replace the first one's shortcut.
    if (ok) {
      // emplace leaves an existing entry alone and returns it. In one folder, "Home" and "HOME"
      // fold to the same key but store different text, so the second is refused; the very same
      // link further down stores equal text and passes. The map spans all folders, so a folder
      // listed twice is covered too.
      auto same = shortcuts_.emplace(Folded(folder + "\\" + name), url + "," + name);
      if (!same.second && same.first->second != url + "," + name)
        ok = Refuse(where + ".name", "names a shortcut of its folder again, which would replace the other one");
    }
    // One blank after the comma: the module drops the character that follows it.
    if (ok && Line(where, kKeyBook, url + ", " + name)) bookmarks_.push_back({folder, url, name});
  }

  // The module's reader must give back every field and bookmark as the record meant it.
  void Verify() {
    ModuleReading back = ReadAsModule(out_);
    if (!back.ok) {
      Refuse("file", back.error);
      return;
    }
    for (const ReadLineInfo& line : back.lines)
      if (line.outcome != kLineApplied) Refuse("file", "a line the module does not apply: " + Readable(line.text));
    // Goes over all record keys, not just those given: a key without a line must read back empty,
    // which catches a value that landed in the wrong field.
    for (int key : kRecordKeys) {
      const FieldInfo& f = FieldOf(key);
      auto it = expected_.find(key);
      std::string want = it == expected_.end() ? "" : it->second;
      std::string got = (back.settings.*f.member).c_str();
      if (got != want) Refuse(f.name, "the module reads it back as \"" + Readable(got) + "\"");
    }
    // Compared by presence, because an empty POP3 line and a missing one give the same empty text
    // in the loop above.
    if (back.settings.pop3Given != (expected_.count(kKeyPop3) > 0)) Refuse("pop3Server", "pop3Given reads back wrong");
    if (back.folders != folders_) Refuse("bookmarks", "the module reads the folders back otherwise");
    bool same = back.bookmarks.size() == bookmarks_.size();
    // With different sizes, same is already false and the loop does not start, so no index runs
    // past the shorter list.
    for (size_t i = 0; same && i < bookmarks_.size(); ++i)
      same = back.bookmarks[i].folder == bookmarks_[i].folder && back.bookmarks[i].url == bookmarks_[i].url &&
             back.bookmarks[i].name == bookmarks_[i].name;
    if (!same) Refuse("bookmarks", "the module reads the links back otherwise");
  }

  const std::string& Bytes() const { return out_; }

  // Always returns false, so that a check can record its reason and fail in one statement.
  bool Refuse(const std::string& what, const std::string& why) {
    r_.refusals.push_back(what + ": " + why);
    return false;
  }

 private:
  MakeResult& r_;
  std::string out_;
  // Config key to the code page 1252 bytes written for it.
  std::map<int, std::string> expected_;
  std::vector<std::string> folders_;
  std::vector<Bookmark> bookmarks_;
  std::map<std::string, std::string> shortcuts_;  // folded folder\name -> URL,name
};

// "line L, column C" of the byte a parse stopped at (counted from 1, as the parser does).
std::string JsonPosition(const std::string& text, size_t byte) {
  size_t end = std::min(byte ? byte - 1 : 0, text.size());
  size_t line = 1, column = 1;
  for (size_t i = 0; i < end; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// The parser's reason without its prefix, and without the text it last read, which may be
// the password.
std::string JsonReason(const std::string& what) {
  std::string reason = what;
  size_t at = reason.find("syntax error");
  if (at != std::string::npos) reason = reason.substr(at);
  size_t read = reason.find("; last read");
  if (read != std::string::npos) {
    // Searched from the back, as the quoted text may itself hold these words. "invalid literal;
    // last read: 'abc'; expected string" becomes "invalid literal; expected string"; the + 1 takes
    // the closing quote along. Without an "expected" part, everything from "; last read" on is
    // cut.
    size_t expected = reason.rfind("'; expected ");
    reason.erase(read, expected == std::string::npos || expected < read ? std::string::npos : expected + 1 - read);
  }
  return reason;
}

}  // namespace

const std::vector<int>& RecordKeys() { return kRecordKeys; }

// Gives -1 for a name outside the record keys, so keys such as those of the bookmark lines cannot
// be set by name.
int RecordKeyByName(const std::string& name) {
  for (int key : kRecordKeys)
    if (name == FieldOf(key).name) return key;
  return -1;
}

MakeResult MakeSignupFile(const SignupRecord& record) {
  MakeResult r;
  Maker maker(r);
  if (!record.values.count(kKeyMode))
    maker.Refuse("configMode",
                 "is missing: without MODE= no choice is recorded, autodial is left alone and the "
                 "browser stays open");
  // Walks the fixed key order instead of the record's own, so the lines come out in the same order
  // for every record.
  for (int key : kRecordKeys) {
    auto it = record.values.find(key);
    if (it != record.values.end()) maker.Field(key, it->second);
  }
  // The loop above passes over keys that are not record fields; here they are refused rather than
  // silently dropped.
  for (const auto& v : record.values)
    if (RecordKeyByName(FieldOf(v.first).name) != v.first) maker.Refuse(FieldOf(v.first).name, "is no record field");
  for (size_t i = 0; i < record.folders.size(); ++i) maker.Folder(i, record.folders[i]);
  // Verify can add refusals itself, so ok is set after it.
  if (r.refusals.empty()) maker.Verify();
  r.ok = r.refusals.empty();
  if (r.ok) r.bytes = maker.Bytes();
  return r;
}

// Stops at the first error, unlike the making of the file. The values gather in a local record
// that is copied out at the end, so the caller's record is unchanged on failure.
bool RecordFromJson(const std::string& text, SignupRecord* record, std::string* error) {
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    *error = "the record is not JSON: " + JsonPosition(text, e.byte) + ": " + JsonReason(e.what());
    return false;
  }
  if (!doc.is_object()) {
    *error = "the record is not a JSON object";
    return false;
  }
  SignupRecord out;
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    const std::string& name = it.key();
    if (name == "bookmarks") {
      if (!it->is_array()) {
        *error = "bookmarks: not a list of folders";
        return false;
      }
      for (size_t i = 0; i < it->size(); ++i) {
        const nlohmann::json& f = (*it)[i];
        std::string where = "bookmarks[" + std::to_string(i) + "]";
        // The order matters: contains must come before the [] lookup, which on a constant JSON
        // object requires the member to exist.
        if (!f.is_object() || !f.contains("folder") || !f["folder"].is_string()) {
          *error = where + ": a folder is {\"folder\": NAME, \"links\": [...]}";
          return false;
        }
        FolderRecord folder;
        folder.name = f["folder"].get<std::string>();
        for (auto m = f.begin(); m != f.end(); ++m)
          if (m.key() != "folder" && m.key() != "links") {
            *error = where + "." + m.key() + ": no such member of a folder";
            return false;
          }
        if (f.contains("links")) {
          if (!f["links"].is_array()) {
            *error = where + ".links: not a list";
            return false;
          }
          for (size_t k = 0; k < f["links"].size(); ++k) {
            const nlohmann::json& l = f["links"][k];
            // Exactly two members, with both names present, rules out any further member without a
            // loop like the folder's.
            if (!l.is_object() || l.size() != 2 || !l.contains("url") || !l.contains("name") || !l["url"].is_string() ||
                !l["name"].is_string()) {
              *error = where + ".links[" + std::to_string(k) + "]: a link is {\"url\": URL, \"name\": NAME}";
              return false;
            }
            folder.links.push_back({l["url"].get<std::string>(), l["name"].get<std::string>()});
          }
        }
        out.folders.push_back(folder);
      }
      continue;
    }
    int key = RecordKeyByName(name);
    if (key < 0) {
      *error = name + ": no such field of a record";
      return false;
    }
    // null counts as not given and writes no line, while "" writes the key with an empty value.
    // The name is looked up first, so an unknown one fails even with null.
    if (it->is_null()) continue;
    if (!it->is_string()) {
      *error = name + ": not a text";
      return false;
    }
    out.values[key] = it->get<std::string>();
  }
  *record = out;
  return true;
}

}  // namespace krnh
