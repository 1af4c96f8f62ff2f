// The module's entry points as linked into a test program (both targets).
#include "harness/test_browser.h"
#include "plugin/plugin.h"

namespace krnhtest {

EntryPoints LinkedEntryPoints() {
  EntryPoints e;
  e.getEntryPoints = NP_GetEntryPoints;
  e.initialize = NP_Initialize;
  e.shutdown = NP_Shutdown;
  return e;
}

}  // namespace krnhtest
