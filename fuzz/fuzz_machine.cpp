#include "fuzz_machine.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/sample_machine.h"
#include "winsim/winsim.h"

namespace fuzzmachine {

namespace {

std::string MachineRoot() {
  const char* tmp = getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/krnh-fuzz-" + std::to_string(getpid());
}

}  // namespace

const char* DeliveredPath() { return "C:\\Download\\signup.acf"; }

void Fresh() {
  static const std::string root = MachineRoot();
  winsim::Reset(root);
  if (!krnh::PrepareSampleMachine()) Fail("the sample machine could not be set up", "");
  CreateDirectoryA("C:\\Download", nullptr);
}

void PutFile(const std::string& windowsPath, const std::string& bytes) {
  std::ofstream out(winsim::HostPath(windowsPath.c_str()), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), (std::streamsize)bytes.size());
  if (!out) Fail("could not write " + windowsPath, "");
}

bool GetFile(const std::string& windowsPath, std::string* bytes) {
  std::ifstream in(winsim::HostPath(windowsPath.c_str()), std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *bytes = s.str();
  return true;
}

bool Exists(const std::string& windowsPath) {
  std::string unused;
  return GetFile(windowsPath, &unused);
}

void Fail(const std::string& what, const std::string& input) {
  fprintf(stderr, "\n==krnh-fuzz== CHECK FAILED: %s\n==krnh-fuzz== input: %s\n", what.c_str(),
          hardening::Printable(input, 400).c_str());
  fflush(stderr);
  abort();
}

void Check(bool ok, const std::string& what, const std::string& input) {
  if (!ok) Fail(what, input);
}

void CheckMachine(const hardening::Snapshot& before, int filesBefore, const std::string& input) {
  Check(winsim::OpenKeyHandles() == 0, std::to_string(winsim::OpenKeyHandles()) + " key handles left open", input);
  const int files = hardening::OpenFiles();
  Check(files == filesBefore, "open files " + std::to_string(filesBefore) + " -> " + std::to_string(files), input);
  const hardening::Snapshot after = hardening::Capture();
  const std::vector<std::string> stray =
      hardening::StrayChanges(before, after, hardening::SampleTargets({DeliveredPath()}));
  if (!stray.empty()) {
    std::string all;
    for (const std::string& s : stray) all += "\n  " + s;
    Fail("changes outside the run's targets:" + all, input);
  }
}

}  // namespace fuzzmachine
