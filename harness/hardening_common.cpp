/*
 * Compares machine snapshots and works out from plain text rules what a run should have read and
 * written. ModelRead splits a file with TextModeLines and gives settings and bookmark lines. The
 * settings go on to ExpectedRecord, while the bookmark lines pass through ModelBookmarkAppends and
 * AppendedBytes to become the expected bytes on disk. StrayChanges and ChangesBelow both walk two
 * snapshots with EachChange and differ in which names they report. The functions keep no state
 * between calls, so they can be used in any order.
 */
#include "harness/hardening.h"

#include <cstdio>
#include <cstring>

namespace hardening {

std::string Upper(std::string s) {
  // Converts by ASCII range, so the result does not depend on the locale and bytes above 127 stay
  // as they are.
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
  return s;
}

namespace {

// Tells whether the path lies strictly inside the folder, at any depth; the folder itself does not
// count. The backslash test keeps "C:\AB" from passing as inside "C:\A", and the length test keeps
// that index in range. Case matters, so callers pass both in upper case.
bool Below(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '\\';
}

std::string KeyName(HKEY root, const std::string& path) {
  std::string name = krnh::RootName(root);
  if (!path.empty()) name += "\\" + path;
  return Upper(name);
}

// Calls FN(name, was, now) for each name in either map that WANTED takes and whose entry
// differs; was or now is null where the name is missing. Names are picked before they are
// gathered: a snapshot under Wine holds the whole drive.
bool AnyName(const std::string&) { return true; }

template <class Map, class Fn, class Pick = bool (*)(const std::string&)>
void EachChange(const Map& before, const Map& after, Fn fn, Pick wanted = AnyName) {
  // The set gives each name once and in sorted order, so reports come out the same way each time.
  std::set<std::string> names;
  for (const auto& e : before)
    if (wanted(e.first)) names.insert(e.first);
  for (const auto& e : after)
    if (wanted(e.first)) names.insert(e.first);
  for (const std::string& n : names) {
    auto b = before.find(n), a = after.find(n);
    const typename Map::mapped_type* was = b == before.end() ? nullptr : &b->second;
    const typename Map::mapped_type* now = a == after.end() ? nullptr : &a->second;
    // Equal entries stop here, so fn never gets two nulls; two non-null pointers mean the contents
    // differ.
    if (was && now && *was == *now) continue;
    fn(n, was, now);
  }
}

}  // namespace

Targets SampleTargets(const std::vector<std::string>& extraFiles) { return TargetsOf(krnh::Sample(), extraFiles); }

Targets TargetsOf(const krnh::SampleMachine& m, const std::vector<std::string>& extraFiles) {
  Targets t;
  t.folders = {m.favorites};
  t.files = {m.bookmarkFile, m.hostIni};
  for (const std::string& f : extraFiles) t.files.push_back(f);
  t.keys = krnh::SignupWatch(m.hostIni, m.bookmarkFile, m.favorites).keys;
  return t;
}

std::vector<std::string> StrayChanges(const Snapshot& before, const Snapshot& after, const Targets& targets) {
  // Snapshot names are in upper case, so the targets are converted before any comparison.
  std::vector<std::string> folders, files, keys;
  for (const std::string& f : targets.folders) folders.push_back(Upper(f));
  for (const std::string& f : targets.files) files.push_back(Upper(f));
  for (const auto& k : targets.keys) keys.push_back(KeyName(k.first, k.second));

  std::vector<std::string> out;
  auto fileAllowed = [&](const std::string& p) {
    for (const std::string& f : files)
      if (p == f) return true;
    for (const std::string& d : folders)
      if (Below(p, d)) return true;
    return false;
  };
  EachChange(before.files, after.files, [&](const std::string& p, const std::string* was, const std::string* now) {
    if (!fileAllowed(p))
      out.push_back(std::string(!was ? "file created: " : !now ? "file removed: " : "file changed: ") + p);
  });

  auto keyAllowed = [&](const std::string& k) {
    for (const std::string& t : keys)
      if (k == t || Below(k, t)) return true;
    return false;
  };
  // A key on the way to a target may be made when it is missing, with no values.
  auto onTheWay = [&](const std::string& k) {
    for (const std::string& t : keys)
      if (Below(t, k)) return true;
    return false;
  };
  using Values = std::set<std::string>;
  EachChange(before.keys, after.keys, [&](const std::string& k, const Values* was, const Values* now) {
    if (keyAllowed(k)) return;
    // This also lets an empty parent key of a target disappear. If the key has values before or
    // after, the change is reported.
    if (onTheWay(k) && (!was || was->empty()) && (!now || now->empty())) return;
    out.push_back(std::string(!was ? "key created: " : !now ? "key removed: " : "values changed: ") + Printable(k));
  });
  return out;
}

std::vector<std::string> ChangesBelow(const Snapshot& before, const Snapshot& after, const std::string& folder) {
  const std::string dir = Upper(folder);
  std::vector<std::string> out;
  EachChange(
      before.files, after.files,
      [&](const std::string& p, const std::string* was, const std::string* now) {
        // The filter below passes only paths inside dir, so skipping its length and the backslash
        // always leaves a name.
        out.push_back(std::string(!was ? "+" : !now ? "-" : "*") + p.substr(dir.size() + 1));
      },
      [&](const std::string& p) { return Below(p, dir); });
  return out;
}

// ---- Models -------------------------------------------------------------------------

const char* const kKeys[15] = {"MODE=", "NAME=", "LOGIN=", "PASSWORD=", "PRIMARY=", "SECONDARY=", "HOME=",   "DOMAIN=",
                               "SMTP=", "POP3=", "NNTP=",  "NextURL=",  "FOLDER=",  "BOOK=",      "BOOKEND="};

std::vector<std::string> TextModeLines(const std::string& bytes) {
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c == 0x1A) break;
    // Only a CR directly before an LF is dropped; a lone CR stays in the text.
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      text += '\n';
      ++i;
      continue;
    }
    text += c;
  }
  std::vector<std::string> pieces;
  size_t start = 0;
  // Text that ends in a newline gives no extra empty piece after it.
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    const bool ended = nl != std::string::npos;
    std::string piece = text.substr(start, ended ? nl - start : std::string::npos);
    // The rest of the line after a NUL is lost, its newline included: "NAME=a", NUL, "b", newline
    // gives "NAME=a", which ModelRead then skips for want of a newline.
    size_t nul = piece.find('\0');
    if (nul != std::string::npos) piece.resize(nul);
    else if (ended) piece += '\n';
    pieces.push_back(piece);
    if (!ended) break;
    start = nl + 1;
  }
  return pieces;
}

