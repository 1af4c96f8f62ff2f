// The test programs' main: GoogleTest's own, with the support library's misuse reports
// made failures of the running test.
#include <gtest/gtest.h>

#include "harness/failure.h"

namespace {

void FailTheTest(const char* file, int line, const std::string& message) { ADD_FAILURE_AT(file, line) << message; }

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  krnhtest::SetFailureHandler(FailTheTest);
  return RUN_ALL_TESTS();
}
