// What the parts of the simulated machine share. Not for tests or module code.
#pragma once

#include <sys/stat.h>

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
void ResetFiles();
void ResetCrypto();

// Case folding over code page 1252, as the file system and the registry compare ANSI
// names: "CAF\xC9" and "caf\xE9" are one name.
char Fold(char c);
char UpperOf(char c);
std::string Lower(const std::string& s);
bool SameName(const std::string& a, const std::string& b);
// A name in code page 1252 as a Linux disk keeps it, in UTF-8, and back. Back, what the
// code page cannot hold comes out as "?" and the answer is false.
std::string AnsiToUtf8(const std::string& ansi);
bool Utf8ToAnsi(const std::string& utf8, std::string* ansi);

// A Windows path made absolute and clean: "C:\A\B" with the drive letter upper-case, no
// "." or ".." parts, no repeated or trailing separators. False when Windows refuses it.
bool FullWindowsPath(const char* path, std::string* full);

// The host path of a Windows path, with the Win32 error when it cannot be mapped.
std::string MapPath(const char* windowsPath, DWORD* error);
// True when the path names the null device: "NUL", with any extension, in a folder that
// exists. Windows opens it and what is written to it goes nowhere.
bool IsNulDevice(const char* path);
// Whether the file at this host path is held open against removal (HoldFile).
bool IsHeld(const std::string& hostPath);
// The Win32 attributes of what a host path holds.
DWORD AttributesOf(const struct stat& st);

}  // namespace detail
}  // namespace winsim
