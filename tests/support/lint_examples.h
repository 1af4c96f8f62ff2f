// The sign-up files of examples/lint/, for the suites that check krnh lint against the
// module: their names come from the build (krnh_lint_examples() in cmake/KrnhTest.cmake),
// so a new file is checked without a new line anywhere.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/host_ini.h"
#include "config/provider_values.h"

namespace krnhtest {

inline std::string LintExample(const std::string& name) { return std::string(KRNH_EXAMPLES_DIR) + "/lint/" + name; }

inline std::vector<std::string> LintExampleFiles() {
  std::vector<std::string> files;
  std::stringstream list(KRNH_LINT_EXAMPLES);
  std::string name;
  while (std::getline(list, name, ';'))
    if (!name.empty()) files.push_back(name);
  return files;
}

// "key-inside-value.acf" -> "key_inside_value", for test names.
inline std::string ExampleTestName(const ::testing::TestParamInfo<std::string>& info) {
  std::string n = info.param.substr(0, info.param.find('.'));
  for (char& ch : n)
    if (ch == '-') ch = '_';
  return n;
}

// A password no start index can store with this build's table: one character repeated
// over the whole table, chosen so that it scrambles to a line feed at one of its bytes.
inline std::string UnstorablePassword() {
  for (unsigned char t : kScrambleTable) {
    char c = (char)(t ^ '\n');
    if (c > ' ' && c < 0x7F) return std::string(20, c);
  }
  return "";
}

// unstorable-password.acf is written for the sample provider's table: another provider's
// table may give its password a storable form, and the file then holds no trap.
inline bool ExampleFitsThisBuild(const std::string& file) {
  if (file != "unstorable-password.acf") return true;
  char scrambled[32];
  return ScramblePassword(std::string(20, 'x').c_str(), scrambled) == 0;
}

}  // namespace krnhtest