// With no lines at all the answer is false, even for an empty text.
bool HeldByALine(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& line : lines)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

ModelSettings ModelRead(const std::string& fileBytes) {
  ModelSettings s;
  std::string previous;
  for (const std::string& piece : TextModeLines(fileBytes)) {
    // A line equal to the one just before it is applied once. Skipped pieces also become the
    // previous one, so a blank line between two equal lines makes the second count again.
    if (piece == previous) continue;
    previous = piece;
    size_t nl = piece.find('\n');
    // Ignores empty lines and pieces without a newline, such as an unfinished last line.
    if (nl == std::string::npos || nl == 0) continue;
    const std::string line = piece.substr(0, nl);
    for (int k = 0; k < 15; ++k) {
      // A key may stand anywhere in the line, and the first match in kKeys order wins, not the
      // leftmost: "HOME=NAME=y" sets loginName to "y" and leaves homePage alone.
      size_t at = line.find(kKeys[k]);
      if (at == std::string::npos) continue;
      std::string value = line.substr(at + strlen(kKeys[k]));
      s.anyLineApplied = true;
      // Indexed like the first twelve keys. NAME= and LOGIN= share loginName, so the later line
      // wins.
      std::string* fields[] = {&s.configMode, &s.loginName,    &s.loginName,  &s.password,
                               &s.primaryDns, &s.secondaryDns, &s.homePage,   &s.mailDomain,
                               &s.smtpServer, &s.pop3Server,   &s.nntpServer, &s.nextUrl};
      if (k < 12) {
        *fields[k] = value;
        // Set even when the value is empty, which the settings text alone could not show.
        if (k == 9) s.pop3Given = true;
      } else {
        s.bookmarkLines.push_back({k, value});
      }
      break;
    }
  }
  return s;
}

std::string ModelBookmarkAppends(const std::string& existing, const std::vector<std::pair<int, std::string>>& lines,
                                 bool finished) {
  // Duplicates are looked for only in the file as it was before the appends, so a name given twice
  // in the new lines is written twice.
  const std::vector<std::string> present = TextModeLines(existing);
  auto found = [&](const std::string& text) { return HeldByALine(present, text); };
  std::string out;
  bool listPending = true;
  // Per folder begun and not yet ended: whether its header was written.
  std::vector<bool> open;
  // A folder whose header was not written is popped without writing an end, which keeps headers
  // and ends paired.
  const auto endFolder = [&] {
    if (open.empty()) return;
    if (open.back()) out += "  </DL><P>\n";
    open.pop_back();
  };
  for (const auto& op : lines) {
    const std::string& value = op.second;
    if (op.first == 12) {
      // Only the first slash goes: "A/B/C" becomes "AB/C".
      std::string joined = value;
      size_t slash = joined.find('/');
      if (slash != std::string::npos) joined.erase(slash, 1);
      // Each folder by its own header, as a saved file holds it with or without attributes.
      bool write = !value.empty() && !found(">" + joined + "</H3>") && open.size() < 32;
      if (write && listPending) {
        out += "<DL><p>\n";
        listPending = false;
      }
      if (write) out += "<DT><H3>" + joined + "</H3><DL><P>\n";
      // Skipped folders are recorded too, so that their BOOKEND= does not close the folder around
      // them. They also count towards the limit of 32.
      open.push_back(write);
    } else if (op.first == 13) {
      size_t comma = value.find(',');
      if (comma == std::string::npos) continue;
      std::string url = value.substr(0, comma);
      // Skips the comma and the one character after it: "u, Name" gives the name "Name". If
      // nothing follows the comma, the name is empty.
      std::string name = comma + 2 <= value.size() ? value.substr(comma + 2) : "";
      if (!found(name)) out += "    <DT><A HREF=\"" + url + "\">" + name + "</A>\n";
    } else if (op.first == 14) {
      endFolder();
    }
  }
  if (finished) {
    while (!open.empty()) endFolder();
    if (!listPending) out += "<DL><p>\n";
  }
  return out;
}

