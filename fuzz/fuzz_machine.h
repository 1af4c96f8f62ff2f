// What the fuzz targets share: the sample machine on winsim for each input, the delivered
// file, and the checks that end the run with a report when one fails.
//
// Building the machine and reading all of it back cost more than the module's own run,
// so both are done once per process. For each input the machine is put back from that
// first build: the run's targets (Favorites, the bookmark file, the host INI file, the
// delivered file) from their first bytes, the registry from a kept copy. Changes are
// learnt rather than searched for: the kernel reports every change in the machine's
// folders (inotify) and winsim every changed key. Only when one of them falls outside
// the targets is the whole machine read back and compared as before, and the next input
// then gets a machine built afresh. With KRNH_FUZZ_VERIFY set, the whole machine is read
// back after every put-back and every check as well, and any difference from what was
// learnt aborts.
#pragma once

#include <string>
#include <vector>

#include "harness/hardening.h"

namespace fuzzmachine {

// The delivered file's place on the sample machine.
const char* DeliveredPath();

// The sample machine (host directory, App Paths, Navigator with its bookmark file,
// Favorites, the remote-access keys, a folder for the delivered file), as if new.
void Fresh();
// Windows path -> bytes, written and read past the simulated calls so no fault counter
// moves and nothing but the file itself changes.
void PutFile(const std::string& windowsPath, const std::string& bytes);
bool GetFile(const std::string& windowsPath, std::string* bytes);
bool Exists(const std::string& windowsPath);

// The run starts: changes and open files are counted from here.
void Start();
// Each change since Start() outside these targets, as hardening::StrayChanges words it.
std::vector<std::string> StrayChanges(const hardening::Targets& targets);
// The files and folders below a folder as they are now, named as hardening::Capture
// names them; with hardening::ChangesBelow, what a run made there.
hardening::Snapshot FilesBelow(const std::string& windowsFolder);

// A failed check prints what failed, with the input, and aborts: libFuzzer keeps the
// input as a crash.
[[noreturn]] void Fail(const std::string& what, const std::string& input);
void Check(bool ok, const std::string& what, const std::string& input);

// No stray change since Start(), no key handle left open, no more files open. Ends the
// run: the machine is put back for the next input at once.
void CheckMachine(const std::string& input);

}  // namespace fuzzmachine
