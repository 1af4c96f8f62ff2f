/*
 * Turns snapshots of a machine taken around a sign-up run into plain text, and can put the machine
 * back as a snapshot holds it. The small helpers look up files and values in a snapshot, sort
 * registry keys by program and name bookmark lines, and the public functions combine their
 * results. The run summary, the rule notes and the grouped report compare the state before a run
 * with the state after it. The landing table instead compares the after states of two runs, once
 * for each line it varies. Its callback must start each varied run from the state the base run
 * started from, or leftovers of an earlier run would show up as differences.
 */
#include "report/digest.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <sstream>

#include "config/host_ini.h"
#include "platform/files.h"
#include "report/mask.h"

namespace krnh {

namespace {

// Windows ignores case in registry paths, so keys are compared in lower case; the same test serves
// sign-up keys and bookmark tags.
bool SameText(const std::string& a, const std::string& b) { return Lower(a) == Lower(b); }

// The key itself or one below it.
bool UnderKey(const std::string& key, const std::string& prefix) {
  // The character after the prefix must be a backslash, or a sibling with a longer name would
  // pass: for the prefix "HKEY_USERS\Software\Netscape" the key "HKEY_USERS\Software\Netscape2"
  // has a "2" there and is refused. The equal-size case is tested first, so the index stays inside
  // the key.
  return key.size() >= prefix.size() && SameText(key.substr(0, prefix.size()), prefix) &&
         (key.size() == prefix.size() || key[prefix.size()] == '\\');
}

// Splits at line feeds and drops one carriage return from each line end. Blank lines are kept, so
// indexes match the file: "a\r\n\r\nb" gives "a", "" and "b". A final line feed adds no extra
// empty line, and empty text gives no lines.
std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

// A line without "=" gives an empty key, which matches no key name, so callers need no separate
// test for such lines.
std::string KeyOf(const std::string& line) {
  size_t eq = line.find('=');
  return eq == std::string::npos ? "" : line.substr(0, eq);
}

// ---- Programs ----------------------------------------------------------------------

enum Program { kHost, kNavigator, kExplorer, kMailNews, kWindows, kOther, kPrograms };

// Indexed by Program, so the titles must stay in the order of the enum. kPrograms is the count and
// not a program; it sizes this array and bounds the loop in ChangesByProgram.
const char* const kProgramTitles[kPrograms] = {"Host software",
                                               "Netscape Navigator",
                                               "Internet Explorer",
                                               "Internet Mail and News",
                                               "Windows: dial-up networking and autodial",
                                               "Other"};

// One registry prefix and its two names. The program picks the section in ChangesByProgram, the
// label names the place in the landing table, and rows may share a program yet differ in label, as
// "Internet Mail" and "Internet News" do.
struct KeyClass {
  const char* prefix;
  Program program;
  const char* label;  // a place's program, as the line table names it
};

// Longer prefixes first: the first that holds a key names it.
const KeyClass kKeyClasses[] = {
    {"HKEY_CURRENT_USER\\Software\\Netscape", kNavigator, "Navigator"},
    {"HKEY_USERS\\Software\\Netscape", kNavigator, "Navigator"},
    {"HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer", kExplorer, "Internet Explorer"},
    {"HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Mail and News\\Mail", kMailNews, "Internet Mail"},
    {"HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Mail and News\\News", kMailNews, "Internet News"},
    {"HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Mail and News", kMailNews, "Internet Mail and News"},
    {"HKEY_CURRENT_USER\\RemoteAccess", kWindows, "autodial"},
    {"HKEY_USERS\\.Default\\RemoteAccess", kWindows, "autodial"},
    {"HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\Winsock\\Autodial", kWindows, "autodial"},
    {"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", kWindows, "autodial"},
};

// The result points into kKeyClasses itself, and DifferingPlaces relies on that: it subtracts the
// start of the table to get the row's rank. Null means that no row holds the key.
const KeyClass* ClassOf(const std::string& key) {
  for (const KeyClass& c : kKeyClasses)
    if (UnderKey(key, c.prefix)) return &c;
  return nullptr;
}

// A key outside the table falls to kOther, so it still gets a section in the grouped report. No
// row names kHost, so registry changes are not listed under the host software.
Program ProgramOfKey(const std::string& key) {
  const KeyClass* c = ClassOf(key);
  return c ? c->program : kOther;
}

// The path is compared exactly, case included, so it must be spelled as the watch spells it.
bool IsBookmarkFile(const Watch& watch, const std::string& path) {
  return std::find(watch.textFiles.begin(), watch.textFiles.end(), path) != watch.textFiles.end();
}

// ---- Reading a run -----------------------------------------------------------------

const std::string* FileIn(const MachineState& s, const std::string& path) {
  // Null means the snapshot has no such file, which is different from an empty one. The pointer
  // leads into the snapshot and is good only as long as that map entry is.
  auto it = s.files.find(path);
  return it == s.files.end() ? nullptr : &it->second;
}

// The lines a run added to a text file (all of it when it was rewritten).
std::vector<std::string> AddedLines(const MachineState& before, const MachineState& after, const std::string& path) {
  const std::string* was = FileIn(before, path);
  const std::string* now = FileIn(after, path);
  if (!now) return {};
  // When the old content is a prefix of the new, just the tail counts: "a\n" grown to "a\nb\n"
  // gives "b". An unchanged file has an empty tail and gives nothing. A file that was absent
  // before, or whose beginning changed, falls through and counts in full.
  if (was && now->compare(0, was->size(), *was) == 0) return TextLines(now->substr(was->size()));
  return TextLines(*now);
}

// Folder entries added or changed, relative to their folder.
std::vector<std::string> ChangedEntries(const MachineState& before, const MachineState& after,
                                        const std::string& folder, bool directories) {
  // Walks the later snapshot, so an entry the run removed is not reported. The flag picks one kind
  // for each call, directories or files.
  std::vector<std::string> out;
  auto at = after.trees.find(folder);
  if (at == after.trees.end()) return out;
  auto bt = before.trees.find(folder);
  for (const auto& e : at->second) {
    // A trailing backslash is what marks a directory among the tree entries; RestoreMachine
    // depends on the same mark.
    bool dir = !e.first.empty() && e.first.back() == '\\';
    if (dir != directories) continue;
    bool same = bt != before.trees.end() && bt->second.count(e.first) && bt->second.at(e.first) == e.second;
    if (!same) out.push_back(e.first);
  }
  return out;
}

// Null covers both a missing key and a missing value, so callers can test for either in one step.
const RegValue* ValueIn(const MachineState& s, const std::string& key, const std::string& name) {
  auto k = s.registry.find(key);
  if (k == s.registry.end()) return nullptr;
  auto v = k->second.find(name);
  return v == k->second.end() ? nullptr : &v->second;
}

// True for a value that is new or different after the run. A value the run deleted gives false,
// since there is no later value to compare.
bool ValueChanged(const MachineState& before, const MachineState& after, const std::string& key,
                  const std::string& name) {
  const RegValue* a = ValueIn(after, key, name);
  const RegValue* b = ValueIn(before, key, name);
  return a && (!b || *a != *b);
}

// Whether the run changed a value below a key whose name holds `part`.
bool ChangedBelow(const MachineState& before, const MachineState& after, const std::string& prefix,
                  const char* part = "") {
  // The part is looked for in the whole key path, not in value names, and without regard to case;
  // the default empty part matches each path. A new key without values does not count, because the
  // answer rests on values.
  for (const auto& key : after.registry) {
    if (!UnderKey(key.first, prefix) || Lower(key.first).find(Lower(part)) == std::string::npos) continue;
    for (const auto& v : key.second)
      if (ValueChanged(before, after, key.first, v.first)) return true;
  }
  return false;
}

// Zero takes the plural, which matters when a run adds a folder and no links: "0 bookmarks in 1
// folder".
std::string Count(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// ---- Places ------------------------------------------------------------------------

// What a host record value holds. The password's scrambled form starts at an index taken
// from the clock, so two runs with one password store it differently: compare it clear.
std::string HeldValue(const std::string& key, const std::string& value) {
  // The first byte, 33 to 52, carries the start index as its distance from 33: byte 35 means index
  // 2. The bytes after it are the scrambled password, hence a result one byte shorter. Other keys,
  // and values whose first byte is outside that range, are compared as stored.
  if (!SameText(key, "ENCRYPT_REGPASSWORD") || value.empty() || value[0] < 33 || value[0] > 52) return value;
  std::string clear(value.size() - 1, '\0');
  ScrambleBytes(reinterpret_cast<const unsigned char*>(value.data()) + 1, reinterpret_cast<unsigned char*>(&clear[0]),
                value[0] - 33, (int)clear.size());
  return clear;
}

// A list in order of first finding, without repeats. The set joins program and item with a line
// feed, so that the pairs "a", "bc" and "ab", "c" do not become the same entry.
class Places {
 public:
  void Add(const std::string& program, const std::string& item) {
    if (seen_.insert(program + "\n" + item).second) list_.push_back({program, item});
  }
  std::vector<Place> list() const { return list_; }

 private:
  std::vector<Place> list_;
  std::set<std::string> seen_;
};

// The wording of the result is also read by code: RunSummary counts items by the start "folder "
// or an opening quote, and RuleNotes compares the whole folder form. Change it here and both must
// follow.
std::string BookmarkItem(const std::string& line) {
  std::string l = line;
  // On a blank line the search finds nothing and returns npos, so the erase empties the string and
  // the result is the plain form: line "".
  l.erase(0, l.find_first_not_of(" \t"));
  size_t h3 = l.find("<H3>"), h3end = l.find("</H3>");
  if (h3 != std::string::npos && h3end != std::string::npos && h3end > h3)
    return "folder \"" + l.substr(h3 + 4, h3end - h3 - 4) + "\"";
  // The link's text starts after the first quote that is followed by ">". In <DT><A
  // HREF="u">Home</A> that quote is at 14, so the text runs from 16 to the closing tag at 20 and
  // gives "Home".
  size_t a = l.find("\">"), aend = l.find("</A>");
  if (l.compare(0, 12, "<DT><A HREF=") == 0 && a != std::string::npos && aend != std::string::npos && aend > a)
    return "\"" + l.substr(a + 2, aend - a - 2) + "\"";
  if (SameText(l, "</DL><P>")) return "folder end";
  if (SameText(l, "<DL><p>")) return "list start";
  return "line \"" + l + "\"";
}

// Items of `a` that `b` does not hold as often (a multiset difference).
std::vector<std::string> Missing(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  // Each item of b cancels one equal item of a: with x twice in a and once in b, the first x uses
  // up the count and the second is returned. The order of a is kept.
  std::map<std::string, int> left;
  for (const std::string& s : b) left[s]++;
  std::vector<std::string> out;
  for (const std::string& s : a)
    if (left[s]-- <= 0) out.push_back(s);
  return out;
}

// Keys one side has and the other has not, without those below one already named.
bool KeyPlaces(const MachineState& a, const MachineState& b, Places& places) {
  // Collects the topmost keys that a has and b lacks. Skipping the keys below them works because a
  // parent comes up before its subkeys. The result tells whether any were found, even if Places
  // already held them all.
  std::vector<std::string> named;
  for (const auto& key : a.registry) {
    if (b.registry.count(key.first)) continue;
    bool below = false;
    for (const std::string& n : named) below |= UnderKey(key.first, n);
    if (below) continue;
    named.push_back(key.first);
    const KeyClass* c = ClassOf(key.first);
    // Drops the class prefix and the backslash after it. A key equal to its prefix has no such
    // backslash, so the start is capped at the key's length, where substr would otherwise throw.
    // The empty rest is then replaced by the last path part, such as "Netscape".
    std::string rel = c ? key.first.substr(std::min(key.first.size(), strlen(c->prefix) + 1)) : key.first;
    if (rel.empty()) rel = key.first.substr(key.first.rfind('\\') + 1);
    places.Add(c ? c->label : "registry", "key " + rel);
  }
  return !named.empty();
}

}  // namespace

std::vector<std::string> SignupLines(const std::string& text) { return TextLines(text); }

// Letters keep their case and digits stay digits, so the value keeps its length and shape:
// "FOLDER=Zed9" becomes "FOLDER=Aef0". Other bytes stay as they are, those above 0x7F included. An
// index past the end varies nothing, and each line written ends in a bare line feed.
std::string VaryLine(const std::vector<std::string>& lines, size_t index) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i];
    if (i == index) {
      size_t eq = line.find('=');
      if (eq == std::string::npos || eq + 1 == line.size()) continue;  // nothing to vary: the line goes
      for (size_t j = eq + 1; j < line.size(); ++j) {
        char& c = line[j];
        if (c >= 'a' && c <= 'z') c = c == 'z' ? 'a' : (char)(c + 1);
        else if (c >= 'A' && c <= 'Z') c = c == 'Z' ? 'A' : (char)(c + 1);
        else if (c >= '0' && c <= '9') c = c == '9' ? '0' : (char)(c + 1);
      }
    }
    out += line + "\n";
  }
  return out;
}

