// krnh lint on the tricky sample files and on each trap it knows, and lint against the
// module's own reading of the same files on the machine (winsim, or Wine's runtime).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "config/bookmarks.h"
#include "config/parser.h"
#include "harness/machine.h"
#include "tests/support/lint_examples.h"
#include "tools/krnh/fields.h"
#include "tools/krnh/json_output.h"
#include "tools/krnh/lint.h"

using krnhtest::Machine;

namespace {

using krnhtest::LintExample;
using krnhtest::UnstorablePassword;

std::string Example(const std::string& name) { return LintExample(name); }

// Every warning code of a result, file warnings included.
std::vector<std::string> Codes(const krnh::LintResult& r) {
  // Codes come out in report order, line warnings before file warnings, and repeats stay in. The
  // callers pass the list to Has, which looks for presence, so neither the order nor the count
  // matters to them.
  std::vector<std::string> codes;
  for (const krnh::LintLine& l : r.lines)
    for (const krnh::LintWarning& w : l.warnings) codes.push_back(w.code);
  for (const krnh::LintWarning& w : r.fileWarnings) codes.push_back(w.code);
  return codes;
}

// Compares whole codes, so a longer code that merely contains the wanted one does not count as a
// match.
bool Has(const std::vector<std::string>& codes, const std::string& code) {
  for (const std::string& c : codes)
    if (c == code) return true;
  return false;
}

// One row of the example table. Both lists are minimums: a text or warning the row leaves out does
// not fail the test, and an empty list would check nothing.
struct LintCase {
  // Names the example file and also supplies the test's name, so two rows must not share the part
  // before the first dot.
  const char* file;
  std::vector<const char*> expected;  // texts the report must hold
  std::vector<const char*> codes;     // warnings it must give
};

// gtest finds this overload by argument-dependent lookup and prints the file name for a parameter.
// Without it a failure would show the struct's raw bytes.
void PrintTo(const LintCase& c, std::ostream* os) { *os << c.file; }

class LintExamples : public ::testing::TestWithParam<LintCase> {};

// Lints the real file once and holds the report against the row: each expected text must occur
// somewhere in it, each code among the warnings, and each line warning must carry a non-empty
// replacement text.
TEST_P(LintExamples, NamesEveryTrap) {
  const LintCase& c = GetParam();
  // GTEST_SKIP returns from the test body, so nothing below runs for a file whose expected results
  // depend on another table.
  if (!krnhtest::ExampleFitsThisBuild(c.file)) GTEST_SKIP() << c.file << " is written for the sample provider's table";
  krnh::LintOptions options;
  // By default the report prints a password as ********. The rows are matched against the unmasked
  // report.
  options.showSecrets = true;
  krnh::LintResult r = krnh::LintFile(Example(c.file), options);
  // Fatal on purpose: searching the report of a file that could not be read would only pile up
  // follow-on failures.
  ASSERT_TRUE(r.readable) << r.report;
  for (const char* text : c.expected) EXPECT_NE(std::string::npos, r.report.find(text)) << text << "\n" << r.report;
  std::vector<std::string> codes = Codes(r);
  for (const char* code : c.codes) EXPECT_TRUE(Has(codes, code)) << code << "\n" << r.report;
  // Each warning says what to write instead.
  for (const krnh::LintLine& l : r.lines)
    for (const krnh::LintWarning& w : l.warnings) EXPECT_FALSE(w.instead.empty()) << w.code;
}

// Used twice: as the parameters of LintExamples and as the list that EveryExampleFileIsInTheTable
// checks the example files against. The texts are matched letter for letter, so a change in lint's
// wording has to be made here too. Numbers in them belong to the sample's contents: in
// long-values.acf a password of 90 characters against a field keeping 79 means 11 are cut.
const std::vector<LintCase> kExampleCases = {
    LintCase{"key-inside-value.acf",
             {"PASSWORD= stands first but MODE= is tested before it", "MODE= -> configMode = \"Cancel\"",
              "HOME= stands first but NAME= is tested before it", "the text before NAME= is ignored: \"USER\""},
             {"earlier-key-loses", "text-before-key"}},
    LintCase{"key-case.acf", {"keys are case-sensitive: this is not MODE=", "this is not LOGIN="}, {"key-case"}},
    LintCase{"no-final-newline.acf", {"the last line has no line end"}, {"no-line-end"}},
    LintCase{"repeated-line.acf", {"applied once"}, {"repeated-line"}},
    LintCase{"book-comma.acf",
             {"the character after it is dropped all the same, so the name is \"ome\"",
              "no comma: this bookmark adds nothing", "bookmark \", Support\" for \"http://www.kestrune.net/a\"",
              "the URL ends at the first comma"},
             {"book-no-blank", "book-no-comma", "book-url-comma"}},
    LintCase{"unsafe-names.acf",
             {"cannot be a directory under Favorites", "no shortcut can be made for \"CON\"",
              "no shortcut can be made for \"a/b\""},
             {"folder-not-plain", "shortcut-not-plain"}},
    LintCase{"long-values.acf",
             {"the value has 90 characters; the password field keeps 79",
              "the value has 48 characters; the name-server field keeps 39"},
             {"too-long"}},
    LintCase{"unknown-mode.acf", {"the mode is none of"}, {"unknown-mode"}},
    LintCase{"ctrl-z.acf", {"LOGIN= -> loginName = \"before\"", "2 lines, is never read"}, {"text-after-ctrl-z"}},
    LintCase{"utf8-names.acf", {"so it shows as \"CafÃ©\""}, {"looks-like-utf8"}},
    LintCase{"repeated-key.acf", {"loginName was set by line 2 (LOGIN=)"}, {"key-repeated"}},
    LintCase{
        "unpaired-folders.acf", {"the folder of line 2 is not closed"}, {"folder-not-closed", "folder-open-at-end"}},
    LintCase{"html-names.acf", {"the link ends there"}, {"html-special"}},
    LintCase{"bad-dns.acf",
             {"the dial-up entry gets the name server 0.0.0.0", "name server 192.0.2.44"},
             {"not-dotted-quad"}},
    LintCase{"blanks.acf", {"ends with a blank", "starts with a blank"}, {"blank-at-end"}},
    LintCase{"unstorable-password.acf", {"ENCRYPT_REGPASSWORD empty"}, {"password-not-storable"}},
    LintCase{"nothing-applied.acf", {"no line of the file is applied"}, {"nothing-applied"}},
    LintCase{"lone-cr.acf", {"a CR (byte 0D) without its LF"}, {"control-character"}}};

// The last argument builds the test name from the file name. gtest accepts only letters, digits
// and underscores there, and the names must differ within the suite.
INSTANTIATE_TEST_SUITE_P(Files, LintExamples, ::testing::ValuesIn(kExampleCases),
                         [](const ::testing::TestParamInfo<LintCase>& info) {
                           std::string n = info.param.file;
                           // Cuts at the first dot, then the loop turns hyphens into underscores:
                           // "key-inside-value.acf" becomes "key_inside_value". Without a dot,
                           // find gives npos and substr keeps the whole name.
                           n = n.substr(0, n.find('.'));
                           for (char& ch : n)
                             if (ch == '-') ch = '_';
                           return n;
                         });

TEST(Lint, EveryExampleFileIsInTheTable) {
  // A new example without a row would be a trap nobody checks; only the clean file is clean.
  for (const std::string& file : krnhtest::LintExampleFiles()) {
    // The comparison is std::string against const char*, so it compares the characters, not the
    // pointers.
    bool listed = false;
    for (const LintCase& c : kExampleCases) listed |= file == c.file;
    // Stands before the build check below, so a file needs its row even in a build where its
    // warnings are not tested.
    EXPECT_TRUE(listed || file == "clean.acf") << file;
    krnh::LintResult r = krnh::LintFile(Example(file));
    ASSERT_TRUE(r.readable) << file;
    if (!krnhtest::ExampleFitsThisBuild(file)) continue;
    // Works both ways: clean.acf must have a warning count of zero, and each other file that fits
    // the build must have a count other than zero.
    EXPECT_EQ(file == "clean.acf", r.warnings == 0) << file << "\n" << r.report;
  }
}

// A pair of inputs that differ in the trap, so the test shows both that the warning appears and
// that it goes away when the text is written as meant.
struct TrapCase {
  // Becomes the gtest name unchanged, so it has to be unique and made of letters, digits or
  // underscores.
  const char* name;
  // A std::string rather than a const char*, because the UTF-16 rows hold NUL bytes that would end
  // a C string early.
  std::string bytes;
  const char* code;   // the warning the trap gives
  std::string clean;  // the same written as meant: no such warning
};

void PrintTo(const TrapCase& c, std::ostream* os) { *os << c.name; }

class LintTraps : public ::testing::TestWithParam<TrapCase> {};

// Only the row's own code is looked for in the meant form, which may still give other warnings.
// The meant form of Utf8Text, for instance, holds the byte FC, and that byte is the trap of the
// Cp1252Byte row.
TEST_P(LintTraps, WarnsAndTheMeantFormDoesNot) {
  const TrapCase& c = GetParam();
  krnh::LintResult trap = krnh::LintText(c.bytes, "trap.acf");
  ASSERT_TRUE(trap.readable);
  EXPECT_TRUE(Has(Codes(trap), c.code)) << trap.report;
  krnh::LintResult clean = krnh::LintText(c.clean, "clean.acf");
  EXPECT_FALSE(Has(Codes(clean), c.code)) << clean.report;
}

// A valid first line, so that most rows can add just the line under test. It ends in CR LF, so
// appended text starts a new line, and it serves by itself as the meant form of the NothingApplied
// and UTF-16 rows.
const std::string kHead = "MODE=Configuration\r\n";

// Limits are tested from both sides: a login of 80 characters warns and one of 79 does not, an
// address part of 256 warns and 255 does not. The UTF-16 rows pass an explicit length since the
// literals hold NULs: eight characters of two bytes make 16, plus two for the byte order mark make
// 18. Without the length, the little-endian string would stop after three bytes.
INSTANTIATE_TEST_SUITE_P(
    Traps, LintTraps,
    ::testing::Values(
        TrapCase{"CtrlZ", "MODE=Configuration\nLOGIN=before\n\x1aMODE=Cancel\nLOGIN=after\n", "text-after-ctrl-z",
                 "MODE=Configuration\nLOGIN=before\n"},
        TrapCase{"TrailingBlankInLogin", kHead + "LOGIN=jdoe \r\n", "blank-at-end", kHead + "LOGIN=jdoe\r\n"},
        TrapCase{"LeadingBlankInServer", kHead + "POP3= pop.x\r\n", "blank-at-end", kHead + "POP3=pop.x\r\n"},
        TrapCase{"TabAroundAddress", kHead + "PRIMARY=10.0.0.1\t\r\n", "blank-at-end", kHead + "PRIMARY=10.0.0.1\r\n"},
        TrapCase{"Utf8Text", kHead + "LOGIN=J\xC3\xBCrgen\r\n", "looks-like-utf8", kHead + "LOGIN=J\xFCrgen\r\n"},
        TrapCase{"Cp1252Byte", kHead + "LOGIN=J\xFCrgen\r\n", "not-ascii", kHead + "LOGIN=Juergen\r\n"},
        TrapCase{"LoneCr", kHead + "HOME=http://x/\rIconFile=y\r\n", "control-character", kHead + "HOME=http://x/\r\n"},
        TrapCase{"LoginThenName", kHead + "LOGIN=a\r\nNAME=b\r\n", "key-repeated", kHead + "LOGIN=a\r\nLOGIN=a\r\n"},
        TrapCase{"FolderNotClosed", kHead + "FOLDER=A\r\nFOLDER=B\r\nBOOKEND=\r\n", "folder-not-closed",
                 kHead + "FOLDER=A\r\nBOOKEND=\r\nFOLDER=B\r\nBOOKEND=\r\n"},
        TrapCase{"FolderEndWithoutFolder", kHead + "BOOKEND=\r\n", "folder-end-without-folder",
                 kHead + "FOLDER=A\r\nBOOKEND=\r\n"},
        TrapCase{"FolderOpenAtEnd", kHead + "FOLDER=A\r\n", "folder-open-at-end", kHead + "FOLDER=A\r\nBOOKEND=\r\n"},
        TrapCase{"AmpersandInName", kHead + "BOOK=http://x/, A & B\r\n", "html-special",
                 kHead + "BOOK=http://x/, A and B\r\n"},
        TrapCase{"QuoteInUrl", kHead + "BOOK=http://x/\"y, A\r\n", "html-special", kHead + "BOOK=http://x/%22y, A\r\n"},
        TrapCase{"HostNameForDns", kHead + "PRIMARY=dns.kestrune.net\r\n", "not-dotted-quad",
                 kHead + "PRIMARY=192.0.2.53\r\n"},
        TrapCase{"DnsPartOver255", kHead + "SECONDARY=10.0.0.256\r\n", "not-dotted-quad",
                 kHead + "SECONDARY=10.0.0.255\r\n"},
        TrapCase{"DnsThreeParts", kHead + "PRIMARY=10.0.1\r\n", "not-dotted-quad", kHead + "PRIMARY=10.0.0.1\r\n"},
        TrapCase{"UnstorablePassword", kHead + "PASSWORD=" + UnstorablePassword() + "\r\n", "password-not-storable",
                 kHead + "PASSWORD=s3cret\r\n"},
        TrapCase{"NothingApplied", "mode=Configuration\r\nlogin=jdoe\r\n", "nothing-applied", kHead},
        TrapCase{"KeyInPassword", kHead + "PASSWORD=abcNAME=x\r\n", "earlier-key-loses", kHead + "PASSWORD=abc\r\n"},
        TrapCase{"LongLogin", kHead + "LOGIN=" + std::string(80, 'l') + "\r\n", "too-long",
                 kHead + "LOGIN=" + std::string(79, 'l') + "\r\n"},
        TrapCase{"PasswordReadAsName", kHead + "PASSWORD=Tr1NAME=al-only9\r\n", "password-read-as-other-key",
                 kHead + "PASSWORD=Tr1al-only9\r\n"},
        TrapCase{"QuotedLogin", kHead + "LOGIN=\"jdoe\"\r\n", "quoted-value", kHead + "LOGIN=jdoe\r\n"},
        TrapCase{"QuotedServer", kHead + "SMTP='mail.x'\r\n", "quoted-value", kHead + "SMTP=mail.x\r\n"},
        TrapCase{"OnlyBookmarks", kHead + "FOLDER=K\r\nBOOK=http://k/, Home\r\nBOOKEND=\r\n", "empty-account-value",
                 "MODE=Cancel\r\nFOLDER=K\r\nBOOK=http://k/, Home\r\nBOOKEND=\r\n"},
        TrapCase{"Utf16LittleEndian", std::string("\xFF\xFEM\0O\0D\0E\0=\0C\0\r\0\n\0", 18), "utf-16", kHead},
        TrapCase{"Utf16BigEndian", std::string("\xFE\xFF\0M\0O\0D\0E\0=\0C\0\r\0\n", 18), "utf-16", kHead},
        TrapCase{"Utf16WithoutMark", std::string("M\0O\0D\0E\0=\0C\0\r\0\n\0", 16), "utf-16", kHead},
        TrapCase{"Utf8ByteOrderMark", "\xEF\xBB\xBF" + kHead, "utf-8-bom", kHead}),
    [](const ::testing::TestParamInfo<TrapCase>& info) { return std::string(info.param.name); });

// Each value the account steps write, missing or empty, is named with what the
// subscriber loses; a Cancel file runs no account step and gets none of them.
TEST(Lint, ValuesTheAccountStepsWriteEmptyAreNamed) {
  // The nine keys expected to be named. The count checks below use the same number, so a key added
  // here changes them as well.
  const int keys[] = {kKeyHome,   kKeyLogin, kKeyPassword, kKeyPrimary, kKeySecondary,
                      kKeyDomain, kKeySmtp,  kKeyPop3,     kKeyNntp};
  // Collects the messages by key from the file warnings alone. Two warnings for one key would fall
  // together, so the size of the map counts keys, not warnings.
  auto empties = [](const krnh::LintResult& r) {
    std::map<int, std::string> out;
    for (const krnh::LintWarning& w : r.fileWarnings)
      if (w.code == "empty-account-value") out[w.key] = w.message;
    return out;
  };
  // POP3= is present without a value and the other eight keys are absent, which gives both
  // wordings in one result: "is empty" for POP3 and "is missing" for the rest.
  std::map<int, std::string> all = empties(krnh::LintText("MODE=Add User\r\nPOP3=\r\n", "x.acf"));
  for (int key : keys) {
    // Has to come before all[key]: operator[] on a std::map inserts an empty entry for a key that
    // is not there, and that would distort the size checked after the loop.
    ASSERT_TRUE(all.count(key)) << kConfigKeys[key].text;
    // A position of 0 means the message begins with the key's own text.
    EXPECT_EQ(0u, all[key].find(kConfigKeys[key].text)) << all[key];
    EXPECT_NE(std::string::npos, all[key].find(key == kKeyPop3 ? " is empty: " : " is missing: ")) << all[key];
  }
  // Together with the loop this proves that the nine keys, and no others, are named.
  EXPECT_EQ(9u, all.size());
  EXPECT_NE(std::string::npos, all[kKeyHome].find("both browsers start on a blank page")) << all[kKeyHome];
  // With a POP3 server the mail settings lose it too.
  std::map<int, std::string> mail = empties(krnh::LintText("MODE=Configuration\r\nPOP3=pop.x\r\n", "x.acf"));
  EXPECT_NE(std::string::npos, mail[kKeyDomain].find("sender address")) << mail[kKeyDomain];
  // Uses count instead of operator[], which would itself add the entry whose absence is being
  // tested.
  EXPECT_EQ(0u, mail.count(kKeyPop3));
  // A mode the module does not know still runs the account steps; Cancel does not.
  EXPECT_EQ(9u, empties(krnh::LintText("MODE=configuration\r\nLOGIN=\r\n", "x.acf")).size());
  // LOGIN= is as empty here as in the check before, so the mode alone makes the difference between
  // nine warnings and none.
  EXPECT_TRUE(empties(krnh::LintText("MODE=Cancel\r\nLOGIN=\r\n", "x.acf")).empty());
  EXPECT_TRUE(empties(krnh::LintFile(Example("clean.acf"))).empty());
}

// The login goes into two fields of their own sizes: each one that cuts it is named.
TEST(Lint, ALongLoginNamesEachFieldThatCutsIt) {
  // 90 lies between the two limits: over the 79 of the user name but within the 99 of REGUSERID,
  // so one field cuts the login and the other keeps all of it.
  krnh::LintResult ninety = krnh::LintText(kHead + "LOGIN=" + std::string(90, 'l') + "\r\n", "x.acf");
  EXPECT_NE(std::string::npos, ninety.report.find("the value has 90 characters; the dial-up entry's user name keeps "
                                                  "79 and the rest is cut (the host record's REGUSERID keeps all of "
                                                  "it)"))
      << ninety.report;
  // 120 is over both limits, so the same warning has to name both fields with their own sizes, 79
  // and 99.
  krnh::LintResult longer = krnh::LintText(kHead + "LOGIN=" + std::string(120, 'l') + "\r\n", "x.acf");
  EXPECT_NE(std::string::npos, longer.report.find("user name keeps 79, the host record's REGUSERID keeps 99 and"))
      << longer.report;
}

// What another key takes from a password line's secret text is masked in the settings too.
TEST(Lint, JsonSettingsMaskWhatALineTookFromThePassword) {
  // NAME= is tested before PASSWORD=, so this line sets loginName to "al-only9" and the password
  // gets nothing from it. The value is still part of what was written as a password.
  krnh::LintResult r = krnh::LintText(kHead + "PASSWORD=Tr1NAME=al-only9\r\n", "x.acf");
  std::string json = krnh::DumpJson(krnh::LintJson(r, false));
  // Searches the whole JSON text, so the secret may not slip out through a message or a line's
  // text either.
  EXPECT_EQ(std::string::npos, json.find("al-only9")) << json;
  EXPECT_NE(std::string::npos, json.find("\"loginName\": \"********\"")) << json;
  // The same result is dumped again with secrets on, which shows that LintResult keeps the clear
  // value and that the masking happens when LintJson writes it.
  EXPECT_NE(std::string::npos, krnh::DumpJson(krnh::LintJson(r, true)).find("\"loginName\": \"al-only9\""));
  // A later line of its own gives the field back in clear.
  r = krnh::LintText(kHead + "PASSWORD=Tr1NAME=al-only9\r\nLOGIN=jdoe\r\n", "x.acf");
  EXPECT_NE(std::string::npos, krnh::DumpJson(krnh::LintJson(r, false)).find("\"loginName\": \"jdoe\""));
}

// The limits count the characters kept, as the LongLogin trap shows: 79 fit and the 80th is too
// many. A changed field size in the module has to be followed here and in the expected report
// texts.
TEST(Lint, FieldLimitsAreTheModulesFieldSizes) {
  EXPECT_EQ(79u, krnh::FieldLimit(kKeyLogin));
  EXPECT_EQ(79u, krnh::FieldLimit(kKeyPassword));
  EXPECT_EQ(39u, krnh::FieldLimit(kKeyPrimary));
  EXPECT_EQ(499u, krnh::FieldLimit(kKeyHome));
  EXPECT_EQ(119u, krnh::FieldLimit(kKeyNntp));
  EXPECT_EQ(0u, krnh::FieldLimit(kKeyNextUrl));
}

TEST(Lint, PasswordIsMaskedUnlessAskedFor) {
  // The second password line is taken by MODE=, which leaves "abc" as ignored text in front of the
  // key. The report may quote such text elsewhere, but here it belongs to a password and must stay
  // hidden.
  const std::string file = "MODE=Configuration\nPASSWORD=s3cret\nPASSWORD=abcMODE=Cancel\n";
  krnh::LintResult masked = krnh::LintText(file, "x.acf");
  EXPECT_EQ(std::string::npos, masked.report.find("s3cret")) << masked.report;
  EXPECT_EQ(std::string::npos, masked.report.find("abc")) << masked.report;
  EXPECT_NE(std::string::npos, masked.report.find("PASSWORD= -> password = ********")) << masked.report;
  krnh::LintOptions show;
  show.showSecrets = true;
  krnh::LintResult shown = krnh::LintText(file, "x.acf", show);
  EXPECT_NE(std::string::npos, shown.report.find("PASSWORD= -> password = \"s3cret\"")) << shown.report;
}

TEST(Lint, CleanFileHasNoWarningAndCrLfReadsAsLf) {
  krnh::LintResult r = krnh::LintFile(Example("clean.acf"));
  ASSERT_TRUE(r.readable);
  EXPECT_EQ(0, r.warnings) << r.report;
  // Fatal, because the next line indexes the first entry.
  ASSERT_EQ(10u, r.lines.size());
  // The text is expected without its line end, so no CR may be left on it.
  EXPECT_EQ("MODE=Configuration", r.lines[0].text);
}

TEST(Lint, UnreadableInputIsReported) {
  // Two ways to fail: a path that does not exist, and a directory, which some systems let a
  // program open for reading and only refuse at the read itself.
  for (const std::string& path : {Example("no-such-file.acf"), std::string(KRNH_EXAMPLES_DIR)}) {
    krnh::LintResult r = krnh::LintFile(path);
    EXPECT_FALSE(r.readable) << path;
    EXPECT_NE(std::string::npos, r.report.find("krnh lint: ")) << r.report;
  }
}

TEST(Lint, AFileWithoutMode) {
  // A missing MODE= is reported, yet it does not keep the other lines from being applied: the
  // login still reaches its field.
  krnh::LintResult r = krnh::LintText("LOGIN=jd\n", "x.acf");
  EXPECT_NE(std::string::npos, r.report.find("LOGIN= -> loginName = \"jd\"")) << r.report;
  EXPECT_NE(std::string::npos, r.report.find("no MODE= line")) << r.report;
}

TEST(Lint, NulInsideALineAndNoLineApplied) {
  // The NUL is appended as a char, because inside one literal it would end the string and drop
  // "oe". Neither line is applied: the first is broken by the NUL, the second has its key in lower
  // case.
  krnh::LintResult r = krnh::LintText(std::string("LOGIN=jd") + '\0' + "oe\nmode=Cancel\n", "x.acf");
  EXPECT_TRUE(Has(Codes(r), "nul-in-line")) << r.report;
  EXPECT_NE(std::string::npos, r.report.find("a NUL byte ends the line's text before its line end")) << r.report;
  EXPECT_EQ(std::string::npos, r.report.find("loginName")) << r.report;
  EXPECT_NE(std::string::npos, r.report.find("no line of the file is applied")) << r.report;
  // A last line cut off is no NUL.
  EXPECT_TRUE(Has(Codes(krnh::LintText("MODE=Cancel\nLOGIN=x", "x.acf")), "no-line-end"));
}

// Checked against a subscriber's bookmark file by the run's own header and name searches.
struct OutsideCase {
  // Used as the gtest name, so letters, digits and underscores only.
  const char* label;
  // The contents of the subscriber's bookmark file, given as text and split up by
  // ReadBookmarkLines.
  std::string bookmarks;
  bool warned;
};
void PrintTo(const OutsideCase& c, std::ostream* os) { *os << c.label; }

class BookmarkOutsideFolder : public ::testing::TestWithParam<OutsideCase> {};

TEST_P(BookmarkOutsideFolder, WarnsWhenTheFoldersHeaderIsThere) {
  // The options hold a pointer to this index, so it has to live until LintText has returned.
  BookmarkIndex lines;
  ASSERT_TRUE(krnh::ReadBookmarkLines(GetParam().bookmarks, lines));
  krnh::LintOptions options;
  options.bookmarkLines = &lines;
  // The folder is written with a slash, while the samples with a header spell it KestLinks: the
  // header is looked for without the slash. Alpha and Bee lie inside the folder; Cee comes after
  // BOOKEND= and must not add a warning of its own.
  krnh::LintResult r = krnh::LintText(
      "MODE=Cancel\nFOLDER=Kest/Links\nBOOK=http://a/, Alpha\nBOOK=http://b/, Bee\nBOOKEND=\nBOOK=http://c/, Cee\n",
      "x.acf", options);
  int warnings = 0;
  for (const krnh::LintLine& line : r.lines)
    for (const krnh::LintWarning& w : line.warnings)
      if (w.code == "bookmark-outside-folder") {
        ++warnings;
        // Lines count from 1: MODE= is 1, FOLDER= is 2, and the bookmark Alpha is 3.
        EXPECT_EQ(3, line.number) << "at the folder's first bookmark the run appends";
      }
  // Exactly one warning for the folder, although two of its bookmarks would be appended.
  EXPECT_EQ(GetParam().warned ? 1 : 0, warnings) << r.report;
}

// The header counts with or without attributes in its H3 tag. The same words as the title of a
// link are no header and give no warning.
INSTANTIATE_TEST_SUITE_P(
    Files, BookmarkOutsideFolder,
    ::testing::Values(OutsideCase{"HeaderAsSaved", "<DT><H3 ADD_DATE=\"1\">KestLinks</H3>\r\n", true},
                      OutsideCase{"HeaderAsWritten", "<DT><H3>KestLinks</H3><DL><P>\r\n", true},
                      OutsideCase{"NameOnlyInATitle", "<DT><A HREF=\"http://k/\">KestLinks</A>\r\n", false},
                      OutsideCase{"NoSuchFolder", "<DL><p>\r\n", false},
                      // Both bookmarks already there: nothing is appended at all.
                      OutsideCase{"BookmarksPresentToo", "<DT><H3>KestLinks</H3>\r\nAlpha Bee\r\n", false}),
    [](const ::testing::TestParamInfo<OutsideCase>& info) { return std::string(info.param.label); });

// Windows drops a trailing dot from a directory name, so "Kestrune Inc." becomes "Kestrune Inc".
// Lint has to tell the changed name without treating the folder as one that cannot be made.
TEST(Lint, FolderWithTrailingDotGetsItsDirectoryWithoutIt) {
  krnh::LintResult r = krnh::LintText("MODE=Cancel\nFOLDER=Kestrune Inc.\nBOOK=http://k/, Home\nBOOKEND=\n", "x.acf");
  EXPECT_NE(std::string::npos, r.report.find("the directory is \"Kestrune Inc\"")) << r.report;
  EXPECT_EQ(std::string::npos, r.report.find("no shortcut")) << r.report;
  EXPECT_EQ(std::string::npos, r.report.find("cannot be a directory")) << r.report;
}

// Every example file through lint and through the module's reader on the machine, as the
// run reads a delivered file: the same values in every field and the same bookmarks.
class LintAgainstTheModule : public ::testing::TestWithParam<std::string> {};

// Takes two separate paths from the same bytes: lint reads the example file, the module reads a
// copy on the machine. Then the fields, the POP3 flag and the shortcuts on disk are compared, so a
// change in how either one parses shows up here.
TEST_P(LintAgainstTheModule, SameKeysAndValues) {
  Machine machine;
  const std::string favorites = std::string(Machine::Scratch()) + "\\Favorites";
  const std::string delivered = std::string(Machine::Scratch()) + "\\signup.acf";
  // The directory and the Shell Folders value are set up before the module's reader runs, because
  // the shortcuts it makes are looked for under this path at the end.
  ASSERT_TRUE(Machine::MakeDirs(favorites));
  ASSERT_TRUE(Machine::SetString(HKEY_CURRENT_USER,
                                 "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "Favorites",
                                 favorites));
  krnh::LintOptions show;
  // The values are compared with the module's real ones, so a mask in place of the password would
  // not do.
  show.showSecrets = true;
  krnh::LintResult lint = krnh::LintFile(Example(GetParam()), show);
  ASSERT_TRUE(lint.readable) << lint.report;

  // The same bytes delivered to the machine and read by the run's own reader.
  std::string file;
  {
    // Binary mode matters: in text mode a Windows runtime turns CR LF into LF and stops at Ctrl-Z,
    // which would hide the traps in these files. Appending by length keeps NUL bytes as well.
    FILE* f = fopen(Example(GetParam()).c_str(), "rb");
    ASSERT_NE(nullptr, f);
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) file.append(buf, n);
    fclose(f);
  }
  ASSERT_TRUE(Machine::WriteFile(delivered, file));
  BookmarkState bookmarks;
  // Comes before the read, which takes this state as an argument along with the settings.
  LoadExistingBookmarks(bookmarks);
  ConfigSettings settings;
  ASSERT_TRUE(ReadAutoConfigFile(delivered.c_str(), settings, bookmarks));

