/*
 * Compares two snapshots of a machine and writes the differences as text. Capture takes a snapshot
 * of what a Watch names, once before a run and once after it; ListChanges turns the pair into
 * Change records, and DescribeChanges prints those. The same Watch has to serve both snapshots and
 * the comparison, since files and folders are looked up by their paths as the Watch spells them.
 * The order of the records carries the grouping: DescribeChanges only compares each record with
 * the one before it, so the two have to be changed together.
 */
#include "report/changes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "platform/files.h"
#include "report/cp1252.h"
#include "report/mask.h"

namespace krnh {

namespace {

// Goes by the name alone, without regard to case; HoldsSecretText is the check on the value, and
// ListChanges masks when either says so.
bool IsSecret(const ReportOptions& o, const std::string& name) {
  for (const std::string& s : o.secretNames)
    if (Lower(s) == Lower(name)) return true;
  return false;
}

}  // namespace

// The match is case-sensitive and may lie anywhere in the value. Empty texts are skipped because
// find("") succeeds in every string, which would mask every value.
bool HoldsSecretText(const ReportOptions& o, const std::string& value) {
  for (const std::string& s : o.secretTexts)
    if (!s.empty() && value.find(s) != std::string::npos) return true;
  return false;
}

namespace {

// Splits at LF and drops one CR before it. A final line end adds no empty line, but blank lines
// inside are kept: "a\r\n\r\nb\n" gives "a", "" and "b". Empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return out;
}

// As the module wrote it: code page 1252 text; the CR of a CR LF line end left out.
std::string Printable(const std::string& s) {
  std::string text;
  for (char c : s)
    if (c != '\r') text += c;
  return Readable(text);
}

}  // namespace

bool NoCaseLess::operator()(const std::string& a, const std::string& b) const { return Lower(a) < Lower(b); }

// The names match those in full registry paths. A handle that is none of these roots gives
// "HKEY_?" rather than null, so DumpKey can always build a string from it.
const char* RootName(HKEY root) {
  if (root == HKEY_CLASSES_ROOT) return "HKEY_CLASSES_ROOT";
  if (root == HKEY_CURRENT_USER) return "HKEY_CURRENT_USER";
  if (root == HKEY_LOCAL_MACHINE) return "HKEY_LOCAL_MACHINE";
  if (root == HKEY_USERS) return "HKEY_USERS";
  if (root == HKEY_CURRENT_CONFIG) return "HKEY_CURRENT_CONFIG";
  if (root == HKEY_DYN_DATA) return "HKEY_DYN_DATA";
  return "HKEY_?";
}

