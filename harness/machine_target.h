// What the machine's common part asks of each target's own file (machine_host.cpp on the
// simulated machine, machine_win32.cpp under Wine).
#pragma once

#include <string>

#include "platform/win32.h"

namespace krnhtest {

// A key by its predefined root and its path below it.
struct KeyRef {
  HKEY root;
  const char* path;
};

namespace target {

// Makes the machine clean for the next test: a fresh simulated machine, or the prefix
// rid of every key, value, INI section and file the module touches.
void CleanMachine();
// Removes a folder with everything below it, by Windows path.
void RemoveTree(const std::string& path);

}  // namespace target
}  // namespace krnhtest
