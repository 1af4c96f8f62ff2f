/*
 * Converts between code page 1252 and UTF-8 and makes bytes printable, with the code page's tables
 * coming from platform/codepage.h. Both functions that read UTF-8 step through it with NextUtf8
 * and stop at a length of 0, without which they would loop forever.
 */
#include "report/cp1252.h"

#include <cstdio>

#include "platform/codepage.h"

namespace krnh {

namespace {

using codepage1252::AppendUtf8;
using codepage1252::CodePoint;

// One UTF-8 sequence at bytes[i], Unicode's own code points only (no surrogates, nothing
// past U+10FFFF): its length and code point, or 0.
size_t NextUtf8(const std::string& bytes, size_t i, unsigned* cp) {
  size_t length = codepage1252::DecodeUtf8(bytes, i, cp);
  if (length && (*cp > 0x10FFFF || (*cp >= 0xD800 && *cp <= 0xDFFF))) return 0;
  return length;
}

}  // namespace

std::string Utf8FromCp1252(const std::string& bytes) { return codepage1252::Utf8Of(bytes); }

// *bytes is written only when the whole text converts; either pointer may be null. The offset in
// the problem counts bytes, not characters.
bool Cp1252FromUtf8(const std::string& utf8, std::string* bytes, std::string* problem) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    unsigned cp = 0;
    size_t length = NextUtf8(utf8, i, &cp);
    if (!length) {
      if (problem) *problem = "bytes that are not UTF-8 at offset " + std::to_string(i);
      return false;
    }
    unsigned char byte = 0;
    if (!codepage1252::ByteOf(cp, &byte)) {
      if (problem) {
        char name[16];
        snprintf(name, sizeof name, "U+%04X", cp);
        *problem = "\"" + utf8.substr(i, length) + "\" (" + name + ") has no byte in it";
      }
      return false;
    }
    out += (char)byte;
    i += length;
  }
  if (bytes) *bytes = out;
  return true;
}

// Plain ASCII and empty text give false, as they read the same in both encodings.
bool LooksLikeUtf8(const std::string& bytes) {
  bool multi = false;
  for (size_t i = 0; i < bytes.size();) {
    unsigned cp = 0;
    size_t length = NextUtf8(bytes, i, &cp);
    if (!length) return false;
    multi |= length > 1;
    i += length;
  }
  return multi;
}

std::string Readable(const std::string& bytes, bool escapeBackslash) {
  std::string out;
  for (unsigned char c : bytes) {
    unsigned cp = CodePoint(c);
    if (c == '\\' && escapeBackslash) {
      // Doubled on request, so that a real backslash can't be taken for the start of an escape.
      out += "\\\\";
    } else if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) {
      char buf[8];
      snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      AppendUtf8(cp, out);
    }
  }
  return out;
}

}  // namespace krnh
