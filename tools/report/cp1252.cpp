/*
 * Converts between code page 1252 and UTF-8 and makes bytes readable for display. The table kHigh
 * serves both directions: CodePoint indexes it by byte, Cp1252FromUtf8 searches it by code point.
 * NextUtf8 is the strict decoder behind both Cp1252FromUtf8 and LooksLikeUtf8.
 */
#include "report/cp1252.h"

#include <cstdio>

namespace krnh {

namespace {

// 0x80 to 0x9F; from 0xA0 on, a byte is its own code point.
const unsigned kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                            0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// 0x80 gives 0x20AC. Five bytes, such as 0x81, stand for themselves in the table, so they survive
// a round trip.
unsigned CodePoint(unsigned char c) { return c >= 0x80 && c < 0xA0 ? kHigh[c - 0x80] : c; }

// Three bytes are enough, since no code point from CodePoint exceeds 0x2122. 0x20AC becomes E2 82
// AC.
void PutUtf8(unsigned cp, std::string& out) {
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

// One UTF-8 sequence at bytes[i]: its code point and length, or 0 when it is none.
int NextUtf8(const std::string& bytes, size_t i, unsigned* cp) {
  unsigned char c = (unsigned char)bytes[i];
  int length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
  if (!length || i + length > bytes.size()) return 0;
  // The mask keeps the lead byte's payload: 0x1F for length 2, 0x0F for 3, 0x07 for 4.
  unsigned value = length == 1 ? c : c & (0x7F >> length);
  for (int k = 1; k < length; ++k) {
    unsigned char t = (unsigned char)bytes[i + k];
    if ((t & 0xC0) != 0x80) return 0;
    value = (value << 6) | (t & 0x3F);
  }
  // The least value each length may carry. C0 80 decodes to 0, below 0x80, and is refused as
  // overlong; surrogates and values over 0x10FFFF are refused too.
  static const unsigned kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kLeast[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *cp = value;
  return length;
}

}  // namespace

std::string Utf8FromCp1252(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) PutUtf8(CodePoint(c), out);
  return out;
}

// *bytes is set only when the whole text converts; problem and bytes may each be null.
bool Cp1252FromUtf8(const std::string& utf8, std::string* bytes, std::string* problem) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    unsigned cp = 0;
    int length = NextUtf8(utf8, i, &cp);
    if (!length) {
      if (problem) *problem = "bytes that are not UTF-8 at offset " + std::to_string(i);
      return false;
    }
    // Code points 0x80 to 0x9F go through the table: 0x81 is found there, 0x80 is not and fails.
    int byte = -1;
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) byte = (int)cp;
    for (int k = 0; byte < 0 && k < 32; ++k)
      if (kHigh[k] == cp) byte = 0x80 + k;
    if (byte < 0) {
      if (problem) {
        char name[16];
        snprintf(name, sizeof name, "U+%04X", cp);
        *problem = "\"" + utf8.substr(i, (size_t)length) + "\" (" + name + ") has no byte in it";
      }
      return false;
    }
    out += (char)byte;
    i += (size_t)length;
  }
  if (bytes) *bytes = out;
  return true;
}

// Plain ASCII and empty input give false: at least one sequence longer than a byte is needed.
bool LooksLikeUtf8(const std::string& bytes) {
  bool multi = false;
  for (size_t i = 0; i < bytes.size();) {
    unsigned cp = 0;
    int length = NextUtf8(bytes, i, &cp);
    if (!length) return false;
    multi |= length > 1;
    i += (size_t)length;
  }
  return multi;
}

// Control bytes and the table's self-mapped ones become \xNN. With escapeBackslash a literal
// backslash is doubled, so it cannot be mistaken for such an escape.
std::string Readable(const std::string& bytes, bool escapeBackslash) {
  std::string out;
  for (unsigned char c : bytes) {
    unsigned cp = CodePoint(c);
    if (c == '\\' && escapeBackslash) {
      out += "\\\\";
    } else if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) {
      char buf[8];
      snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      PutUtf8(cp, out);
    }
  }
  return out;
}

}  // namespace krnh