std::vector<Place> DifferingPlaces(const Watch& watch, const RunResult& a, const RunResult& b) {
  Places places;
  // The host record.
  for (const std::string& path : watch.iniFiles) {
    const std::string* fa = FileIn(a.after, path);
    const std::string* fb = FileIn(b.after, path);
    IniFile ia = fa ? ParseIni(*fa) : IniFile(), ib = fb ? ParseIni(*fb) : IniFile();
    // Both sides are walked, since a key may exist on just one of them; what is found twice is
    // dropped by Places. The section is not part of the name, so equal keys in two sections show
    // as one place.
    for (const IniFile* side : {&ia, &ib})
      for (const auto& section : side->sections)
        for (const auto& kv : section.second) {
          const std::string* va = ia.Find(section.first, kv.first);
          const std::string* vb = ib.Find(section.first, kv.first);
          if (!va || !vb || HeldValue(kv.first, *va) != HeldValue(kv.first, *vb)) places.Add("host record", kv.first);
        }
  }
  // The dial-up entry.
  size_t entries = std::max(a.outcome.dialEntries.size(), b.outcome.dialEntries.size());
  for (size_t i = 0; i < entries; ++i) {
    // Entries are paired by position. When one run made more of them, the surplus gives a single
    // "entry" place and there is nothing to compare field by field.
    if (i >= a.outcome.dialEntries.size() || i >= b.outcome.dialEntries.size()) {
      places.Add("dial-up", "entry");
      continue;
    }
    const DialEntry &x = a.outcome.dialEntries[i], &y = b.outcome.dialEntries[i];
    if (x.name != y.name) places.Add("dial-up", "entry name");
    if (x.deviceName != y.deviceName || x.deviceType != y.deviceType) places.Add("dial-up", "device");
    if (x.areaCode != y.areaCode || x.localNumber != y.localNumber) places.Add("dial-up", "number");
    if (x.dns != y.dns) places.Add("dial-up", "name server");
    if (x.dnsAlt != y.dnsAlt) places.Add("dial-up", "second name server");
    if (x.options != y.options) places.Add("dial-up", "options");
    // If just one run set dial parameters, the user name and the password both count as different,
    // whatever the fields hold.
    if (x.hasDialParams != y.hasDialParams || x.userName != y.userName) places.Add("dial-up", "user name");
    if (x.hasDialParams != y.hasDialParams || x.password != y.password) places.Add("dial-up", "password");
  }
  // Registry values, key by key in the order of the classes above, then the rest.
  std::vector<std::pair<int, std::string>> keys;
  // The union of both runs' keys, ignoring case, so that a key spelled differently in the two runs
  // is handled once.
  std::set<std::string, NoCaseLess> allKeys;
  for (const auto& k : a.after.registry) allKeys.insert(k.first);
  for (const auto& k : b.after.registry) allKeys.insert(k.first);
  for (const std::string& k : allKeys) {
    const KeyClass* c = ClassOf(k);
    // The rank is the key's row in the table. Keys without a class get the number one past the
    // last row and so sort behind all the others.
    keys.push_back({c ? (int)(c - kKeyClasses) : (int)(sizeof kKeyClasses / sizeof *kKeyClasses), k});
  }
  // The sort has to be stable: it compares ranks alone, and keys of equal rank keep the order the
  // set gave them.
  std::stable_sort(
      keys.begin(), keys.end(),
      [](const std::pair<int, std::string>& x, const std::pair<int, std::string>& y) { return x.first < y.first; });
  for (const auto& k : keys) {
    const KeyClass* c = ClassOf(k.second);
    std::set<std::string, NoCaseLess> names;
    for (const MachineState* s : {&a.after, &b.after}) {
      auto it = s->registry.find(k.second);
      if (it != s->registry.end())
        for (const auto& v : it->second) names.insert(v.first);
    }
    for (const std::string& n : names) {
      const RegValue* va = ValueIn(a.after, k.second, n);
      const RegValue* vb = ValueIn(b.after, k.second, n);
      // A value that one run lacks counts as a difference. The unnamed value of a key is shown as
      // "(default)".
      if (!va || !vb || *va != *vb) places.Add(c ? c->label : k.second, n.empty() ? "(default)" : n);
    }
  }
  // Named from the first run where it can be.
  if (!KeyPlaces(a.after, b.after, places)) KeyPlaces(b.after, a.after, places);
  // Bookmarks and shortcuts.
  for (const std::string& path : watch.textFiles) {
    const std::string* fa = FileIn(a.after, path);
    const std::string* fb = FileIn(b.after, path);
    std::vector<std::string> la = fa ? TextLines(*fa) : std::vector<std::string>();
    std::vector<std::string> lb = fb ? TextLines(*fb) : std::vector<std::string>();
    std::vector<std::string> differ = Missing(la, lb);
    // A line that merely changed is missing in both directions. Looking the other way just when
    // the first finds nothing names it once, by the text of run a.
    if (differ.empty()) differ = Missing(lb, la);
    for (const std::string& line : differ) places.Add("Navigator bookmark", BookmarkItem(line));
  }
  for (const std::string& folder : watch.folders) {
    static const std::map<std::string, std::string> kNone;
    auto ta = a.after.trees.find(folder), tb = b.after.trees.find(folder);
    const auto& ea = ta == a.after.trees.end() ? kNone : ta->second;
    const auto& eb = tb == b.after.trees.end() ? kNone : tb->second;
    // Named from the first run where it can be; entries below a named folder go with it.
    bool found = false;
    for (const auto* side : {&ea, &eb}) {
      if (found) break;
      const auto& other = side == &ea ? eb : ea;
      std::vector<std::string> named;
      for (const auto& e : *side) {
        auto o = other.find(e.first);
        if (o != other.end() && o->second == e.second) continue;
        bool below = false;
        // Named folders end in a backslash, so a folder "News\" covers "News\a.url" but not
        // "News2.url". The sorted map yields a folder before its contents, which lets this test
        // see it in time.
        for (const std::string& n : named) below |= e.first.compare(0, n.size(), n) == 0;
        if (below) continue;
        if (e.first.back() == '\\') named.push_back(e.first);
        places.Add("Favorites", e.first);
        found = true;
      }
    }
  }
  if (a.outcome.browserWindowClosed != b.outcome.browserWindowClosed) places.Add("browser", "window");
  if (a.outcome.messageBoxes != b.outcome.messageBoxes) places.Add("browser", "message box");
  if (a.outcome.deliveredFileGone != b.outcome.deliveredFileGone) places.Add("browser", "delivered file");
  return places.list();
}

