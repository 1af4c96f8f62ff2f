// The module's texts are single-byte ANSI strings, and on the subscriber's machine that
// is code page 1252: the bytes a sign-up file holds are the characters Windows shows.
#pragma once

#include <string>

namespace krnh {

// The characters of code page 1252 bytes, as UTF-8 for a terminal or a JSON document.
// Total: the five bytes 1252 leaves free stand for the controls U+0081, U+008D, U+008F,
// U+0090 and U+009D, as Windows' own conversion gives them.
std::string Utf8FromCp1252(const std::string& bytes);

// The code page 1252 bytes of a UTF-8 text. False, with the first character 1252 has no
// byte for (or the offset of bytes that are no UTF-8) in *problem, when there are none.
bool Cp1252FromUtf8(const std::string& utf8, std::string* bytes, std::string* problem);

// True when the bytes hold at least one multi-byte UTF-8 sequence and every byte above
// 0x7F belongs to one: text written as UTF-8, which the module would take byte by byte.
bool LooksLikeUtf8(const std::string& bytes);

// A byte string as people read it: code page 1252 characters, with controls and the free
// bytes written as escapes (\x0D); with escapeBackslash also the backslash (\\), so that
// the text can be read back (krnh unscramble takes it).
std::string Readable(const std::string& bytes, bool escapeBackslash = false);

}  // namespace krnh
