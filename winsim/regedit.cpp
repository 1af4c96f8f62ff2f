// The registry as REGEDIT4 text, so a machine can be kept in a file, diffed and read.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "winsim/registry_tree.h"

namespace winsim {

namespace {

using detail::RegKey;
using detail::RegValue;

// Turns the registry tree into REGEDIT4 text and back. Writing walks each root listed here depth
// first, with a section per key and a line per value; index 4, the performance data root, is left
// out in both directions. Reading takes two steps: Parse checks the text and collects Op records,
// and only then does LoadRegistryText apply them, in file order, to the live tree. Both directions
// start from detail::Root, so the roots must exist before any of this is called.
const int kSavedRoots[] = {0, 1, 2, 3, 5, 6};

// A backslash or quote gets a backslash in front, so C:\a becomes "C:\\a"; ParseQuoted undoes
// exactly this.
std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

// A string can be written as text when it is one NUL-terminated line.
bool IsPlainText(const RegValue& v) {
  if (v.type != REG_SZ || v.data.empty() || v.data.back() != '\0') return false;
  // The last byte is the NUL already checked, so the loop stops before it; a NUL further in would
  // be lost as text.
  for (size_t i = 0; i + 1 < v.data.size(); ++i) {
    char c = v.data[i];
    if (c == '\0' || c == '\r' || c == '\n') return false;
  }
  return true;
}

// Picks the most readable form that still keeps the type and the bytes. A REG_SZ without its NUL,
// or with a line break in it, falls through to hex(1):, and a REG_DWORD that is not four bytes
// long to hex(4):.
std::string ValueLine(const RegValue& v) {
  std::string line = v.name.empty() ? "@" : Quote(v.name);
  line += "=";
  if (IsPlainText(v)) return line + Quote(v.data.substr(0, v.data.size() - 1));
  if (v.type == REG_DWORD && v.data.size() == 4) {
    const unsigned char* b = reinterpret_cast<const unsigned char*>(v.data.data());
    char buf[16];
    // The data is little-endian: 78 56 34 12 is written as dword:12345678. b[3] is made unsigned
    // before its shift because a byte of 80 hex or more, shifted by 24, does not fit an int.
    snprintf(buf, sizeof buf, "dword:%08x", (unsigned)(b[0] | b[1] << 8 | b[2] << 16 | (unsigned)b[3] << 24));
    return line + buf;
  }
  char buf[16];
  if (v.type == REG_BINARY) {
    line += "hex:";
  } else {
    snprintf(buf, sizeof buf, "hex(%x):", (unsigned)v.type);
    line += buf;
  }
  // The list stays on one line. With no data only the prefix is left, which ParseHexBytes reads
  // back as empty.
  for (size_t i = 0; i < v.data.size(); ++i) {
    snprintf(buf, sizeof buf, i ? ",%02x" : "%02x", (unsigned)(unsigned char)v.data[i]);
    line += buf;
  }
  return line;
}

void WriteKey(const RegKey* key, const std::string& path, std::string* out) {
  // A root has an index of 0 or more and gets a section only when it holds values. Other keys are
  // written even when empty, or they would be missing after a load.
  if (key->root < 0 || !key->values.empty()) {
    *out += "[" + path + "]\n";
    for (const RegValue& v : key->values) *out += ValueLine(v) + "\n";
    *out += "\n";
  }
  for (const auto& child : key->children) WriteKey(child.second.get(), path + "\\" + child.second->name, out);
}

// ---- Reading -------------------------------------------------------------------------

struct Op {
  enum Kind { kKey, kDeleteKey, kValue, kDeleteValue } kind;
  int root;
  std::vector<std::string> path;
  // Empty for the default value, which is written as @. The key kinds leave name, type and data
  // unused.
  std::string name;
  DWORD type;
  std::string data;
};

// Accepts the long or the short root name in any case: hklm\Software gives root 2 and the path
// {Software}. kShort is indexed like the roots, and its empty slot 4 is never compared because the
// loop runs over kSavedRoots.
bool ParseRoot(const std::string& text, int* root, std::vector<std::string>* path) {
  std::string head = text.substr(0, text.find('\\'));
  std::string up = detail::Upper(head);
  static const char* const kShort[] = {"HKCR", "HKCU", "HKLM", "HKU", "", "HKCC", "HKDD"};
  for (int i : kSavedRoots) {
    if (up == detail::RootName(i) || up == kShort[i]) {
      *root = i;
      *path = detail::SplitKeyPath(head.size() < text.size() ? text.substr(head.size() + 1) : "");
      return true;
    }
  }
  return false;
}

// A quoted text from position i; i ends after the closing quote.
bool ParseQuoted(const std::string& line, size_t* i, std::string* out) {
  if (*i >= line.size() || line[*i] != '"') return false;
  out->clear();
  for (size_t k = *i + 1; k < line.size(); ++k) {
    char c = line[k];
    if (c == '"') {
      *i = k + 1;
      return true;
    }
    if (c == '\\' && k + 1 < line.size() && (line[k + 1] == '\\' || line[k + 1] == '"')) c = line[++k];
    *out += c;
  }
  return false;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads bytes separated by commas, with blanks allowed between them. Empty text is valid and gives
// no bytes. A single digit stands for a whole byte, so "a,1f" gives 0A 1F.
bool ParseHexBytes(const std::string& text, std::string* out) {
  out->clear();
  size_t i = 0;
  auto skip = [&] {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  };
  skip();
  if (i == text.size()) return true;
  for (;;) {
    skip();
    if (i >= text.size()) return true;  // a trailing comma
    int hi = HexDigit(text[i]);
    int lo = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
    if (hi < 0) return false;
    if (lo < 0) {
      *out += (char)hi;
      i += 1;
    } else {
      *out += (char)(hi * 16 + lo);
      i += 2;
    }
    skip();
    if (i == text.size()) return true;
    if (text[i] != ',') return false;
    ++i;
  }
}

// Chooses the kind, type and bytes from the text after the equals sign; a form it does not know
// fails, and with it the whole load.
bool ParseData(const std::string& text, Op* op) {
  if (text == "-") {
    op->kind = Op::kDeleteValue;
    return true;
  }
  op->kind = Op::kValue;
  if (!text.empty() && text[0] == '"') {
    size_t i = 0;
    if (!ParseQuoted(text, &i, &op->data)) return false;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i != text.size()) return false;
    op->type = REG_SZ;
    // The text form leaves out the final NUL; it is put back so that IsPlainText accepts the value
    // on the next save.
    op->data += '\0';
    return true;
  }
  if (text.compare(0, 6, "dword:") == 0) {
    std::string digits = text.substr(6);
    // Eight digits at most keep n within 32 bits; fewer are fine, so dword:1 equals
    // dword:00000001.
    if (digits.empty() || digits.size() > 8) return false;
    unsigned long n = 0;
    for (char c : digits) {
      int d = HexDigit(c);
      if (d < 0) return false;
      n = n * 16 + (unsigned long)d;
    }
    op->type = REG_DWORD;
    op->data =
        std::string{(char)(n & 0xFF), (char)((n >> 8) & 0xFF), (char)((n >> 16) & 0xFF), (char)((n >> 24) & 0xFF)};
    return true;
  }
  if (text.compare(0, 4, "hex:") == 0) {
    op->type = REG_BINARY;
    return ParseHexBytes(text.substr(4), &op->data);
  }
  if (text.compare(0, 4, "hex(") == 0) {
    size_t close = text.find("):", 4);
    // The type between the parentheses is hexadecimal and may not be empty: hex(2): gives type 2.
    if (close == std::string::npos || close == 4) return false;
    unsigned long type = 0;
    for (size_t k = 4; k < close; ++k) {
      int d = HexDigit(text[k]);
      if (d < 0) return false;
      type = type * 16 + (unsigned long)d;
    }
    op->type = (DWORD)type;
    return ParseHexBytes(text.substr(close + 2), &op->data);
  }
  return false;
}

std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  return s.substr(a, b - a);
}

bool Parse(const std::string& text, std::vector<Op>* ops) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  size_t n = 0;
  while (n < lines.size() && Trim(lines[n]).empty()) ++n;
  if (n == lines.size()) return false;
  std::string header = lines[n];
  // A UTF-8 byte order mark is accepted, but only in front of the header.
  if (header.compare(0, 3, "\xEF\xBB\xBF") == 0) header = header.substr(3);
  if (Trim(header) != "REGEDIT4") return false;
  bool inKey = false;
  int root = -1;
  std::vector<std::string> path;
  for (size_t i = n + 1; i < lines.size(); ++i) {
    std::string l = Trim(lines[i]);
    if (l.empty() || l[0] == ';') continue;
    if (l[0] == '[') {
      if (l.back() != ']') return false;
      std::string inner = l.substr(1, l.size() - 2);
      bool remove = !inner.empty() && inner[0] == '-';
      if (remove) inner = inner.substr(1);
      if (!ParseRoot(inner, &root, &path)) return false;
      ops->push_back(Op{remove ? Op::kDeleteKey : Op::kKey, root, path, "", 0, ""});
      // A deleted key takes no value lines: one that follows it before the next section fails the
      // whole text.
      inKey = !remove;
      continue;
    }
    if (!inKey) return false;
    // Long hex lists go on over several lines, each but the last ending in a backslash.
    while (l.size() > 1 && l.back() == '\\' && l.find("=hex") != std::string::npos && i + 1 < lines.size()) {
      // The backslash goes and the next line is joined on, so "hex:01,\" and "  02" become
      // "hex:01,02". If no line follows, the backslash stays and ParseHexBytes refuses it.
      l.pop_back();
      l += Trim(lines[++i]);
    }
    Op op{Op::kValue, root, path, "", 0, ""};
    size_t at = 0;
    if (l[0] == '@') {
      at = 1;
    } else if (!ParseQuoted(l, &at, &op.name)) {
      return false;
    }
    while (at < l.size() && (l[at] == ' ' || l[at] == '\t')) ++at;
    if (at >= l.size() || l[at] != '=') return false;
    if (!ParseData(Trim(l.substr(at + 1)), &op)) return false;
    ops->push_back(op);
  }
  return true;
}