std::string RunSummary(const Watch& watch, const MachineState& before, const RunResult& run) {
  const MachineState& after = run.after;
  std::vector<std::string> parts;

  for (const std::string& path : watch.iniFiles) {
    const std::string* was = FileIn(before, path);
    const std::string* now = FileIn(after, path);
    if (!now || (was && *was == *now)) continue;
    IniFile a = ParseIni(*now), b = was ? ParseIni(*was) : IniFile();
    const std::string* id = a.Find("User Information", "REGUSERID");
    const std::string* oldId = b.Find("User Information", "REGUSERID");
    // A user ID that is new or changed makes it an account; any other change to the file is
    // reported as a record.
    parts.push_back(id && (!oldId || *oldId != *id) ? "host account" : "host record");
  }

  // "folder end" shares its first seven characters with a real folder item and must be left out,
  // or closing tags would count as folders. Items of the "line" form count as neither.
  size_t bookmarks = 0, folders = 0;
  for (const std::string& path : watch.textFiles)
    for (const std::string& line : AddedLines(before, after, path)) {
      std::string item = BookmarkItem(line);
      if (item.compare(0, 7, "folder ") == 0 && item != "folder end") ++folders;
      else if (!item.empty() && item[0] == '"') ++bookmarks;
    }
  if (bookmarks || folders)
    parts.push_back(folders ? Count(bookmarks, "bookmark", "bookmarks") + " in " + Count(folders, "folder", "folders")
                            : Count(bookmarks, "bookmark", "bookmarks"));

  size_t shortcuts = 0;
  for (const std::string& folder : watch.folders) shortcuts += ChangedEntries(before, after, folder, false).size();
  if (shortcuts) parts.push_back(Count(shortcuts, "shortcut", "shortcuts"));

  for (const DialEntry& d : run.outcome.dialEntries) parts.push_back("dial-up entry \"" + d.name + "\"");

  const char* const navigator = "HKEY_CURRENT_USER\\Software\\Netscape";
  const char* const imn = "HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Mail and News";
  // Navigator adds at most one, however many of its two branches changed, and Internet Mail and
  // News adds at most one more, so the sum is 0, 1 or 2.
  int clients =
      (ChangedBelow(before, after, navigator, "\\Mail") || ChangedBelow(before, after, navigator, "\\Services")) +
      (int)ChangedBelow(before, after, imn);
  // The backslash in the part matters: the product's own key ends in " News" after a space, so a
  // mail change alone does not read as news.
  bool news = ChangedBelow(before, after, imn, "\\News");
  for (const auto& key : after.registry)
    if (UnderKey(key.first, navigator) && ValueChanged(before, after, key.first, "NNTP_Server")) news = true;
  if (clients)
    parts.push_back(std::string(news ? "mail and news" : "mail") + " for " +
                    (clients == 1 ? "one client" : "two clients"));

  const RegValue* autodial = ValueIn(
      after, "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", "EnableAutodial");
  if (autodial &&
      ValueChanged(before, after, "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings",
                   "EnableAutodial")) {
    // Any byte other than zero means on, so the test does not depend on the value's type, length
    // or byte order. A value without bytes reads as off.
    bool on = false;
    for (char c : autodial->bytes) on |= c != 0;
    parts.push_back(on ? "autodial on" : "autodial off");
  }
  if (!run.outcome.messageBoxes.empty())
    parts.push_back(Count(run.outcome.messageBoxes.size(), "message shown", "messages shown"));

  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? ", " : "") + parts[i];
  if (out.empty()) out = "nothing changed";
  out += run.outcome.browserWindowClosed ? "; the browser window closed" : "; the browser window stayed open";
  if (!run.outcome.deliveredFileGone) out += "; the sign-up file is still there";
  return out;
}

