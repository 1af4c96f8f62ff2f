#include "platform/print.h"

#ifdef _WIN32
// msvcrt.dll's vfprintf under the name the headers leave to it, and its _vsnprintf,
// which returns -1 or the count without a terminator when the text does not fit.
#define KRNH_VFPRINTF __ms_vfprintf
#define KRNH_VSNPRINTF _vsnprintf
#else
#define KRNH_VFPRINTF vfprintf
#define KRNH_VSNPRINTF vsnprintf
#endif

int PrintToStreamV(FILE* stream, const char* format, va_list args) { return KRNH_VFPRINTF(stream, format, args); }

int PrintToStream(FILE* stream, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int written = KRNH_VFPRINTF(stream, format, args);
  va_end(args);
  return written;
}

bool FormatToBuffer(char* buffer, size_t size, const char* format, ...) {
  if (!buffer || size == 0) return false;
  va_list args;
  va_start(args, format);
  int length = KRNH_VSNPRINTF(buffer, size, format, args);
  va_end(args);
  // Either runtime: a negative count, or one that leaves no room for the terminator.
  if (length < 0 || (size_t)length >= size) {
    buffer[0] = '\0';
    return false;
  }
  return true;
}
