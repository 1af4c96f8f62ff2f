// krnh preview: the real configuration run on a simulated machine; and the machines it
// runs on. The host build has them; on Windows a preview would change that very machine.
#pragma once

#include <string>

namespace krnh {

struct PreviewOptions {
  std::string file;        // "-": standard input
  std::string from;        // the URL it is streamed from (an empty one too, when given)
  bool fromGiven = false;  // else a file on the first sign-up origin
  std::string machine;     // a kept machine; empty: the sample machine
  bool save = false;
  bool json = false;
  bool showSecrets = false;
  bool noPhoneBook = false;
};

// False where a preview cannot run (on Windows): the command is then not listed.
extern const bool kPreviewRuns;

// Exit status (exit_status.h): done, usage when the file or the machine could not be used,
// file refused when the module refused the file.
int Preview(const PreviewOptions& options);
// A kept machine made from the sample machine in DIR (new or empty).
int MachineInit(const std::string& dir);

}  // namespace krnh
