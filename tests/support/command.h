// Runs a shell command as an engineer would and keeps what it printed (host builds).
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace krnhtest {

struct CommandResult {
  int status;       // the exit status; -1 when the command did not exit by itself
  std::string out;  // standard output and standard error, as they came
};

inline CommandResult RunCommand(const std::string& command) {
  CommandResult r{-1, ""};
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

}  // namespace krnhtest
