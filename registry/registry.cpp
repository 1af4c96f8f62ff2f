#include "registry/registry.h"

#include <cstdint>
#include <cstring>

#include "platform/framework/string.h"
#include "platform/win32.h"

namespace {

struct HiveName {
  const char* name;
  HKEY key;
};

// Compared in this order, exactly. The performance-data hive has no name here.
const HiveName kHives[] = {
    {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},     {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
    {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},   {"HKEY_USERS", HKEY_USERS},
    {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG}, {"HKEY_DYN_DATA", HKEY_DYN_DATA},
};

HKEY FindHive(const char* name) {
  for (const HiveName& hive : kHives)
    if (SameText(name, hive.name)) return hive.key;
  return nullptr;
}

}  // namespace

int32_t NumberFromText(const char* text) {
  if (!text) return 0;
  // The C library's white space: blank, tab, newline, vertical tab, form feed, return.
  while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  // Counted up to just past 2^31, where every longer number ends at a limit anyway; a
  // magnitude below 214748365 takes one more digit without leaving 32 bits.
  uint32_t magnitude = 0;
  for (; *text >= '0' && *text <= '9'; ++text)
    magnitude = magnitude < 214748365u ? magnitude * 10u + uint32_t(*text - '0') : 0x80000001u;
  if (negative) return magnitude >= 0x80000000u ? INT32_MIN : -int32_t(magnitude);
  return magnitude > 0x7FFFFFFFu ? INT32_MAX : int32_t(magnitude);
}

void CreateRegistryKey(HKEY root, const char* path) {
  HKEY key = nullptr;
  RegCreateKeyA(root, path, &key);
  if (key) RegCloseKey(key);
}

void SetRegistryValue(const char* hive, const char* keyPath, const char* typeName, const char* valueName,
                      const char* data) {
  if (!hive || !keyPath || !typeName || !valueName || !data) return;
  HKEY root = FindHive(hive);
  if (!root) return;

  HKEY key = nullptr;
  if (RegOpenKeyA(root, keyPath, &key) != ERROR_SUCCESS || !key) return;

  if (SameText(typeName, "REG_BINARY")) {
    // Four bytes, little-endian, whatever the machine's own order.
    uint32_t number = (uint32_t)NumberFromText(data);
    BYTE bytes[4] = {(BYTE)(number & 0xFF), (BYTE)((number >> 8) & 0xFF), (BYTE)((number >> 16) & 0xFF),
                     (BYTE)((number >> 24) & 0xFF)};
    RegSetValueExA(key, valueName, 0, REG_BINARY, bytes, 4);
  } else if (SameText(typeName, "REG_SZ")) {
    RegSetValueExA(key, valueName, 0, REG_SZ, (const BYTE*)data, (DWORD)strlen(data) + 1);
  }
  RegCloseKey(key);
}
