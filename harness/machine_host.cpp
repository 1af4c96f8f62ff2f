// The machine on the host: a fresh simulated machine per test, in a folder of this
// program's own; winsim records message boxes and answers them by itself.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "harness/machine.h"
#include "harness/machine_target.h"
#include "winsim/winsim.h"

namespace krnhtest {

namespace {

std::string HostRoot() {
  const char* tmp = getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/krnh-machine-" + std::to_string(getpid());
}

}  // namespace

namespace target {

void CleanMachine() {
  winsim::Reset(HostRoot());
  // The simulated machine's folder goes with the test program.
  static const bool cleaned = atexit([] {
                                std::error_code ec;
                                std::filesystem::remove_all(HostRoot(), ec);
                              }) == 0;
  (void)cleaned;
}

void RemoveTree(const std::string& path) {
  std::error_code ec;
  std::string host = winsim::HostPath(path.c_str());
  if (!host.empty()) std::filesystem::remove_all(host, ec);
}

}  // namespace target

bool OnHost() { return true; }

void AnswerMessageBoxes(std::function<void(const BoxRecord&)>) {}

namespace {

BoxRecord RecordOf(const winsim::MessageBoxRecord& r) {
  BoxRecord b;
  b.owner = r.owner;
  b.text = r.text;
  b.caption = r.caption;
  b.style = r.style;
  return b;
}

}  // namespace

void WhileMessageBoxesOpen(std::function<void(const BoxRecord&)> whileOpen) {
  if (!whileOpen) return winsim::WhileMessageBoxOpen(nullptr);
  winsim::WhileMessageBoxOpen([whileOpen](const winsim::MessageBoxRecord& r) { whileOpen(RecordOf(r)); });
}

std::vector<BoxRecord> Machine::MessageBoxes() const {
  std::vector<BoxRecord> out;
  for (const winsim::MessageBoxRecord& r : winsim::MessageBoxes()) out.push_back(RecordOf(r));
  return out;
}

int Machine::OpenKeyHandles() { return winsim::OpenKeyHandles(); }

int Machine::LoadCount(const char* library) { return winsim::LoadCount(library); }

HeldFile::HeldFile(const std::string& path) : path_(path) { ok_ = winsim::HoldFile(path.c_str(), true); }

HeldFile::~HeldFile() {
  if (ok_) winsim::HoldFile(path_.c_str(), false);
}

}  // namespace krnhtest
