// krnh's exit statuses, the same for every command; krnh --help and docs/signup-file.md
// list them from kExitStatusHelp.
#pragma once

namespace krnh {

enum ExitStatus {
  kExitDone = 0,
  // lint --strict warned, make refused the record, or an output could not be written.
  kExitFailed = 1,
  // Bad options, an unknown command, or an input that cannot be read.
  kExitUsage = 2,
  // preview: the module refused the file as a subscriber's machine would (its origin, its
  // type), so nothing of it was applied.
  kExitFileRefused = 3,
};

extern const char kExitStatusHelp[];

}  // namespace krnh
