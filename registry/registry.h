// The one registry value writer: five texts, existing keys only; and the key creation
// that makes a key the writes after it find.
#pragma once

#include <cstdint>

#include "platform/win32.h"

// Creates the key (and every missing key on its path) when it is missing; the handle is
// closed at once, as the writes into it open the key again themselves. Nothing is reported.
void CreateRegistryKey(HKEY root, const char* path);

void SetRegistryValue(const char* hive, const char* keyPath, const char* typeName, const char* valueName,
                      const char* data);

// A REG_BINARY value's number: what strtoll reads (white space, a sign, decimal digits),
// held to the 32-bit limits the same way on every target instead of wrapping, so that
// "4294967297" cannot come out as 1. Written out so that the module carries no number
// parsing or 64-bit division of the runtime's.
int32_t NumberFromText(const char* text);
