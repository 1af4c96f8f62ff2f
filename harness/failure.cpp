/*
 * Sends misuse reports through one replaceable handler, which prints to standard error until
 * another is set.
 */
#include "harness/failure.h"

#include <cstdio>

namespace krnhtest {

namespace {

void PrintFailure(const char* file, int line, const std::string& message) {
  fprintf(stderr, "%s:%d: %s\n", file, line, message.c_str());
}

FailureHandler g_handler = PrintFailure;

}  // namespace

// Null restores printing, so g_handler is never null.
void SetFailureHandler(FailureHandler handler) { g_handler = handler ? handler : PrintFailure; }

void ReportFailure(const char* file, int line, const std::string& message) { g_handler(file, line, message); }

}  // namespace krnhtest
