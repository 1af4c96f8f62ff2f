// krnh: a provider engineer's view of what a sign-up file will do, with the module's own code.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config/host_ini.h"
#include "config/provider_listing.h"
#include "config/provider_settings.h"
#include "krnh/lint.h"
#include "krnh/preview.h"

namespace {

const char* kUsage =
    "usage: krnh <command> [options]\n"
    "       krnh --version\n"
    "\n"
    "commands:\n"
    "  preview FILE.acf [--from URL] [--machine DIR [--save]]\n"
    "                              run the sign-up on a simulated machine and report every change\n"
    "  lint FILE.acf               show how the module reads each line, with warnings\n"
    "  scramble PASSWORD           the host INI form of a password\n"
    "  unscramble VALUE            the password behind a host INI value\n"
    "\n"
    "--version prints the version and the provider values this build was made with.\n"
    "'krnh <command> --help' tells more about one command.\n";

const char* kLintHelp =
    "usage: krnh lint FILE.acf\n"
    "\n"
    "Reads FILE.acf as the module will and prints, line by line, the key that decides the\n"
    "line and the value it takes, with a warning wherever that differs from what the line\n"
    "seems to say. Exit status: 0 clean, 1 warnings, 2 the file cannot be read.\n";

const char* kScrambleHelp =
    "usage: krnh scramble PASSWORD\n"
    "\n"
    "Prints the form the module stores in \"ENCRYPT_REGPASSWORD\" for PASSWORD now, with this\n"
    "build's scramble table. The first character names the start index, so the host software\n"
    "reads it back without a clock.\n";

const char* kUnscrambleHelp =
    "usage: krnh unscramble VALUE\n"
    "\n"
    "Prints the password behind an \"ENCRYPT_REGPASSWORD\" value, with this build's scramble table.\n";

bool WantsHelp(const std::vector<std::string>& args) {
  for (const std::string& a : args)
    if (a == "--help" || a == "-h") return true;
  return false;
}

int Usage(const char* text, int status) {
  fputs(text, status ? stderr : stdout);
  return status;
}

int Lint(const std::vector<std::string>& args) {
  if (WantsHelp(args)) return Usage(kLintHelp, 0);
  std::vector<std::string> files;
  for (const std::string& a : args) {
    if (a.size() > 1 && a[0] == '-') {
      fprintf(stderr, "krnh lint: unknown option %s\n", a.c_str());
      return Usage(kLintHelp, 2);
    }
    files.push_back(a);
  }
  if (files.size() != 1) return Usage(kLintHelp, 2);
  krnh::LintResult r = krnh::LintFile(files[0]);
  if (!r.readable) {
    fputs(r.report.c_str(), stderr);
    return 2;
  }
  fputs(r.report.c_str(), stdout);
  return r.warnings ? 1 : 0;
}

int Scramble(const std::vector<std::string>& args) {
  if (WantsHelp(args) || args.size() != 1) return Usage(kScrambleHelp, WantsHelp(args) ? 0 : 2);
  const std::string& password = args[0];
  if (password.size() > 79) {
    fprintf(stderr, "krnh scramble: the module keeps at most 79 characters of a password\n");
    return 2;
  }
  char out[82] = "";
  int n = ScramblePassword(password.c_str(), out);
  if (n == 0 && !password.empty()) {
    fprintf(stderr, "krnh scramble: no start index gives this password a form that an INI file keeps\n");
    return 1;
  }
  printf("%s\n", out);
  return 0;
}

int Unscramble(const std::vector<std::string>& args) {
  if (WantsHelp(args) || args.size() != 1) return Usage(kUnscrambleHelp, WantsHelp(args) ? 0 : 2);
  const std::string& value = args[0];
  if (value.empty() || value[0] < 33 || value[0] > 52) {
    fprintf(stderr, "krnh unscramble: a scrambled value starts with a character from '!' to '4'\n");
    return 2;
  }
  std::string clear(value.size() - 1, '\0');
  ScrambleBytes(reinterpret_cast<const unsigned char*>(value.data()) + 1,
                reinterpret_cast<unsigned char*>(&clear[0]), value[0] - 33, (int)clear.size());
  printf("%s\n", clear.c_str());
  return 0;
}

// The table itself stays out: it is the host software's secret as much as ours.
int Version() {
  printf("krnh %s\n", KrnhVersion);
  printf("provider file %s\n", KrnhProviderFile);
  for (const ProviderValue& v : kProviderValues) printf("  %-28s %s\n", v.name, v.value);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage(kUsage, 2);
  std::string command = argv[1];
  std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "--help" || command == "-h" || command == "help") return Usage(kUsage, 0);
  if (command == "--version") return args.empty() ? Version() : Usage(kUsage, 2);
  if (command == "lint") return Lint(args);
  if (command == "scramble") return Scramble(args);
  if (command == "unscramble") return Unscramble(args);
  if (command == "preview") return krnh::Preview(args);
  fprintf(stderr, "krnh: unknown command %s\n\n", command.c_str());
  return Usage(kUsage, 2);
}
