// Formatted text for the module's few "%s" formats. On Windows these are msvcrt's own
// functions: the replacements the C++ headers pick instead would bring mingw's printf,
// with its float and wide-character formatting, into the module. On the host they are
// the C library's; for "%s" both give the same bytes.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>

// Write to a stream as fprintf and vfprintf do; what they return.
int PrintToStream(FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
int PrintToStreamV(FILE* stream, const char* format, va_list args);

// Formats into a buffer of `size` bytes. False, with the buffer left empty, when the
// text and its terminator do not fit: a cut path or key name would name something else.
bool FormatToBuffer(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
