// The one registry value writer: five texts, existing keys only.
#pragma once

void SetRegistryValue(const char* hive, const char* keyPath, const char* typeName, const char* valueName,
                      const char* data);
