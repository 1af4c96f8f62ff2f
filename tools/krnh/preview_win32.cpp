#include <cstdio>

#include "tools/krnh/preview.h"

namespace krnh {

namespace {

// A preview needs the simulated machine, which only the host build has: running the
// sign-up here would change this very machine.
int HostOnly(const char* what) {
  fprintf(stderr,
          "krnh %s: this build runs on Windows, where it would change the machine itself;\n"
          "use the host build of krnh, which works on a simulated machine.\n",
          what);
  return 2;
}

}  // namespace

int Preview(const PreviewOptions&) { return HostOnly("preview"); }
int MachineInit(const std::string&) { return HostOnly("machine init"); }

}  // namespace krnh
