// krnh lint: how the module will read each line of a sign-up file.
#pragma once

#include <string>

namespace krnh {

struct LintResult {
  std::string report;
  int warnings = 0;
  bool readable = false;
};

// Reads the file as the module does (text mode) and describes each line.
LintResult LintFile(const std::string& hostPath);
LintResult LintText(const std::string& bytes, const std::string& name);

}  // namespace krnh
