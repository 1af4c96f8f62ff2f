// What the three fuzz targets share: a fresh sample machine per input on winsim, the
// delivered file, and the checks that end the run with a report when one fails.
#pragma once

#include <string>

#include "support/hardening.h"

namespace fuzzmachine {

// The delivered file's place on the sample machine.
const char* DeliveredPath();

// A fresh simulated machine with the sample subscriber set up (host directory, App
// Paths, Navigator with its bookmark file, Favorites, the remote-access keys) and a
// folder for the delivered file.
void Fresh();
// Windows path -> bytes, written and read past the simulated calls so no fault counter
// moves and nothing but the file itself changes.
void PutFile(const std::string& windowsPath, const std::string& bytes);
bool GetFile(const std::string& windowsPath, std::string* bytes);
bool Exists(const std::string& windowsPath);

// A failed check prints what failed, with the input, and aborts: libFuzzer keeps the
// input as a crash.
[[noreturn]] void Fail(const std::string& what, const std::string& input);
void Check(bool ok, const std::string& what, const std::string& input);

// No stray change, no key handle and no file left open.
void CheckMachine(const hardening::Snapshot& before, int filesBefore, const std::string& input);

}  // namespace fuzzmachine
