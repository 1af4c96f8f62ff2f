// Names in the machine's ANSI code page, 1252, as Windows compares them and as Wine keeps
// them on a Linux disk: case folded over the whole code page, stored as UTF-8.
#include "winsim/internal.h"

namespace winsim {
namespace detail {

namespace {

// Code page 1252's 0x80-0x9F. The five bytes it leaves undefined stand for the C1
// controls of the same value, as Windows' own table has them.
const unsigned short kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

unsigned CodePoint(unsigned char c) { return (c >= 0x80 && c < 0xA0) ? kHigh[c - 0x80] : c; }

// The code page byte of a code point; false when the code page has none.
bool ByteOf(unsigned cp, unsigned char* out) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
    *out = (unsigned char)cp;
    return true;
  }
  for (int i = 0; i < 32; ++i) {
    if (kHigh[i] == cp) {
      *out = (unsigned char)(0x80 + i);
      return true;
    }
  }
  return false;
}

}  // namespace

char Fold(char ch) {
  unsigned char c = (unsigned char)ch;
  if (c >= 'A' && c <= 'Z') return (char)(c + 32);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return (char)(c + 32);  // À-Þ, not ×
  switch (c) {
    case 0x8A: return (char)0x9A;  // Š
    case 0x8C: return (char)0x9C;  // Œ
    case 0x8E: return (char)0x9E;  // Ž
    case 0x9F: return (char)0xFF;  // Ÿ
    default: return ch;
  }
}

char UpperOf(char ch) {
  unsigned char c = (unsigned char)ch;
  if (c >= 'a' && c <= 'z') return (char)(c - 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return (char)(c - 32);  // à-þ, not ÷
  switch (c) {
    case 0x9A: return (char)0x8A;
    case 0x9C: return (char)0x8C;
    case 0x9E: return (char)0x8E;
    case 0xFF: return (char)0x9F;
    default: return ch;
  }
}

std::string Lower(const std::string& s) {
  std::string out(s);
  for (char& c : out) c = Fold(c);
  return out;
}

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

std::string AnsiToUtf8(const std::string& ansi) {
  std::string out;
  for (unsigned char c : ansi) {
    unsigned cp = CodePoint(c);
    if (cp < 0x80) {
      out += (char)cp;
    } else if (cp < 0x800) {
      out += (char)(0xC0 | (cp >> 6));
      out += (char)(0x80 | (cp & 0x3F));
    } else {
      out += (char)(0xE0 | (cp >> 12));
      out += (char)(0x80 | ((cp >> 6) & 0x3F));
      out += (char)(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

bool Utf8ToAnsi(const std::string& utf8, std::string* ansi) {
  ansi->clear();
  bool whole = true;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = (unsigned char)utf8[i];
    unsigned cp = 0;
    size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    bool valid = len != 0 && i + len <= utf8.size();
    if (valid) {
      cp = len == 1 ? c : (unsigned)(c & (0x7F >> len));
      for (size_t k = 1; k < len && valid; ++k) {
        unsigned char t = (unsigned char)utf8[i + k];
        valid = (t & 0xC0) == 0x80;
        cp = (cp << 6) | (t & 0x3F);
      }
      // Overlong forms are not UTF-8.
      valid = valid && !(len == 2 && cp < 0x80) && !(len == 3 && cp < 0x800) && !(len == 4 && cp < 0x10000);
    }
    unsigned char b = '?';
    // What the code page cannot hold reads as "?", as Windows' ANSI calls show it.
    if (!valid || !ByteOf(cp, &b)) whole = false;
    *ansi += (char)b;
    i += valid ? len : 1;
  }
  return whole;
}

}  // namespace detail
}  // namespace winsim

UINT WINAPI GetACP(void) { return 1252; }
