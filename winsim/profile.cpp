// Profile (INI) files, read and written as Windows does: sections and keys without case,
// values trimmed and unquoted on reading, every other line kept as it was on writing.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "winsim/internal.h"

using winsim::detail::Fails;

namespace {

// Section and key names compare without case in ASCII only, as Wine compares them: "CAF\xC9"
// is not "Caf\xE9" here, though it is in the registry and the file system.
bool SameAsciiName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = (char)(x + 32);
    if (y >= 'A' && y <= 'Z') y = (char)(y + 32);
    if (x != y) return false;
  }
  return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == 0x1A; }

std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && IsBlank(s[a])) ++a;
  while (b > a && IsBlank(s[b - 1])) --b;
  return s.substr(a, b - a);
}

// One line of the file as stored, its line end included, and what it says.
struct Line {
  std::string raw;
  enum Kind { kOther, kSection, kKey } kind = kOther;
  std::string name;   // section or key name
  std::string value;  // a key's value, trimmed
};

struct Profile {
  std::vector<Line> lines;
};

Line Classify(const std::string& raw) {
  Line line;
  line.raw = raw;
  std::string text = Trim(raw);
  if (text.empty()) return line;
  if (text[0] == '[') {
    size_t close = text.rfind(']');
    if (close != std::string::npos) {
      line.kind = Line::kSection;
      line.name = Trim(text.substr(1, close - 1));
      return line;
    }
  }
  // A line without "=" is no key: it is neither found nor listed, only kept.
  size_t eq = text.find('=');
  if (eq == std::string::npos) return line;
  line.kind = Line::kKey;
  line.name = Trim(text.substr(0, eq));
  line.value = Trim(text.substr(eq + 1));
  return line;
}

Profile Parse(const std::string& bytes) {
  Profile p;
  size_t i = 0;
  while (i < bytes.size()) {
    // A line ends at CR LF, at LF or at a lone CR.
    size_t nl = bytes.find_first_of("\r\n", i);
    size_t end = nl == std::string::npos ? bytes.size() : nl + 1;
    if (nl != std::string::npos && bytes[nl] == '\r' && nl + 1 < bytes.size() && bytes[nl + 1] == '\n') end++;
    p.lines.push_back(Classify(bytes.substr(i, end - i)));
    i = end;
  }
  return p;
}

// The host file of a profile name: a bare name is in the Windows directory.
std::string ProfileHostPath(const char* fileName, DWORD* error) {
  const char* name = fileName ? fileName : "win.ini";
  std::string path(name);
  bool bare = path.find('\\') == std::string::npos && path.find('/') == std::string::npos &&
              !(path.size() >= 2 && path[1] == ':');
  if (bare) path = "C:\\WINDOWS\\" + path;
  return winsim::detail::MapPath(path.c_str(), error);
}

enum ReadResult { kRead, kMissing, kRefused };

ReadResult ReadFileBytes(const std::string& host, std::string* out) {
  struct stat st;
  if (stat(host.c_str(), &st) != 0) return kMissing;
  if (S_ISDIR(st.st_mode)) return kRefused;
  int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return kRefused;
  out->clear();
  char buf[8192];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) out->append(buf, (size_t)n);
  close(fd);
  return n < 0 ? kRefused : kRead;
}

bool WriteFileBytes(const std::string& host, const std::string& bytes) {
  int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      close(fd);
      return false;
    }
    done += (size_t)n;
  }
  return close(fd) == 0;
}

// Copies a text into the caller's buffer, cut to size - 1; returns the characters copied.
DWORD CopyOut(const std::string& text, LPSTR buf, DWORD size) {
  size_t n = text.size() < size - 1 ? text.size() : size - 1;
  memcpy(buf, text.data(), n);
  buf[n] = '\0';
  return (DWORD)n;
}

DWORD CopyDefault(LPCSTR def, LPSTR buf, DWORD size) {
  std::string d = def ? def : "";
  // Windows drops the default's trailing blanks.
  while (d.size() > 1 && d.back() == ' ') d.pop_back();
  if (d == " ") d.clear();
  return CopyOut(d, buf, size);
}

// A value in a matching pair of quotes loses them. Cut short, the text after the opening
// quote is cut to the buffer, and where the buffer could hold all of it but its NUL the
// last character goes too, as Wine cuts it.
DWORD CopyValue(const std::string& value, LPSTR buf, DWORD size) {
  const std::string& v = value;
  bool quoted = v.size() > 1 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0];
  if (!quoted) return CopyOut(v, buf, size);
  std::string inner = v.substr(1);
  DWORD n = CopyOut(inner, buf, size);
  if (size >= inner.size() && n > 0) buf[--n] = '\0';
  return n;
}

// A list of names, each NUL-terminated, then one more NUL; cut short as Windows does.
DWORD CopyList(const std::vector<std::string>& names, LPSTR buf, DWORD size) {
  if (size < 2) {
    if (size == 1) buf[0] = '\0';
    return 0;
  }
  DWORD at = 0;
  for (const std::string& n : names) {
    if (at + n.size() + 1 > size - 1) {
      size_t room = size - 2 - at;
      memcpy(buf + at, n.data(), room);
      buf[size - 2] = '\0';
      buf[size - 1] = '\0';
      return size - 2;
    }
    memcpy(buf + at, n.c_str(), n.size() + 1);
    at += (DWORD)n.size() + 1;
  }
  buf[at] = '\0';
  return at;
}