std::string LandingTable(const std::vector<std::string>& lines, const Watch& watch, const RunResult& base,
                         const std::function<RunResult(size_t)>& runVaried) {
  const size_t kWidth = 104;
  size_t column = 0;
  // The first column fits the longest masked line, up to 30 characters, plus 4 for indent and gap.
  // With a longest line of 50 the column is 34, and longer lines are cut to 27 characters and
  // "...". With a longest line of 12 it is 16 and nothing is cut.
  for (const std::string& line : lines) column = std::max(column, std::min<size_t>(MaskLine(line).size(), 30));
  column += 4;

  std::ostringstream out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    // Masking comes before the cut, so a shortened row is also taken from the masked text.
    std::string shown = MaskLine(lines[i]);
    if (shown.size() > column - 4) shown = shown.substr(0, column - 7) + "...";
    // Costs one full run for each line that is not empty. The index counts skipped empty lines
    // too, because the callback uses it on the same list.
    std::vector<Place> places = DifferingPlaces(watch, base, runVaried(i));

    // "program item, item; program item" in the order found.
    std::vector<std::string> words;
    // The program is written just where it changes, and separators are added to the word before,
    // so a wrapped row does not start with one. User name and password of dial-up, then POP Name
    // of Navigator, give "dial-up user name, password; Navigator POP Name".
    std::string program;
    for (const Place& p : places) {
      std::string word = p.program == program ? p.item : p.program + " " + p.item;
      if (p.program != program && !words.empty()) words.back() += ";";
      else if (!words.empty()) words.back() += ",";
      program = p.program;
      words.push_back(word);
    }
    if (words.empty()) words.push_back("(no place depends on it)");

    std::string row = "  " + shown + std::string(column - 2 - shown.size(), ' ');
    size_t used = row.size();
    bool first = true;
    for (const std::string& w : words) {
      // Wraps between places, not inside them, and continues under the second column. The flag
      // keeps a place that is itself too wide from leaving an empty row before it.
      if (!first && used + 1 + w.size() > kWidth) {
        row += "\n" + std::string(column, ' ');
        used = column;
        first = true;
      }
      row += (first ? "" : " ") + w;
      used += (first ? 0 : 1) + w.size();
      first = false;
    }
    out << row << "\n";
  }
  return out.str();
}