  // What lint says each field holds: the value of the last applied line of its key.
  std::map<std::string, std::string> linted;
  bool pop3Given = false;
  for (const krnh::LintLine& line : lint.lines) {
    // Skips lines that were not applied and applied lines that belong to no field.
    if (line.outcome != "applied" || line.field.empty()) continue;
    // Turns lint's key text back into an index of kConfigKeys; -1 remains if the text matches
    // none, and the assertion below then ends the test.
    int key = -1;
    for (int k = 0; k < kConfigKeyCount; ++k)
      if (line.key == kConfigKeys[k].text) key = k;
    ASSERT_GE(key, 0) << line.key;
    // A key without a member pointer has nothing in ConfigSettings to compare with.
    if (!krnh::FieldOf(key).member) continue;
    // Stored by field name, not by key, so LOGIN= and NAME= share loginName and a later line
    // overwrites an earlier one.
    linted[line.field] = line.value;
    // Depends on an applied POP3= line alone, not on its value, so an empty POP3= counts as given
    // too.
    pop3Given |= key == kKeyPop3;
  }
  // Goes over all keys, not just those in the file: for a field no line has set, linted[f.name]
  // yields an empty string, so the module must have left it empty as well.
  for (int key = 0; key < kConfigKeyCount; ++key) {
    const krnh::FieldInfo& f = krnh::FieldOf(key);
    if (!f.member) continue;
    EXPECT_EQ(linted[f.name], std::string((settings.*f.member).c_str())) << GetParam() << ": " << f.name;
  }
  EXPECT_EQ(pop3Given, settings.pop3Given) << GetParam();

