#include <cstdio>

#include "krnh/preview.h"

namespace krnh {

const char* kPreviewHelp = "usage: krnh preview FILE.acf [--from URL] [--machine DIR [--save]]\n";

// A preview needs the simulated machine, which only the host build has: running the
// sign-up here would change this very machine.
int Preview(const std::vector<std::string>&) {
  fputs("krnh preview: this build runs on Windows, where a preview would change the machine itself;\n"
        "use the host build of krnh, which runs the sign-up on a simulated machine.\n",
        stderr);
  return 2;
}

}  // namespace krnh
