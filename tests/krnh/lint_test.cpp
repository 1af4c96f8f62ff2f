// krnh lint on the tricky sample files: each trap is named, a clean file has none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "krnh/lint.h"

namespace {

std::string Example(const std::string& name) { return std::string(KRNH_EXAMPLES_DIR) + "/lint/" + name; }

struct LintCase {
  const char* file;
  std::vector<const char*> expected;  // texts the report must hold
  int minWarnings;
};

class LintExamples : public ::testing::TestWithParam<LintCase> {};

TEST_P(LintExamples, NamesEveryTrap) {
  const LintCase& c = GetParam();
  krnh::LintResult r = krnh::LintFile(Example(c.file));
  ASSERT_TRUE(r.readable) << r.report;
  EXPECT_GE(r.warnings, c.minWarnings) << r.report;
  for (const char* text : c.expected) EXPECT_NE(std::string::npos, r.report.find(text)) << text << "\n" << r.report;
}

INSTANTIATE_TEST_SUITE_P(
    Files, LintExamples,
    ::testing::Values(
        LintCase{"key-inside-value.acf",
                 {"PASSWORD= stands first but MODE= is tested before it", "MODE= -> configMode = \"Cancel\"",
                  "HOME= stands first but NAME= is tested before it",
                  "the text before NAME= is ignored: \"USER\""},
                 4},
        LintCase{"key-case.acf", {"keys are case-sensitive: this is not MODE=", "this is not LOGIN="}, 2},
        LintCase{"no-final-newline.acf", {"the last line has no line end"}, 1},
        LintCase{"repeated-line.acf", {"applied once"}, 1},
        LintCase{"book-comma.acf",
                 {"the character after it is dropped all the same, so the name is \"ome\"",
                  "no comma: this bookmark adds nothing", "bookmark \", Support\" for \"http://www.kestrune.net/a\"",
                  "the URL ends at the first comma"},
                 4},
        LintCase{"unsafe-names.acf",
                 {"cannot be a directory under Favorites", "no shortcut can be made for \"CON\"",
                  "no shortcut can be made for \"a/b\""},
                 3},
        LintCase{"long-values.acf", {"the value has 90 characters; the password field keeps 79",
                                     "the value has 48 characters; the name-server field keeps 39"},
                 2},
        LintCase{"unknown-mode.acf", {"the mode is none of"}, 1}),
    [](const ::testing::TestParamInfo<LintCase>& info) {
      std::string n = info.param.file;
      n = n.substr(0, n.find('.'));
      for (char& ch : n)
        if (ch == '-') ch = '_';
      return n;
    });

TEST(Lint, CleanFileHasNoWarningAndCrLfReadsAsLf) {
  krnh::LintResult r = krnh::LintFile(Example("clean.acf"));
  ASSERT_TRUE(r.readable);
  EXPECT_EQ(0, r.warnings) << r.report;
  EXPECT_NE(std::string::npos, r.report.find("PASSWORD= -> password = \"s3cret\"")) << r.report;
}

TEST(Lint, UnreadableFileIsReported) {
  krnh::LintResult r = krnh::LintFile(Example("no-such-file.acf"));
  EXPECT_FALSE(r.readable);
  EXPECT_NE(std::string::npos, r.report.find("cannot read")) << r.report;
}

TEST(Lint, AFileWithoutMode) {
  krnh::LintResult r = krnh::LintText("LOGIN=jd\n", "x.acf");
  EXPECT_NE(std::string::npos, r.report.find("LOGIN= -> loginName = \"jd\"")) << r.report;
  EXPECT_NE(std::string::npos, r.report.find("no MODE= line")) << r.report;
}

TEST(Lint, NulInsideALineAndNoLineApplied) {
  krnh::LintResult r = krnh::LintText(std::string("LOGIN=jd") + '\0' + "oe\nmode=Cancel\n", "x.acf");
  EXPECT_NE(std::string::npos, r.report.find("a NUL byte ends the line's text before its line end")) << r.report;
  EXPECT_EQ(std::string::npos, r.report.find("loginName")) << r.report;
  EXPECT_NE(std::string::npos, r.report.find("no line of the file is applied")) << r.report;
}

TEST(Lint, FolderWithTrailingDotGetsItsDirectoryWithoutIt) {
  krnh::LintResult r = krnh::LintText("MODE=Cancel\nFOLDER=Kestrune Inc.\nBOOK=http://k/, Home\nBOOKEND=\n", "x.acf");
  EXPECT_NE(std::string::npos, r.report.find("the directory is \"Kestrune Inc\"")) << r.report;
  EXPECT_EQ(std::string::npos, r.report.find("no shortcut")) << r.report;
  EXPECT_EQ(std::string::npos, r.report.find("cannot be a directory")) << r.report;
}

}  // namespace
