// Where the test phone book's rnaph.dll sits for the module's loader, which takes it from
// the system directory only. On the simulated machine the phone book's libraries are the
// system's; under Wine the phone book's rnaph.dll is built beside the program, which is
// where a planted copy would sit, and is copied into the system directory on request.
#pragma once

#include <string>

namespace krnhtest {

// The phone book's rnaph.dll in the system directory for the object's life (under Wine a
// copy of the one beside the program, removed again at the end).
class SystemRnaph {
 public:
  SystemRnaph();
  ~SystemRnaph();
  SystemRnaph(const SystemRnaph&) = delete;
  SystemRnaph& operator=(const SystemRnaph&) = delete;
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

 private:
  std::string copy_;  // under Wine: the copy made
  std::string error_;
};

// No rnaph.dll in the system directory, and the phone book's copy planted where a search
// by bare name looks first: beside the program (under Wine the copy built there; on the
// simulated machine the registered library moved there for the object's life).
class PlantedRnaph {
 public:
  PlantedRnaph();
  ~PlantedRnaph();
  PlantedRnaph(const PlantedRnaph&) = delete;
  PlantedRnaph& operator=(const PlantedRnaph&) = delete;
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  // Whether the planted copy was loaded since the object was made.
  bool Loaded() const;

 private:
  std::string error_;
  [[maybe_unused]] int loadsBefore_ = 0;  // on the simulated machine
};

// The system directory's path of a library name.
std::string SystemLibraryPath(const char* name);
// The file a loaded library came from; empty on the simulated machine, whose libraries
// have no files.
std::string LoadedFrom(void* module);

}  // namespace krnhtest
