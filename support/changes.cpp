/*
 * Records the state of watched registry keys, files and folders, and describes the difference
 * between two such records as text. Capture fills a MachineState by way of DumpKey, ReadBytes and
 * ListTree; it is meant to run once before and once after, with the same Watch. DescribeChanges
 * then compares the two states without touching the machine. A key or file that could not be read
 * has no entry in the state, and that absence is what marks it as created or removed.
 */
#include "support/changes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "platform/files.h"

namespace krnh {

namespace {

// tolower is undefined for negative arguments, which bytes above 127 would be where char is
// signed, hence the cast.
std::string Lower(std::string s) {
  for (char& c : s) c = (char)tolower((unsigned char)c);
  return s;
}

bool IsSecret(const ReportOptions& o, const std::string& name) {
  for (const std::string& s : o.secretNames)
    if (Lower(s) == Lower(name)) return true;
  return false;
}

// Splits at LF and drops one CR before it. A last line without a break still counts, and a final
// break adds no empty line: "a\r\nb" and "a\r\nb\r\n" both give a and b. Blank lines in between
// are kept.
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

// Keeps each printed item on one line: CR vanishes and other control bytes become escapes, so a
// tab reads \x09. Bytes from 128 up pass unchanged, in whatever code page they came.
std::string Printable(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c == '\r') continue;
    if (c < 32 || c == 127) {
      char buf[8];
      snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += (char)c;
    }
  }
  return out;
}

}  // namespace

bool NoCaseLess::operator()(const std::string& a, const std::string& b) const { return Lower(a) < Lower(b); }

const char* RootName(HKEY root) {
  if (root == HKEY_CLASSES_ROOT) return "HKEY_CLASSES_ROOT";
  if (root == HKEY_CURRENT_USER) return "HKEY_CURRENT_USER";
  if (root == HKEY_LOCAL_MACHINE) return "HKEY_LOCAL_MACHINE";
  if (root == HKEY_USERS) return "HKEY_USERS";
  if (root == HKEY_CURRENT_CONFIG) return "HKEY_CURRENT_CONFIG";
  if (root == HKEY_DYN_DATA) return "HKEY_DYN_DATA";
  return "HKEY_?";
}

