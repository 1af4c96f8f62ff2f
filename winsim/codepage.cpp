// Names in the machine's ANSI code page, 1252, as Windows compares them and as Wine keeps
// them on a Linux disk: case folded over the whole code page, stored as UTF-8.
#include "platform/codepage.h"
#include "winsim/internal.h"

namespace winsim {
namespace detail {

using codepage1252::ByteOf;
using codepage1252::CodePoint;

char Fold(char ch) { return codepage1252::FoldCase(ch); }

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

std::string Lower(const std::string& s) { return codepage1252::Lower(s); }

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

std::string AnsiToUtf8(const std::string& ansi) { return codepage1252::Utf8Of(ansi); }

bool Utf8ToAnsi(const std::string& utf8, std::string* ansi) {
  ansi->clear();
  bool whole = true;
  for (size_t i = 0; i < utf8.size();) {
    unsigned cp = 0;
    size_t len = codepage1252::DecodeUtf8(utf8, i, &cp);
    unsigned char b = '?';
    // What the code page cannot hold reads as "?", as Windows' ANSI calls show it.
    if (!len || !ByteOf(cp, &b)) whole = false;
    *ansi += (char)b;
    i += len ? len : 1;
  }
  return whole;
}

}  // namespace detail
}  // namespace winsim

UINT WINAPI GetACP(void) { return 1252; }