// Makes the levels that are missing, so a value line never depends on its key being there already.
RegKey* MakePath(int root, const std::vector<std::string>& path) {
  RegKey* key = detail::Root(root);
  for (const std::string& part : path) key = detail::AddChild(key, part);
  return key;
}

// Unlike MakePath it creates nothing; deleting what is not there is then simply skipped.
RegKey* FindPath(int root, const std::vector<std::string>& path) {
  RegKey* key = detail::Root(root);
  for (const std::string& part : path) {
    if (!key) return nullptr;
    key = detail::FindChild(key, part);
  }
  return key;
}

}  // namespace

std::string RegistryText() {
  std::string out = "REGEDIT4\n\n";
  for (int i : kSavedRoots) WriteKey(detail::Root(i), detail::RootName(i), &out);
  return out;
}

bool LoadRegistryText(const std::string& text) {
  std::vector<Op> ops;
  // Nothing is applied unless the whole text reads.
  if (!Parse(text, &ops)) return false;
  // Order matters: a section that deletes a key, followed by one that makes it again, leaves only
  // the new values. Keys the text does not name keep what they have.
  for (const Op& op : ops) {
    switch (op.kind) {
      case Op::kKey: MakePath(op.root, op.path); break;
      case Op::kDeleteKey:
        if (RegKey* key = FindPath(op.root, op.path)) detail::DeleteKey(key);
        break;
      case Op::kValue: detail::SetValue(MakePath(op.root, op.path), op.name, op.type, op.data); break;
      case Op::kDeleteValue:
        if (RegKey* key = FindPath(op.root, op.path)) detail::DeleteValue(key, op.name);
        break;
    }
  }
  return true;
}

bool LoadRegistry(const std::string& hostFile) {
  // Binary mode leaves CR LF as stored; Parse strips the CR itself.
  std::ifstream in(hostFile, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  return LoadRegistryText(text.str());
}

bool SaveRegistry(const std::string& hostFile) {
  std::ofstream out(hostFile, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out << RegistryText();
  // The flush comes before the result is taken, so a write error that shows up only then is still
  // reported.
  return static_cast<bool>(out.flush());
}

}  // namespace winsim
