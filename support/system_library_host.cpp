// The simulated machine's rnaph.dll: the phone book registers it as a system library; a
// planted copy is winsim's planted module.
#include "support/system_library.h"

#include "winsim/winsim.h"

namespace krnhtest {

namespace {

DWORD WINAPI PlantedEntry() { return 0; }

}  // namespace

SystemRnaph::SystemRnaph() {}
SystemRnaph::~SystemRnaph() {}

PlantedRnaph::PlantedRnaph() {
  winsim::UnregisterModule("rnaph.dll");
  const FARPROC entry = reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&PlantedEntry));
  std::vector<winsim::Export> exports;
  for (const char* name : {"RasGetEntryProperties", "RasSetEntryProperties", "RasValidateEntryName",
                           "RasRenameEntry", "RasDeleteEntry", "RasGetCountryInfo", "RasEnumDevices"})
    exports.push_back({name, entry});
  winsim::PlantModule("rnaph.dll", exports);
}

PlantedRnaph::~PlantedRnaph() {}

bool PlantedRnaph::Loaded() const { return winsim::PlantedLoads("rnaph.dll") > 0; }

std::string LoadedFrom(void*) { return ""; }

}  // namespace krnhtest
