// krnh preview: the real configuration run on a simulated machine; and the machines it
// runs on. The host build has them; on Windows a preview would change that very machine.
#pragma once

#include <string>

namespace krnh {

struct PreviewOptions {
  std::string file;     // "-": standard input
  std::string from;     // the URL it is streamed from (an empty one too, when given)
  bool fromGiven = false;  // else a file on the first sign-up origin
  std::string machine;  // a kept machine; empty: the sample machine
  bool save = false;
  bool json = false;
  bool showSecrets = false;
  bool noPhoneBook = false;
};

// Exit status: 0 done, 2 the file or the machine could not be used.
int Preview(const PreviewOptions& options);
// A kept machine made from the sample machine in DIR (new or empty).
int MachineInit(const std::string& dir);

}  // namespace krnh