  // Every bookmark lint names gets its shortcut, where its names make one.
  for (const krnh::Bookmark& b : lint.reading.bookmarks) {
    // Leaves out the bookmarks whose folder or name cannot become a path, as those have no
    // shortcut to look for.
    if (!IsPlainShortcutName(b.name.c_str()) || !IsPlainFolderName(b.folder.c_str()) || b.name.empty() ||
        b.url.find('\r') != std::string::npos)
      continue;
    // With no folder the two backslashes meet, as the run composes the path.
    std::string shortcut = favorites + "\\" + FolderDirectoryName(b.folder.c_str()).c_str() + "\\" + b.name + ".url";
    std::string text;
    EXPECT_TRUE(Machine::ReadFile(shortcut, &text)) << GetParam() << ": " << shortcut;
    // The CR LF is part of the search, so the whole URL must match: without it, a shortcut with a
    // longer URL that merely starts the same way would pass.
    EXPECT_NE(std::string::npos, text.find("URL=" + b.url + "\r\n")) << GetParam() << ": " << text;
  }
}

// Takes the list of example files itself rather than the table, so clean.acf and any new example
// are compared too. No build check is needed for expected texts, since lint is measured against
// the module and not against fixed results.
INSTANTIATE_TEST_SUITE_P(Examples, LintAgainstTheModule, ::testing::ValuesIn(krnhtest::LintExampleFiles()),
                         krnhtest::ExampleTestName);

}  // namespace