bool InSection(const std::string& name, const std::string& wanted) { return SameAsciiName(name, Trim(wanted)); }

}  // namespace

DWORD WINAPI GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                                      DWORD nSize, LPCSTR lpFileName) {
  bool failed = Fails("GetPrivateProfileStringA");
  if (!lpReturnedString || nSize == 0) return 0;
  if (failed) return CopyDefault(lpDefault, lpReturnedString, nSize);
  DWORD error;
  std::string host = ProfileHostPath(lpFileName, &error);
  std::string bytes;
  if (host.empty() || ReadFileBytes(host, &bytes) != kRead) {
    if (!lpAppName) return CopyList({}, lpReturnedString, nSize);
    return CopyDefault(lpDefault, lpReturnedString, nSize);
  }
  Profile p = Parse(bytes);
  if (!lpAppName) {
    std::vector<std::string> sections;
    for (const Line& l : p.lines)
      if (l.kind == Line::kSection) sections.push_back(l.name);
    return CopyList(sections, lpReturnedString, nSize);
  }
  bool inSection = false, sectionFound = false;
  std::vector<std::string> keys;
  std::string wantedKey = lpKeyName ? Trim(lpKeyName) : "";
  for (const Line& l : p.lines) {
    if (l.kind == Line::kSection) {
      inSection = InSection(l.name, lpAppName);
      sectionFound = sectionFound || inSection;
      continue;
    }
    if (!inSection || l.kind != Line::kKey) continue;
    if (!lpKeyName) {
      keys.push_back(l.name);
    } else if (SameAsciiName(l.name, wantedKey)) {
      return CopyValue(l.value, lpReturnedString, nSize);
    }
  }
  if (!lpKeyName && sectionFound) return CopyList(keys, lpReturnedString, nSize);
  return CopyDefault(lpDefault, lpReturnedString, nSize);
}

BOOL WINAPI WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName) {
  if (Fails("WritePrivateProfileStringA")) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (!lpAppName) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  DWORD error;
  std::string host = ProfileHostPath(lpFileName, &error);
  if (host.empty()) {
    SetLastError(error);
    return FALSE;
  }
  std::string bytes;
  ReadResult read = ReadFileBytes(host, &bytes);
  if (read == kRefused) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  struct stat st;
  if (read == kRead && stat(host.c_str(), &st) == 0 && !(st.st_mode & S_IWUSR)) {
    SetLastError(ERROR_ACCESS_DENIED);  // a read-only file is left alone
    return FALSE;
  }
  Profile p = Parse(bytes);
  std::string section = Trim(lpAppName);
  std::vector<Line>& lines = p.lines;
  bool changed = false;

  if (!lpKeyName) {
    // The whole section goes, header and lines, up to the next section.
    std::vector<Line> kept;
    bool dropping = false;
    for (Line& l : lines) {
      if (l.kind == Line::kSection) dropping = InSection(l.name, section);
      if (dropping) changed = true;
      else kept.push_back(std::move(l));
    }
    lines.swap(kept);
  } else {
    std::string key = Trim(lpKeyName);
    bool inSection = false, inFirst = false;
    long firstSection = -1, lastOfSection = -1, keyLine = -1;
    for (size_t i = 0; i < lines.size(); ++i) {
      const Line& l = lines[i];
      if (l.kind == Line::kSection) {
        inSection = InSection(l.name, section);
        inFirst = inSection && firstSection < 0;
        if (inFirst) firstSection = lastOfSection = (long)i;
        continue;
      }
      if (!inSection) continue;
      if (l.kind == Line::kKey && keyLine < 0 && SameAsciiName(l.name, key)) keyLine = (long)i;
      // New keys go after the last line of the section, before any blank lines.
      if (inFirst && !Trim(l.raw).empty()) lastOfSection = (long)i;
    }
    if (!lpString) {
      if (keyLine >= 0) {
        lines.erase(lines.begin() + keyLine);
        changed = true;
      }
    } else {
      std::string text = (keyLine >= 0 ? lines[(size_t)keyLine].name : key) + "=" + lpString + "\r\n";
      if (keyLine >= 0) {
        lines[(size_t)keyLine] = Classify(text);
      } else if (firstSection >= 0) {
        Line& before = lines[(size_t)lastOfSection];
        if (before.raw.empty() || (before.raw.back() != '\n' && before.raw.back() != '\r')) before.raw += "\r\n";
        lines.insert(lines.begin() + lastOfSection + 1, Classify(text));
      } else {
        if (!lines.empty() &&
            (lines.back().raw.empty() || (lines.back().raw.back() != '\n' && lines.back().raw.back() != '\r')))
          lines.back().raw += "\r\n";
        lines.push_back(Classify("[" + section + "]\r\n"));
        lines.push_back(Classify(text));
      }
      changed = true;
    }
  }
  if (!changed) return TRUE;
  std::string out;
  for (const Line& l : lines) out += l.raw;
  if (!WriteFileBytes(host, out)) {
    struct stat dir;
    std::string parent = host.substr(0, host.rfind('/'));
    SetLastError(stat(parent.c_str(), &dir) == 0 ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  return TRUE;
}
