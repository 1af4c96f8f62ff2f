// What the parts of the simulated machine share. Not for tests or module code.
#pragma once

#include <string>

#include "winsim/winsim.h"

namespace winsim {
namespace detail {

// Counts one simulated call; true when the fault sweep has chosen this one to fail.
bool Fails(const char* name);
// Counts one stream call (winsim.h); true when it is the one chosen to fail.
bool StreamFails(const char* name, const char* path);

// Each part forgets its state on a machine reset.
void ResetRegistry();
void ResetWindows();
void ResetModules();

// ASCII case folding, as the file system and the registry compare ANSI names.
char Fold(char c);
std::string Lower(const std::string& s);
bool SameName(const std::string& a, const std::string& b);

// A Windows path made absolute and clean: "C:\A\B" with the drive letter upper-case, no
// "." or ".." parts, no repeated or trailing separators. False when Windows refuses it.
bool FullWindowsPath(const char* path, std::string* full);

// The host path of a Windows path, with the Win32 error when it cannot be mapped.
std::string MapPath(const char* windowsPath, DWORD* error);

}  // namespace detail
}  // namespace winsim
