// The registry's keys and values, shared by the Win32 calls and the REGEDIT4 text.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "winsim/internal.h"

namespace winsim {
namespace detail {

struct RegValue {
  std::string name;  // as first written
  DWORD type;
  std::string data;
};

struct RegKey {
  std::string name;  // as created
  RegKey* parent = nullptr;
  int root = -1;  // index of a predefined key, for the roots themselves
  bool deleted = false;
  // By upper-case name: enumerated in the order Windows sorts subkeys.
  std::map<std::string, std::shared_ptr<RegKey>> children;
  std::vector<RegValue> values;  // in the order they were created
};

enum { kRootCount = 7, kPerformanceRoot = 4 };

}  // namespace detail

// A registry kept apart from the machine: its roots and everything below them.
struct KeptRegistry {
  unsigned long id;
  std::shared_ptr<detail::RegKey> roots[detail::kRootCount];
};

namespace detail {

// The machine's registry becomes a copy of a kept one; handles and switches are dropped.
void RestoreRegistry(const KeptRegistry& kept);

// The predefined key of an index (0 HKEY_CLASSES_ROOT ... 6 HKEY_DYN_DATA), its name.
HKEY RootHandle(int index);
const char* RootName(int index);
RegKey* Root(int index);

std::string Upper(const std::string& s);
// Splits a key path at its backslashes; empty parts are passed over.
std::vector<std::string> SplitKeyPath(const std::string& path);
RegKey* FindChild(RegKey* key, const std::string& name);
RegKey* AddChild(RegKey* key, const std::string& name);
RegValue* FindValue(RegKey* key, const std::string& name);
void SetValue(RegKey* key, const std::string& name, DWORD type, const std::string& data);
bool DeleteValue(RegKey* key, const std::string& name);
// Removes a key and everything below it; open handles to them then see a deleted key.
void DeleteKey(RegKey* key);

}  // namespace detail
}  // namespace winsim
