// Code page 1252, the ANSI code page of the module's machines: which character each byte
// is, and UTF-8 for the Unicode side. For winsim, which keeps names as Wine does, and for
// the tools, which show and write the module's texts. Module code has no use for it.
#pragma once

#include <cstddef>
#include <string>

namespace codepage1252 {

// 0x80-0x9F; from 0xA0 on a byte is its own code point. The five bytes the code page
// leaves undefined stand for the C1 controls of the same value, as Windows' table has them.
const unsigned short kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

inline unsigned CodePoint(unsigned char c) { return (c >= 0x80 && c < 0xA0) ? kHigh[c - 0x80] : c; }

// A byte as file names compare it: letters folded to small ones over the whole code page,
// so "\xDC" (Ü) and "\xFC" (ü) name the same file, as on Windows.
inline char FoldCase(char ch) {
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

// A text with every letter folded so, for names compared without regard to case.
inline std::string Lower(std::string text) {
  for (char& c : text) c = FoldCase(c);
  return text;
}

// The code page's byte for a code point; false when it has none.
inline bool ByteOf(unsigned cp, unsigned char* out) {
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

inline void AppendUtf8(unsigned cp, std::string& out) {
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

// The UTF-8 text of code page 1252 bytes.
inline std::string Utf8Of(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) AppendUtf8(CodePoint(c), out);
  return out;
}

// The UTF-8 sequence at text[i]: its length, and its code point in *cp. 0 when the bytes
// there are no sequence: a bad lead or continuation byte, one cut short, an overlong form.
inline size_t DecodeUtf8(const std::string& text, size_t i, unsigned* cp) {
  unsigned char c = (unsigned char)text[i];
  size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
  if (!len || i + len > text.size()) return 0;
  unsigned value = len == 1 ? c : (unsigned)(c & (0x7F >> len));
  for (size_t k = 1; k < len; ++k) {
    unsigned char t = (unsigned char)text[i + k];
    if ((t & 0xC0) != 0x80) return 0;
    value = (value << 6) | (t & 0x3F);
  }
  if ((len == 2 && value < 0x80) || (len == 3 && value < 0x800) || (len == 4 && value < 0x10000)) return 0;
  *cp = value;
  return len;
}

}  // namespace codepage1252