bool FolderBlocksBalanced(const std::string& appended) {
  int depth = 0;
  for (size_t at = 0; at < appended.size();) {
    if (appended.compare(at, 8, "<DT><H3>") == 0) ++depth;
    // The depth drops only when the line is a folder end; below zero means an end came before its
    // header.
    if (appended.compare(at, 10, "  </DL><P>") == 0 && --depth < 0) return false;
    const size_t end = appended.find('\n', at);
    at = end == std::string::npos ? appended.size() : end + 1;
  }
  return depth == 0;
}

std::string AppendedBytes(const std::string& existing, const std::string& appended) {
  // With nothing to append, a final Ctrl-Z stays in the file.
  if (appended.empty()) return existing;
  std::string out = existing;
  if (!out.empty() && out.back() == 0x1A) out.pop_back();
  for (char c : appended) {
    // Existing "x" and Ctrl-Z with "a" and a newline appended gives "xa", CR, LF.
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::vector<IniEntry> IniEntries(const std::string& bytes) {
  auto trim = [](std::string t) {
    const char* blanks = " \t\r\n\v\f\x1a";
    size_t a = t.find_first_not_of(blanks);
    if (a == std::string::npos) return std::string();
    size_t b = t.find_last_not_of(blanks);
    return t.substr(a, b - a + 1);
  };
  std::vector<IniEntry> out;
  std::string section;
  size_t i = 0;
  while (i < bytes.size()) {
    size_t end = bytes.find_first_of("\r\n", i);
    if (end == std::string::npos) end = bytes.size();
    std::string line = trim(bytes.substr(i, end - i));
    i = end + 1;
    // Steps over the LF of a CR LF pair, so the pair ends one line.
    if (end < bytes.size() && bytes[end] == '\r' && i < bytes.size() && bytes[i] == '\n') ++i;
    if (line.empty()) continue;
    if (line[0] == '[' && line.find(']') != std::string::npos) {
      // The name runs to the last bracket, so "[a]b]" names the section "a]b" and text after that
      // bracket is dropped.
      section = trim(line.substr(1, line.rfind(']') - 1));
      continue;
    }
    size_t eq = line.find('=');
    // A line without "=" becomes a key with an empty value, since substr with npos takes the whole
    // line.
    out.push_back({section, trim(line.substr(0, eq)), eq == std::string::npos ? "" : trim(line.substr(eq + 1))});
  }
  return out;
}

bool IsRecordKey(const std::string& key) {
  static const char* const kRecord[] = {"REGISTERED", "DNS1", "DNS2",     "DOMAIN",    "POP3",
                                        "SMTP",       "NNTP", "HOMEPAGE", "REGUSERID", "ENCRYPT_REGPASSWORD",
                                        "USERCHOICE"};
  for (const char* k : kRecord)
    if (Upper(key) == k) return true;
  return false;
}

std::string Printable(const std::string& text, size_t limit) {
  std::string out;
  // The limit counts input bytes; an escaped byte takes four characters, so the output can be
  // longer.
  for (size_t i = 0; i < text.size() && i < limit; ++i) {
    // Without the unsigned type, bytes above 127 could be negative and print as more than two hex
    // digits.
    unsigned char c = (unsigned char)text[i];
    if (c < 32 || c >= 127) {
      char buf[8];
      snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += (char)c;
    }
  }
  if (text.size() > limit) out += "... (" + std::to_string(text.size()) + " bytes)";
  return out;
}

std::vector<RecordValue> ExpectedRecord(const ModelSettings& want) {
  const struct {
    const char* key;
    const std::string& value;
    size_t size;
  } fields[] = {
      {"DNS1", want.primaryDns, 40},    {"DNS2", want.secondaryDns, 40},    {"DOMAIN", want.mailDomain, 120},
      {"POP3", want.pop3Server, 120},   {"SMTP", want.smtpServer, 120},     {"NNTP", want.nntpServer, 120},
      {"HOMEPAGE", want.homePage, 500}, {"REGUSERID", want.loginName, 100},
  };
  std::vector<RecordValue> out;
  for (const auto& f : fields) {
    // Keeps one character less than the field's size, so a size of 40 keeps 39. The cut comes
    // before the trim, so leading blanks use up room in the field.
    std::string stored = f.value.substr(0, f.size - 1);
    stored = stored.substr(0, stored.find_first_of("\r\n"));
    const size_t a = stored.find_first_not_of(" \t\v\f\x1a");
    stored = a == std::string::npos ? "" : stored.substr(a, stored.find_last_not_of(" \t\v\f\x1a") - a + 1);
    out.push_back({f.key, stored});
  }
  return out;
}

}  // namespace hardening
