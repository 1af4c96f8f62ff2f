#include "registry/registry.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/win32.h"

namespace {

struct HiveName {
  const char* name;
  HKEY key;
};

// Compared in this order, exactly. The performance-data hive has no name here.
const HiveName kHives[] = {
    {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT}, {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
    {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE}, {"HKEY_USERS", HKEY_USERS},
    {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG}, {"HKEY_DYN_DATA", HKEY_DYN_DATA},
};

HKEY FindHive(const char* name) {
  for (const HiveName& hive : kHives)
    if (strcmp(name, hive.name) == 0) return hive.key;
  return nullptr;
}

// atol's reading (white space, sign, decimal digits), held to 32 bits the same way on
// every target: long is 64 bits on some hosts, and out-of-range text must not wrap.
int32_t NumberFromText(const char* text) {
  long long value = strtoll(text, nullptr, 10);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return (int32_t)value;
}

}  // namespace

void SetRegistryValue(const char* hive, const char* keyPath, const char* typeName, const char* valueName,
                      const char* data) {
  if (!hive || !keyPath || !typeName || !valueName || !data) return;
  HKEY root = FindHive(hive);
  if (!root) return;

  HKEY key = nullptr;
  if (RegOpenKeyA(root, keyPath, &key) != ERROR_SUCCESS || !key) return;

  if (strcmp(typeName, "REG_BINARY") == 0) {
    // Four bytes, little-endian, whatever the machine's own order.
    uint32_t number = (uint32_t)NumberFromText(data);
    BYTE bytes[4] = {(BYTE)(number & 0xFF), (BYTE)((number >> 8) & 0xFF), (BYTE)((number >> 16) & 0xFF),
                     (BYTE)((number >> 24) & 0xFF)};
    RegSetValueExA(key, valueName, 0, REG_BINARY, bytes, 4);
  } else if (strcmp(typeName, "REG_SZ") == 0) {
    RegSetValueExA(key, valueName, 0, REG_SZ, (const BYTE*)data, (DWORD)strlen(data) + 1);
  }
  RegCloseKey(key);
}
