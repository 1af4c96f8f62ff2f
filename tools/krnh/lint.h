// krnh lint: how the module will read each line of a sign-up file, read by the module's
// own reader, with a warning wherever that differs from what the line seems to say.
#pragma once

#include <string>
#include <vector>

#include "platform/framework/string.h"
#include "tools/krnh/reader.h"

namespace krnh {

struct LintWarning {
  std::string code;     // stable, for a sign-up server's test suite
  std::string message;  // what the module will do
  std::string instead;  // what to write instead
  int key = -1;         // ConfigKeyId of the value an "empty-account-value" warning is about
};

struct LintLine {
  int number = 0;
  std::string text;     // as read, without its newline; the password masked unless asked for
  std::string outcome;  // "applied", "repeated", "no line end", "empty", "no key"
  std::string key;      // the deciding key of an applied line
  std::string field;
  std::string value;  // masked when secret, unless asked for
  bool secret = false;
  std::string reading;  // one line of the text report
  std::vector<LintWarning> warnings;
};

struct LintOptions {
  bool showSecrets = false;
  // The subscriber's bookmark file as the module reads its lines; null: the sample machine's.
  BookmarkIndex* bookmarkLines = nullptr;
};

struct LintResult {
  std::string name;
  bool readable = false;
  std::string error;
  std::vector<LintLine> lines;
  std::vector<LintWarning> fileWarnings;
  int warnings = 0;
  // Values other keys took from a line's secret text, in clear: for the reports to mask.
  std::vector<std::string> secretTexts;
  ModuleReading reading;
  // The signature line's state with the build's key (krnh/signing.h): "none", "good",
  // "bad", "content-after" or "unchecked".
  std::string signature;
  std::string signatureText;  // what it means
  std::string report;         // the text report
};

LintResult LintText(const std::string& bytes, const std::string& name, const LintOptions& options = LintOptions());
// The file by its path on this machine ("-": standard input), read as krnh reads input.
LintResult LintFile(const std::string& path, const LintOptions& options = LintOptions());

}  // namespace krnh
