// Under Wine: the phone book's rnaph.dll beside the program, copied into the system
// directory or kept out of it.
#include "harness/system_library.h"

#include <windows.h>

#include "harness/phonebook.h"

namespace krnhtest {

namespace {

std::string BesideProgram(const char* name) {
  char path[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, path, sizeof path);
  std::string p = path;
  return p.substr(0, p.find_last_of('\\') + 1) + name;
}

std::string Lower(std::string s) {
  for (char& c : s) c = (char)tolower((unsigned char)c);
  return s;
}

// A copy of rnaph.dll left in the system directory by an earlier program goes first.
bool RemoveSystemCopy(std::string* error) {
  const std::string path = SystemLibraryPath("rnaph.dll");
  ReleaseLibrary("rnaph.dll");
  if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES || DeleteFileA(path.c_str())) return true;
  *error = "cannot remove " + path + ", error " + std::to_string(GetLastError());
  return false;
}

}  // namespace

SystemRnaph::SystemRnaph() {
  if (!RemoveSystemCopy(&error_)) return;
  const std::string from = BesideProgram("rnaph.dll");
  copy_ = SystemLibraryPath("rnaph.dll");
  if (!CopyFileA(from.c_str(), copy_.c_str(), FALSE)) {
    error_ = "cannot copy " + from + " to " + copy_ + ", error " + std::to_string(GetLastError());
    copy_.clear();
  }
}

SystemRnaph::~SystemRnaph() {
  if (copy_.empty()) return;
  ReleaseLibrary("rnaph.dll");
  DeleteFileA(copy_.c_str());
}

PlantedRnaph::PlantedRnaph() {
  if (!RemoveSystemCopy(&error_)) return;
  if (GetFileAttributesA(BesideProgram("rnaph.dll").c_str()) == INVALID_FILE_ATTRIBUTES)
    error_ = "no rnaph.dll beside the program to plant";
}

PlantedRnaph::~PlantedRnaph() {}

// The module keeps a library it loaded, so a planted copy that was loaded is still there.
bool PlantedRnaph::Loaded() const {
  HMODULE loaded = GetModuleHandleA("rnaph.dll");
  return loaded && Lower(LoadedFrom(loaded)) != Lower(SystemLibraryPath("rnaph.dll"));
}

std::string LoadedFrom(void* module) {
  char path[MAX_PATH] = "";
  if (!module || !GetModuleFileNameA((HMODULE)module, path, sizeof path)) return "";
  return path;
}

}  // namespace krnhtest
