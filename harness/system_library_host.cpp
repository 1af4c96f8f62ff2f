// The simulated machine's rnaph.dll: the phone book registers it as a system library; a
// planted copy is the same library moved beside the program.
#include "harness/system_library.h"

#include "winsim/winsim.h"

namespace krnhtest {

SystemRnaph::SystemRnaph() {}
SystemRnaph::~SystemRnaph() {}

PlantedRnaph::PlantedRnaph() : loadsBefore_(winsim::PlantedLoads("rnaph.dll")) { winsim::PlantModule("rnaph.dll"); }

PlantedRnaph::~PlantedRnaph() { winsim::UnplantModule("rnaph.dll"); }

bool PlantedRnaph::Loaded() const { return winsim::PlantedLoads("rnaph.dll") > loadsBefore_; }

std::string LoadedFrom(void*) { return ""; }

}  // namespace krnhtest