// Records this key, then recurses into its subkeys, naming each by its full path. The caller
// opened the key and closes it.
static void DumpOpenKey(HKEY key, const std::string& name, RegState& out) {
  // Creates the entry before any value is read, so a key without values still exists in the state.
  KeyValues& values = out[name];
  for (DWORD i = 0;; ++i) {
    char vname[16384];
    // The call replaces vlen with the name's length, so it must be set to the full buffer again
    // for each value.
    DWORD vlen = sizeof vname;
    DWORD type = 0, size = 0;
    // Asks for the name, type and data size only; the data is fetched below once the buffer has
    // that size.
    if (RegEnumValueA(key, i, vname, &vlen, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
    RegValue v;
    v.type = type;
    v.bytes.resize(size);
    // got goes in as the buffer size and comes back as the bytes delivered, to which the value is
    // then trimmed.
    DWORD got = size;
    if (RegQueryValueExA(key, vname, nullptr, &type, size ? reinterpret_cast<BYTE*>(&v.bytes[0]) : nullptr,
                         &got) == ERROR_SUCCESS)
      v.bytes.resize(got);
    values[vname] = v;
  }
  for (DWORD i = 0;; ++i) {
    char sub[1024];
    DWORD slen = sizeof sub;
    if (RegEnumKeyExA(key, i, sub, &slen, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    HKEY child = nullptr;
    // A subkey that cannot be opened is left out, and the walk goes on with the next one.
    if (RegOpenKeyA(key, sub, &child) == ERROR_SUCCESS) {
      DumpOpenKey(child, name + "\\" + sub, out);
      RegCloseKey(child);
    }
  }
}

// An empty path dumps the whole root under its bare name. A key that cannot be opened adds nothing
// to out.
void DumpKey(HKEY root, const std::string& path, RegState& out) {
  HKEY key = nullptr;
  if (RegOpenKeyA(root, path.c_str(), &key) != ERROR_SUCCESS) return;
  DumpOpenKey(key, std::string(RootName(root)) + (path.empty() ? "" : "\\" + path), out);
  RegCloseKey(key);
}

// Binary mode keeps CR LF pairs as stored. out is written just when the file opened, and may be
// null to test for that alone.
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

// Paths are relative to folder and directories end in a backslash, the mark Capture and
// DescribeChanges use to tell them from files. A folder that cannot be searched gives an empty
// list.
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
        // Following either name would lead back to this folder or its parent, and the recursion
        // would not end.
        if (name == "." || name == "..") continue;
        std::string r = rel.empty() ? name : rel + "\\" + name;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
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
  std::sort(out.begin(), out.end(), NoCaseLess());
  return out;
}

// Names match without regard to case. If a section appears twice, the search goes on into the
// second when the first lacks the key. The pointer leads into this IniFile and lasts only as long
// as its contents.
const std::string* IniFile::Find(const std::string& section, const std::string& key) const {
  for (const auto& s : sections) {
    if (Lower(s.first) != Lower(section)) continue;
    for (const auto& kv : s.second)
      if (Lower(kv.first) == Lower(key)) return &kv.second;
  }
  return nullptr;
}

// Lines before the first section and lines without "=" are skipped. Blanks around the key go but
// the value is kept exactly: "  Host = a" gives the key "Host" and the value " a".
IniFile ParseIni(const std::string& text) {
  IniFile ini;
  for (const std::string& raw : Lines(text)) {
    std::string line = raw;
    size_t b = line.find_first_not_of(" \t");
    if (b == std::string::npos) continue;
    line = line.substr(b);
    if (line[0] == '[') {
      size_t e = line.find(']');
      // For "[Mail]" the bracket is at 5, so 4 characters are taken from position 1. Without a
      // closing bracket the rest of the line is the name.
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

MachineState Capture(const Watch& watch) {
  MachineState s;
  for (const auto& k : watch.keys) DumpKey(k.first, k.second, s.registry);
  auto grab = [&](const std::string& path) {
    std::string bytes;
    // An unreadable file gets no entry, unlike an empty one, which gets an entry with no bytes.
    if (ReadBytes(path, &bytes)) s.files[path] = bytes;
  };
  for (const std::string& f : watch.iniFiles) grab(f);
  for (const std::string& f : watch.textFiles) grab(f);
  for (const std::string& folder : watch.folders) {
    auto& tree = s.trees[folder];
    for (const std::string& rel : ListTree(folder)) {
      std::string bytes;
      // Directories are kept with empty text, so the comparison can see them appear and vanish.
      if (rel.back() != '\\') ReadBytes(folder + "\\" + rel, &bytes);
      tree[rel] = bytes;
    }
  }
  return s;
}

std::string Mask(const std::string& secret) { return std::string(secret.empty() ? 0 : 8, '*'); }

// Strings lose their one terminating NUL, and a missing one is noted. Other types print bytes in
// stored order, so a REG_DWORD of 1 reads "REG_DWORD 01 00 00 00".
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
  for (unsigned char c : v.bytes) {
    char buf[4];
    snprintf(buf, sizeof buf, " %02X", c);
    o << buf;
  }
  if (v.bytes.empty()) o << " (empty)";
  return o.str();
}

static std::string Shown(const ReportOptions& o, const std::string& name, const std::string& text) {
  return IsSecret(o, name) ? Mask(text) + " (secret, " + std::to_string(text.size()) + " characters)"
                           : "\"" + Printable(text) + "\"";
}

// Keeps the type and length of a secret visible while hiding its text. The length leaves out the
// terminating NUL, as Shown's does for INI values.
static std::string ShownValue(const ReportOptions& o, const std::string& name, const RegValue& v) {
  if (!IsSecret(o, name)) return FormatValue(v);
  std::string text = v.bytes;
  if (!text.empty() && text.back() == '\0') text.pop_back();
  return (v.type == REG_SZ ? std::string("REG_SZ ") : "type " + std::to_string(v.type) + " ") + Mask(text) +
         " (secret, " + std::to_string(text.size()) + " characters)";
}

std::string DescribeChanges(const Watch& watch, const MachineState& before, const MachineState& after,
                            const ReportOptions& options) {
  std::ostringstream out;

  for (const std::string& path : watch.iniFiles) {
    auto b = before.files.find(path), a = after.files.find(path);
    // A missing file counts as an empty one, so the keys of a newly created file are all listed as
    // new.
    IniFile ib = b == before.files.end() ? IniFile() : ParseIni(b->second);
    IniFile ia = a == after.files.end() ? IniFile() : ParseIni(a->second);
    std::ostringstream part;
    for (const auto& section : ia.sections) {
      std::ostringstream keys;
      for (const auto& kv : section.second) {
        const std::string* old = ib.Find(section.first, kv.first);
        if (old && *old == kv.second) continue;
        keys << "    " << kv.first << " = " << Shown(options, kv.first, kv.second);
        if (old) keys << "   (was " << Shown(options, kv.first, *old) << ")";
        else keys << "   (new)";
        keys << "\n";
      }
      // Keys are gathered first so that a section with no change leaves no bare heading; part does
      // the same for the file.
      if (!keys.str().empty()) part << "  [" << section.first << "]\n" << keys.str();
    }
    if (!part.str().empty()) {
      out << "Host INI file " << path << (b == before.files.end() ? " (created)" : "") << "\n" << part.str() << "\n";
    }
  }

  std::ostringstream reg;
  for (const auto& key : after.registry) {
    auto old = before.registry.find(key.first);
    std::ostringstream values;
    for (const auto& v : key.second) {
      const RegValue* was = nullptr;
      if (old != before.registry.end()) {
        auto it = old->second.find(v.first);
        if (it != old->second.end()) was = &it->second;
      }
      if (was && *was == v.second) continue;
      std::string name = v.first.empty() ? "(default)" : "\"" + v.first + "\"";
      values << "    " << name << " = " << ShownValue(options, v.first, v.second);
      if (was) values << "   (was " << ShownValue(options, v.first, *was) << ")";
      values << "\n";
    }
    bool created = old == before.registry.end();
    // A created key is listed even when it holds no values.
    if (created || !values.str().empty())
      reg << "  " << key.first << (created ? "   (key created)" : "") << "\n" << values.str();
  }
  for (const auto& key : before.registry)
    if (!after.registry.count(key.first)) reg << "  " << key.first << "   (key removed)\n";
  if (!reg.str().empty()) out << "Registry\n" << reg.str() << "\n";

  for (const std::string& path : watch.textFiles) {
    auto b = before.files.find(path), a = after.files.find(path);
    std::string was = b == before.files.end() ? "" : b->second;
    if (a == after.files.end()) {
      if (b != before.files.end()) out << "File " << path << ": removed\n\n";
      continue;
    }
    // A new but empty file also equals was, so the second test is needed for its creation to be
    // reported.
    if (a->second == was && b != before.files.end()) continue;
    // When the old text is a prefix of the new, just the added tail is shown: "a\n" becoming
    // "a\nb\n" prints b. A created file has an empty prefix, so its whole text appears here.
    if (a->second.compare(0, was.size(), was) == 0) {
      out << "File " << path << (b == before.files.end() ? " (created)" : "") << ": lines appended\n";
      for (const std::string& line : Lines(a->second.substr(was.size()))) out << "  | " << Printable(line) << "\n";
    } else {
      out << "File " << path << ": rewritten\n";
      for (const std::string& line : Lines(a->second)) out << "  | " << Printable(line) << "\n";
    }
    out << "\n";
  }

  for (const std::string& folder : watch.folders) {
    // Stands in for a folder with no captured tree, so the other side's entries all count as added
    // or removed.
    static const std::map<std::string, std::string> kEmpty;
    auto bt = before.trees.find(folder), at = after.trees.find(folder);
    const auto& tb = bt == before.trees.end() ? kEmpty : bt->second;
    const auto& ta = at == after.trees.end() ? kEmpty : at->second;
    std::ostringstream part;
    for (const auto& e : ta) {
      auto old = tb.find(e.first);
      bool dir = !e.first.empty() && e.first.back() == '\\';
      // A directory has no text to compare, so one present on both sides is unchanged.
      if (old != tb.end() && (dir || old->second == e.second)) continue;
      part << "  " << (old == tb.end() ? "+ " : "~ ") << e.first << (dir ? "   (directory)" : "") << "\n";
      if (!dir)
        for (const std::string& line : Lines(e.second)) part << "      " << Printable(line) << "\n";
    }
    for (const auto& e : tb)
      if (!ta.count(e.first)) part << "  - " << e.first << "\n";
    if (!part.str().empty()) out << "Folder " << folder << "\n" << part.str() << "\n";
  }
  return out.str();
}

}  // namespace krnh
