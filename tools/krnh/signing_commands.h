// krnh keygen, sign and verify: registered on krnh's command line by one call.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace krnh {

struct SigningCommands {
  CLI::App* keygen = nullptr;  // null where krnh cannot sign (krnh.exe)
  CLI::App* sign = nullptr;
  CLI::App* verify = nullptr;
  std::string prefix;
  int bits = 3072;
  std::string key;
  std::string file;
  std::string output;
  std::string pub;
  bool Parsed() const {
    return (keygen && keygen->parsed()) || (sign && sign->parsed()) || (verify && verify->parsed());
  }
};

void AddSigningCommands(CLI::App& app, SigningCommands& commands);
// The exit status of the command parsed.
int RunSigningCommand(const SigningCommands& commands);

}  // namespace krnh