static void DumpOpenKey(HKEY key, const std::string& name, RegState& out) {
  // The entry is made even when the key has no values, so that ListChanges can tell an empty key
  // from a missing one.
  KeyValues& values = out[name];
  for (DWORD i = 0;; ++i) {
    // Holds the longest value name Windows allows, 16383 characters, and its NUL. vlen is set
    // again on each turn because the call overwrites it with the length found.
    char vname[16384];
    DWORD vlen = sizeof vname;
    DWORD type = 0, size = 0;
    if (RegEnumValueA(key, i, vname, &vlen, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
    RegValue v;
    v.type = type;
    v.bytes.resize(size);
    DWORD got = size;
    // The enumeration gave only the size; this second call fetches the data. The bytes are cut to
    // what really came only on success, since after ERROR_MORE_DATA got holds the size needed, not
    // the size read.
    if (RegQueryValueExA(key, vname, nullptr, &type, size ? reinterpret_cast<BYTE*>(&v.bytes[0]) : nullptr, &got) ==
        ERROR_SUCCESS)
      v.bytes.resize(got);
    values[vname] = v;
  }
  for (DWORD i = 0;; ++i) {
    char sub[1024];
    DWORD slen = sizeof sub;
    if (RegEnumKeyExA(key, i, sub, &slen, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    HKEY child = nullptr;
    if (RegOpenKeyA(key, sub, &child) == ERROR_SUCCESS) {
      // Goes down before the next sibling is read; the index i belongs to this key's handle, so
      // the recursion doesn't disturb it. A subkey that can't be opened gets no entry.
      DumpOpenKey(child, name + "\\" + sub, out);
      RegCloseKey(child);
    }
  }
}

// A key that can't be opened adds nothing to out, and that absence is what later makes it count as
// created. An empty path dumps the whole root, named without a trailing backslash.
void DumpKey(HKEY root, const std::string& path, RegState& out) {
  HKEY key = nullptr;
  if (RegOpenKeyA(root, path.c_str(), &key) != ERROR_SUCCESS) return;
  DumpOpenKey(key, std::string(RootName(root)) + (path.empty() ? "" : "\\" + path), out);
  RegCloseKey(key);
}

// False means the file could not be opened, and *out is then untouched. out may be null when only
// that answer is wanted.
bool ReadBytes(const std::string& path, std::string* out) {
  FILE* f = OpenStream(path.c_str(), "rb");
  if (!f) return false;
  std::string data;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
  fclose(f);
  if (out) *out = data;
  return true;
}

std::vector<std::string> ListTree(const std::string& folder) {
  // FindFirstFileA on both targets, so names come back in the ANSI code page as the
  // module wrote them (winsim keeps them in UTF-8 on the disk, as Wine does).
  struct Walk {
    static void Go(const std::string& base, const std::string& rel, std::vector<std::string>& out) {
      WIN32_FIND_DATAA fd;
      std::string dir = rel.empty() ? base : base + "\\" + rel;
      HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
      if (h == INVALID_HANDLE_VALUE) return;
      do {
        std::string name = fd.cFileName;
        // Following these two would recurse without end. The continue goes to the loop's
        // condition, so FindNextFileA still moves on.
        if (name == "." || name == "..") continue;
        std::string r = rel.empty() ? name : rel + "\\" + name;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          // The trailing backslash is the only mark of a directory from here on: Capture and
          // ListChanges both test for it.
          out.push_back(r + "\\");
          Go(base, r, out);
        } else {
          out.push_back(r);
        }
      } while (FindNextFileA(h, &fd));
      FindClose(h);
    }
  };
  std::vector<std::string> out;
  Walk::Go(folder, "", out);
  // FindFirstFileA promises no order, so the list is sorted to come out the same on every file
  // system.
  std::sort(out.begin(), out.end(), NoCaseLess());
  return out;
}

// Goes on through later sections of the same name, so a section split in two is searched as one;
// the first match wins. The pointer leads into this IniFile and lasts only as long as it is left
// unchanged. Null means no such key, while a key with nothing after "=" gives an empty string.
const std::string* IniFile::Find(const std::string& section, const std::string& key) const {
  for (const auto& s : sections) {
    if (Lower(s.first) != Lower(section)) continue;
    for (const auto& kv : s.second)
      if (Lower(kv.first) == Lower(key)) return &kv.second;
  }
  return nullptr;
}

// Lines before the first section and lines without "=" are passed over. Blanks around the key are
// dropped but the value is kept exactly, so "Name = x" gives the key "Name" and the value " x",
// and a change in blanks alone still counts as a change.
IniFile ParseIni(const std::string& text) {
  IniFile ini;
  for (const std::string& raw : Lines(text)) {
    std::string line = raw;
    size_t b = line.find_first_not_of(" \t");
    if (b == std::string::npos) continue;
    line = line.substr(b);
    if (line[0] == '[') {
      size_t e = line.find(']');
      // For "[Mail]" e is 5, and 4 characters from position 1 give "Mail". Without a closing
      // bracket the rest of the line is the name.
      ini.sections.push_back({line.substr(1, e == std::string::npos ? std::string::npos : e - 1), {}});
      continue;
    }
    if (ini.sections.empty()) continue;
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq);
    while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
    ini.sections.back().second.push_back({key, line.substr(eq + 1)});
  }
  return ini;
}

// A file that can't be opened gets no entry in files, which ListChanges reads as missing. A
// watched folder gets a tree even when it is empty or absent.
MachineState Capture(const Watch& watch) {
  MachineState s;
  for (const auto& k : watch.keys) DumpKey(k.first, k.second, s.registry);
  auto grab = [&](const std::string& path) {
    std::string bytes;
    if (ReadBytes(path, &bytes)) s.files[path] = bytes;
  };
  for (const std::string& f : watch.iniFiles) grab(f);
  for (const std::string& f : watch.textFiles) grab(f);
  for (const std::string& folder : watch.folders) {
    auto& tree = s.trees[folder];
    for (const std::string& rel : ListTree(folder)) {
      std::string bytes;
      if (rel.back() != '\\') ReadBytes(folder + "\\" + rel, &bytes);
      tree[rel] = bytes;
    }
  }
  return s;
}

// Strings are shown without their one terminating NUL, and its absence is noted; other types are
// shown byte by byte as stored, so a REG_DWORD of 1 reads "REG_DWORD 01 00 00 00".
std::string FormatValue(const RegValue& v) {
  std::ostringstream o;
  if (v.type == REG_SZ || v.type == REG_EXPAND_SZ) {
    std::string text = v.bytes;
    bool terminated = !text.empty() && text.back() == '\0';
    if (terminated) text.pop_back();
    o << (v.type == REG_SZ ? "REG_SZ \"" : "REG_EXPAND_SZ \"") << Printable(text) << "\"";
    if (!terminated) o << " (no terminating NUL)";
    return o.str();
  }
  o << (v.type == REG_BINARY ? "REG_BINARY" : v.type == REG_DWORD ? "REG_DWORD" : "type " + std::to_string(v.type));
  // Read as unsigned char, since a negative char would print as FFFFFFxx. A blank, two digits and
  // the NUL fill the four bytes of buf exactly.
  for (unsigned char c : v.bytes) {
    char buf[4];
    snprintf(buf, sizeof buf, " %02X", c);
    o << buf;
  }
  if (v.bytes.empty()) o << " (empty)";
  return o.str();
}

// A registry value with its type, an INI value as quoted text.
static std::string ShownValue(const ReportOptions& o, const Change& c, const RegValue& v) {
  bool registry = c.kind == Change::kRegistryValue;
  if (!c.secret || o.showSecrets) return registry ? FormatValue(v) : "\"" + Printable(v.bytes) + "\"";
  std::string text = v.bytes;
  // The terminating NUL is storage, not part of the secret, so it is taken off before Mask sees
  // the text.
  if (registry && !text.empty() && text.back() == '\0') text.pop_back();
  std::string type = !registry ? "" : v.type == REG_SZ ? "REG_SZ " : "type " + std::to_string(v.type) + " ";
  return type + Mask(text) + " (secret)";
}

// The result runs through INI keys, registry, text files and folders, each in the order
// DescribeChanges needs to put one heading over a group. Only INI and registry changes get their
// secret flag set.
std::vector<Change> ListChanges(const Watch& watch, const MachineState& before, const MachineState& after,
                                const ReportOptions& options) {
  std::vector<Change> out;

  for (const std::string& path : watch.iniFiles) {
    auto b = before.files.find(path), a = after.files.find(path);
    IniFile ib = b == before.files.end() ? IniFile() : ParseIni(b->second);
    IniFile ia = a == after.files.end() ? IniFile() : ParseIni(a->second);
    for (const auto& section : ia.sections) {
      for (const auto& kv : section.second) {
        const std::string* old = ib.Find(section.first, kv.first);
        // Section and key names match without regard to case, but the value has to be identical to
        // count as unchanged.
        if (old && *old == kv.second) continue;
        Change c;
        c.kind = Change::kIniKey;
        c.what = old ? Change::kChanged : Change::kCreated;
        c.place = path;
        c.section = section.first;
        c.name = kv.first;
        c.placeCreated = b == before.files.end();
        c.secret = IsSecret(options, kv.first) || HoldsSecretText(options, kv.second);
        c.hasOld = old != nullptr;
        if (old) c.oldValue.bytes = *old;
        c.newValue.bytes = kv.second;
        out.push_back(c);
      }
    }
  }

  for (const auto& key : after.registry) {
    auto old = before.registry.find(key.first);
    // The record for a new key goes in ahead of those for its values, which then all count as
    // created because there is no old key to look in.
    if (old == before.registry.end()) {
      Change c;
      c.kind = Change::kRegistryKey;
      c.what = Change::kCreated;
      c.place = key.first;
      out.push_back(c);
    }
    for (const auto& v : key.second) {
      const RegValue* was = nullptr;
      if (old != before.registry.end()) {
        auto it = old->second.find(v.first);
        if (it != old->second.end()) was = &it->second;
      }
      // Type and bytes both count: the same bytes stored under another type are a change.
      if (was && *was == v.second) continue;
      Change c;
      c.kind = Change::kRegistryValue;
      c.what = was ? Change::kChanged : Change::kCreated;
      c.place = key.first;
      c.name = v.first;
      c.secret = IsSecret(options, v.first) || HoldsSecretText(options, v.second.bytes);
      c.hasOld = was != nullptr;
      if (was) c.oldValue = *was;
      c.newValue = v.second;
      out.push_back(c);
    }
  }
  // Each key that is gone gets its own record, subkeys included, and its values are not listed.
  for (const auto& key : before.registry) {
    if (after.registry.count(key.first)) continue;
    Change c;
    c.kind = Change::kRegistryKey;
    c.what = Change::kRemoved;
    c.place = key.first;
    out.push_back(c);
  }

  for (const std::string& path : watch.textFiles) {
    auto b = before.files.find(path), a = after.files.find(path);
    Change c;
    c.kind = Change::kFile;
    c.place = path;
    c.placeCreated = b == before.files.end();
    c.hasOld = !c.placeCreated;
    if (c.hasOld) c.oldValue.bytes = b->second;
    if (a == after.files.end()) {
      if (b == before.files.end()) continue;
      c.what = Change::kRemoved;
      out.push_back(c);
      continue;
    }
    const std::string& was = c.oldValue.bytes;
    // hasOld matters for a file created empty: its text equals the empty old text, yet it has to
    // be reported.
    if (a->second == was && c.hasOld) continue;
    // The file counts as appended to when the old text is an exact prefix of the new: "a\n"
    // becoming "a\nb\n" leaves "b\n" as the new value. A missing file has empty old text, so a
    // created one comes out as appended with its whole text. A shortened file fails the comparison
    // and is rewritten.
    if (a->second.compare(0, was.size(), was) == 0) {
      c.what = Change::kAppended;
      c.newValue.bytes = a->second.substr(was.size());
    } else {
      c.what = Change::kRewritten;
      c.newValue.bytes = a->second;
    }
    out.push_back(c);
  }

  for (const std::string& folder : watch.folders) {
    static const std::map<std::string, std::string> kEmpty;
    auto bt = before.trees.find(folder), at = after.trees.find(folder);
    // Both branches are const lvalues of one type, so tb and ta are references, not copies of
    // whole trees.
    const auto& tb = bt == before.trees.end() ? kEmpty : bt->second;
    const auto& ta = at == after.trees.end() ? kEmpty : at->second;
    auto entry = [&](const std::string& rel, Change::What what) {
      Change c;
      c.kind = Change::kFolderEntry;
      c.what = what;
      c.place = folder;
      c.name = rel;
      c.directory = !rel.empty() && rel.back() == '\\';
      return c;
    };
    for (const auto& e : ta) {
      auto old = tb.find(e.first);
      Change c = entry(e.first, old == tb.end() ? Change::kCreated : Change::kChanged);
      // An entry on both sides was labelled changed just above; it is dropped here when it is a
      // directory, which has no content to compare, or when its bytes are the same.
      if (old != tb.end() && (c.directory || old->second == e.second)) continue;
      c.hasOld = old != tb.end();
      if (c.hasOld) c.oldValue.bytes = old->second;
      c.newValue.bytes = e.second;
      out.push_back(c);
    }
    for (const auto& e : tb) {
      if (ta.count(e.first)) continue;
      Change c = entry(e.first, Change::kRemoved);
      c.hasOld = true;
      c.oldValue.bytes = e.second;
      out.push_back(c);
    }
  }
  return out;
}

// With no changes kind stays -1, so close writes nothing and the result is "".
std::string DescribeChanges(const Watch& watch, const MachineState& before, const MachineState& after,
                            const ReportOptions& options) {
  std::vector<Change> changes = ListChanges(watch, before, after, options);
  std::ostringstream out;
  // Changes come grouped by place: a heading opens each group and a blank line ends it.
  std::string place, section;
  int kind = -1;
  auto close = [&]() {
    if (kind >= 0) out << "\n";
  };
  for (size_t i = 0; i < changes.size(); ++i) {
    const Change& c = changes[i];
    // Key and value records alternate in the registry part, so a step from one to the other stays
    // under the one "Registry" heading.
    bool newGroup = c.kind != kind && !(kind == Change::kRegistryKey && c.kind == Change::kRegistryValue) &&
                    !(kind == Change::kRegistryValue && c.kind == Change::kRegistryKey);
    // A new group always means a new place, even if the path is the same, as when a file is
    // watched both as INI and as text.
    bool newPlace = newGroup || c.place != place;
    switch (c.kind) {
      case Change::kIniKey:
        if (newPlace) {
          close();
          out << "Host INI file " << Printable(c.place) << (c.placeCreated ? " (created)" : "") << "\n";
          section.clear();
        }
        if (newPlace || c.section != section) out << "  [" << Printable(c.section) << "]\n";
        out << "    " << Printable(c.name) << " = " << ShownValue(options, c, c.newValue);
        if (c.hasOld) out << "   (was " << ShownValue(options, c, c.oldValue) << ")";
        else out << "   (new)";
        out << "\n";
        section = c.section;
        break;
      case Change::kRegistryKey:
      case Change::kRegistryValue:
        if (newGroup) {
          close();
          out << "Registry\n";
        }
        if (c.kind == Change::kRegistryKey) {
          out << "  " << Printable(c.place) << (c.what == Change::kCreated ? "   (key created)" : "   (key removed)")
              << "\n";
        } else {
          // After a "(key created)" line place already holds this key, so its values follow
          // without the path being printed again.
          if (newPlace) out << "  " << Printable(c.place) << "\n";
          out << "    " << (c.name.empty() ? "(default)" : "\"" + Printable(c.name) + "\"") << " = "
              << ShownValue(options, c, c.newValue);
          if (c.hasOld) out << "   (was " << ShownValue(options, c, c.oldValue) << ")";
          out << "\n";
        }
        break;
      case Change::kFile:
        close();
        if (c.what == Change::kRemoved) {
          out << "File " << Printable(c.place) << ": removed\n";
        } else {
          out << "File " << Printable(c.place) << (c.placeCreated ? " (created)" : "")
              << (c.what == Change::kAppended ? ": lines appended\n" : ": rewritten\n");
          // For an appended file these are only the added lines, for a rewritten one the whole new
          // text.
          for (const std::string& line : Lines(c.newValue.bytes)) out << "  | " << Printable(line) << "\n";
        }
        break;
      case Change::kFolderEntry:
        if (newPlace) {
          close();
          out << "Folder " << Printable(c.place) << "\n";
        }
        out << "  "
            << (c.what == Change::kCreated   ? "+ "
                : c.what == Change::kChanged ? "~ "
                                             : "- ")
            << Printable(c.name) << (c.directory && c.what != Change::kRemoved ? "   (directory)" : "") << "\n";
        if (!c.directory && c.what != Change::kRemoved)
          for (const std::string& line : Lines(c.newValue.bytes)) out << "      " << Printable(line) << "\n";
        break;
    }
    // Set only after the record is printed, because close and the tests above need the previous
    // record's kind and place.
    kind = c.kind;
    place = c.place;
  }
  close();
  return out.str();
}

}  // namespace krnh