std::string RuleNotes(const std::vector<std::string>& lines, const Watch& watch, const MachineState& before,
                      const RunResult& run) {
  std::ostringstream out;
  std::vector<std::string> added;
  for (const std::string& path : watch.textFiles)
    for (const std::string& line : AddedLines(before, run.after, path)) added.push_back(line);

  for (const std::string& line : lines) {
    if (!SameText(KeyOf(line), "FOLDER")) continue;
    // Skips the 7 characters of "FOLDER=", which the key test above has made sure of.
    std::string name = line.substr(7);
    size_t slash = name.find('/');
    if (slash == std::string::npos) continue;
    // Takes out the first slash alone: "News/Sport" becomes "NewsSport".
    std::string joined = name.substr(0, slash) + name.substr(slash + 1);
    // The note is printed just when this run really produced the joined name, as a bookmark folder
    // or as a new directory. Directory entries end in a backslash, hence the one added for the
    // comparison.
    bool used = false;
    for (const std::string& a : added) used |= BookmarkItem(a) == "folder \"" + joined + "\"";
    for (const std::string& folder : watch.folders)
      for (const std::string& dir : ChangedEntries(before, run.after, folder, true))
        used |= SameText(dir, joined + "\\");
    if (used) out << "  - The \"/\" removed from " << line << ", giving \"" << joined << "\": the module's rule.\n";
  }
  // Blank lines are dropped so that the last line with content is the one tested.
  std::vector<std::string> nonEmpty;
  for (const std::string& a : added)
    if (!a.empty()) nonEmpty.push_back(a);
  if (!nonEmpty.empty() && SameText(nonEmpty.back(), "<DL><p>") && nonEmpty.size() > 1)
    out << "  - The bookmark file ends in an opening \"<DL><p>\", not a closing one: the module's rule.\n";
  if (ChangedBelow(before, run.after, "HKEY_USERS\\Software\\Netscape"))
    out << "  - Navigator's values also written directly below HKEY_USERS, not a user's key: the module's rule.\n";
  return out.str();
}

