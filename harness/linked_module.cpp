// The module's entry points as linked into a test program (both targets).
#include "plugin/plugin.h"
#include "harness/test_browser.h"

namespace krnhtest {

EntryPoints LinkedEntryPoints() {
  EntryPoints e;
  e.getEntryPoints = NP_GetEntryPoints;
  e.initialize = NP_Initialize;
  e.shutdown = NP_Shutdown;
  return e;
}

}  // namespace krnhtest
