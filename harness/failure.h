// How the support library tells its caller of a misuse (more devices than the test phone
// book holds, a layout that is not beside the program): a failure of the running test once
// the test support has installed its handler, and a line on standard error for a tool.
#pragma once

#include <string>

namespace krnhtest {

using FailureHandler = void (*)(const char* file, int line, const std::string& message);
void SetFailureHandler(FailureHandler handler);
void ReportFailure(const char* file, int line, const std::string& message);

}  // namespace krnhtest

#define KRNH_HARNESS_FAILURE(message) ::krnhtest::ReportFailure(__FILE__, __LINE__, (message))