std::string ChangesByProgram(const Watch& watch, const MachineState& before, const RunResult& run) {
  std::ostringstream out;
  for (int p = 0; p < kPrograms; ++p) {
    // The program's part of the watch and of both snapshots.
    Watch w;
    // Empty snapshots filled with this program's share alone, so DescribeChanges reports that
    // share and needs no knowledge of programs.
    MachineState b, a;
    if (p == kHost) w.iniFiles = watch.iniFiles;
    if (p == kNavigator) w.textFiles = watch.textFiles;
    if (p == kExplorer) w.folders = watch.folders;
    for (const MachineState* from : {&before, &run.after}) {
      MachineState& to = from == &before ? b : a;
      for (const auto& key : from->registry)
        if (ProgramOfKey(key.first) == p) to.registry.insert(key);
      for (const auto& f : from->files) {
        bool text = IsBookmarkFile(watch, f.first);
        // Each captured file that is not a bookmark file goes to the host software.
        if ((p == kNavigator && text) || (p == kHost && !text)) to.files.insert(f);
      }
      if (p == kExplorer) to.trees = from->trees;
    }
    std::string changes = DescribeChanges(w, b, a);
    // The registry's heading goes: the program is the heading now.
    std::ostringstream part;
    // Follows the report's layout: a "Registry" line opens the section and a blank line ends it.
    // Its lines are already indented and pass unchanged, while the others get two spaces to stand
    // under the program's title.
    bool registry = false;
    for (const std::string& line : TextLines(changes)) {
      if (line == "Registry") registry = true;
      else if (line.empty()) registry = false;
      else part << (registry ? line : "  " + line) << "\n";
    }
    // Dial-up entries come from the run's outcome and not from the snapshots, so they are added by
    // hand here.
    if (p == kWindows)
      for (const DialEntry& d : run.outcome.dialEntries) {
        part << "  dial-up entry \"" << d.name << "\": device \"" << d.deviceName << "\", number (" << d.areaCode
             << ") " << d.localNumber << ", name servers " << d.dns << " and " << d.dnsAlt;
        if (d.hasDialParams) part << ", user name \"" << d.userName << "\", password " << Mask(d.password);
        part << "\n";
      }
    // A program without changes gets no heading.
    if (!part.str().empty()) out << kProgramTitles[p] << "\n" << part.str() << "\n";
  }
  out << "The browser: window " << (run.outcome.browserWindowClosed ? "closed by the module (WM_CLOSE)" : "left open")
      << "; sign-up file " << (run.outcome.deliveredFileGone ? "deleted" : "still there") << "; messages shown: ";
  if (run.outcome.messageBoxes.empty()) out << "none";
  for (size_t i = 0; i < run.outcome.messageBoxes.size(); ++i)
    out << (i ? ", " : "") << "\"" << run.outcome.messageBoxes[i] << "\"";
  out << "\n";
  return out.str();
}

