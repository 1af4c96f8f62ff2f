// A password never shows in clear, wherever it stands in its line: in the one mask, in
// lint's text and JSON and in the demo's line table (krnh preview: cli_host.cpp).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "report/digest.h"
#include "report/mask.h"
#include "tools/krnh/json_output.h"
#include "tools/krnh/lint.h"

namespace {

const char kSecret[] = "Zq7hidden";

// Lines whose password text is kSecret: the key not at the start, inside a longer word,
// and before a key the table tests first (which then decides the line).
const char* const kSecretLines[] = {
    " PASSWORD=Zq7hidden",
    "XPASSWORD=Zq7hidden",
    "PASSWORD=Zq7hiddenNAME=b",
    "PASSWORD=Zq7hidden",
};

class SecretLine : public ::testing::TestWithParam<const char*> {};

bool Shows(const std::string& text) { return text.find(kSecret) != std::string::npos; }

TEST_P(SecretLine, MaskedFromTheSecretKeyToTheLineEnd) {
  std::string line = GetParam();
  std::string masked = krnh::MaskLine(line);
  EXPECT_FALSE(Shows(masked)) << masked;
  size_t key = line.find("PASSWORD=") + strlen("PASSWORD=");
  EXPECT_EQ(line.substr(0, key) + "********", masked);
}

TEST_P(SecretLine, MaskedInLintTextAndJson) {
  std::string file = std::string("MODE=CONFIGURATION\r\n") + GetParam() + "\r\n";
  krnh::LintResult r = krnh::LintText(file, "secret.acf");
  EXPECT_FALSE(Shows(r.report)) << r.report;
  for (const krnh::LintLine& l : r.lines) EXPECT_FALSE(Shows(l.text + l.value + l.reading)) << l.text;
  std::string json = krnh::DumpJson(krnh::LintJson(r, false));
  EXPECT_FALSE(Shows(json)) << json;
  // Asked for, it shows: the check above can fail.
  EXPECT_TRUE(Shows(krnh::LintText(file, "secret.acf", krnh::LintOptions{true}).report));
}

TEST_P(SecretLine, MaskedInTheDemosLineTable) {
  krnh::RunResult base;
  std::vector<std::string> lines = {"MODE=CONFIGURATION", GetParam()};
  std::string table = krnh::LandingTable(lines, krnh::Watch(), base, [&](size_t) { return base; });
  EXPECT_FALSE(Shows(table)) << table;
  EXPECT_NE(std::string::npos, table.find("********")) << table;
}

INSTANTIATE_TEST_SUITE_P(Lines, SecretLine, ::testing::ValuesIn(kSecretLines));

TEST(SecretLine, LinesWithoutASecretKeyShowWhole) {
  for (const char* line : {"NAME=PASSWORD", "PASSWORD", "password=x", ""}) EXPECT_EQ(line, krnh::MaskLine(line));
}

}  // namespace