namespace {

// Splits a full key name into its root handle and the path below, which is empty for the root
// itself. For an unknown root it returns null and leaves the path untouched, so callers test the
// handle first.
HKEY RootOf(const std::string& key, std::string* path) {
  static const HKEY roots[] = {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS,
                               HKEY_CURRENT_CONFIG};
  for (HKEY r : roots) {
    std::string name = RootName(r);
    if (UnderKey(key, name)) {
      *path = key.size() > name.size() ? key.substr(name.size() + 1) : "";
      return r;
    }
  }
  return nullptr;
}

void PutValue(const std::string& key, const std::string& name, const RegValue& v) {
  std::string path;
  HKEY root = RootOf(key, &path), h = nullptr;
  // RegCreateKeyA opens the key if it exists and otherwise creates it with any missing parents, so
  // values can be put back below a key that has gone.
  if (!root || RegCreateKeyA(root, path.c_str(), &h) != ERROR_SUCCESS) return;
  RegSetValueExA(h, name.c_str(), 0, v.type, reinterpret_cast<const BYTE*>(v.bytes.data()), (DWORD)v.bytes.size());
  RegCloseKey(h);
}

void PutFile(const std::string& path, const std::string& bytes) {
  // Binary mode keeps line ends byte for byte as captured, and "w" empties an existing file first.
  // If it cannot be opened, the restore goes on with the next item.
  FILE* f = OpenStream(path.c_str(), "wb");
  if (!f) return;
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

}  // namespace

void RestoreMachine(const Watch& watch, const MachineState& snapshot) {
  // Taken before anything is touched: the steps below compare this state with the snapshot to
  // decide what to remove and what to write.
  MachineState now = Capture(watch);
  for (const auto& key : now.registry) {
    std::string path;
    HKEY root = RootOf(key.first, &path);
    if (!root) continue;
    auto was = snapshot.registry.find(key.first);
    if (was == snapshot.registry.end()) {
      RegDeleteTreeA(root, path.c_str());
      HKEY h = nullptr;  // RegDeleteTreeA empties a key; the key itself goes with RegDeleteKeyA
      if (RegOpenKeyA(root, path.c_str(), &h) == ERROR_SUCCESS) {
        RegCloseKey(h);
        RegDeleteKeyA(root, path.c_str());
      }
      continue;
    }
    HKEY h = nullptr;
    // The key exists in both states, so it stays and just the values the snapshot lacks are
    // deleted.
    if (RegOpenKeyA(root, path.c_str(), &h) != ERROR_SUCCESS) continue;
    for (const auto& v : key.second)
      if (!was->second.count(v.first)) RegDeleteValueA(h, v.first.c_str());
    RegCloseKey(h);
  }
  for (const auto& key : snapshot.registry)
    for (const auto& v : key.second) {
      // Values that already match are not written again; missing and changed ones are.
      const RegValue* cur = ValueIn(now, key.first, v.first);
      if (!cur || *cur != v.second) PutValue(key.first, v.first, v.second);
    }
  for (const auto* list : {&watch.iniFiles, &watch.textFiles})
    for (const std::string& path : *list) {
      const std::string* was = FileIn(snapshot, path);
      // Watched files are written back without a comparison, and one the snapshot does not have is
      // deleted.
      if (was) PutFile(path, *was);
      else DeleteFileA(path.c_str());
    }
  for (const std::string& folder : watch.folders) {
    static const std::map<std::string, std::string> kNone;
    auto t = snapshot.trees.find(folder);
    const auto& was = t == snapshot.trees.end() ? kNone : t->second;
    // The index operator adds an empty tree when the capture has none for this folder, so the
    // loops below need no special case.
    const auto& cur = now.trees[folder];
    // Deepest first, so a folder is empty when it goes.
    for (auto e = cur.rbegin(); e != cur.rend(); ++e) {
      if (was.count(e->first)) continue;
      std::string path = folder + "\\" + e->first;
      // RemoveDirectoryA takes an empty directory only, which is why its contents must go first.
      // The marking backslash is cut off before the call.
      if (e->first.back() == '\\') RemoveDirectoryA(path.substr(0, path.size() - 1).c_str());
      else DeleteFileA(path.c_str());
    }
    // Runs forward, opposite to the removal: a folder sorts before its contents and so exists when
    // its files are written. For a folder that is still there, CreateDirectoryA just fails and
    // changes nothing.
    for (const auto& e : was) {
      std::string path = folder + "\\" + e.first;
      if (e.first.back() == '\\') CreateDirectoryA(path.substr(0, path.size() - 1).c_str(), nullptr);
      else if (!cur.count(e.first) || cur.at(e.first) != e.second) PutFile(path, e.second);
    }
  }
}

}  // namespace krnh
