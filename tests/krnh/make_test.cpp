// krnh make: awkward records are either written and read back identically by the module
// on the machine (its reader, its host INI record, its shortcuts), or refused with the
// field named and nothing written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/bookmarks.h"
#include "config/config_keys.h"
#include "config/host_ini.h"
#include "config/parser.h"
#include "harness/machine.h"
#include "report/cp1252.h"
#include "tests/support/lint_examples.h"
#include "tools/krnh/fields.h"
#include "tools/krnh/make.h"

using krnhtest::Machine;

namespace {

// Runs a table of sign-up records through MakeSignupFile and follows each down one of two paths. A
// refused record must leave no bytes and a message that starts with the expected field; kEither
// leaves the outcome open and lets the checks follow it. A written record is put on a test Machine
// and read back by ReadAutoConfigFile, and the settings that come out are compared with the
// record, stored in the host INI file and read again from there. Last, the shortcuts are compared
// with the record's links. Separate tests check the text layout and the reading of JSON.
enum Expect { kWritten, kRefused, kEither };

// A row of the table. A kEither row names a field as well, because its record may turn out
// refused; only a kWritten row leaves the field empty.
struct MakeCase {
  const char* name;
  krnh::SignupRecord record;
  Expect expect;
  const char* field;  // the field a refusal names
};

krnh::SignupRecord Record(std::map<int, std::string> values, std::vector<krnh::FolderRecord> folders = {}) {
  // emplace adds the mode only where the caller gave none and never replaces one. Rows that need
  // no mode or another one, such as NoMode and CancelWithBookmarks, spell out the whole
  // SignupRecord instead of calling Record.
  values.emplace(kKeyMode, "Configuration");
  return {values, folders};
}

// Returns its argument unchanged. The parameter type is what turns the nested braces of a table
// row into folder and link records.
std::vector<krnh::FolderRecord> Folders(std::vector<krnh::FolderRecord> f) { return f; }

using krnhtest::UnstorablePassword;

// 10 characters plus 69 make 79, the longest password length the table lets through. Password80
// adds one more and must be refused for its length, while 79 may still be refused for its form.
const std::string kLong79 = std::string("Tr1al-only").append(69, 'x');

const std::vector<MakeCase> kCases = {
    {"FullRecord",
     Record({{kKeyLogin, "jsample"},
             {kKeyPassword, "Tr1al-only"},
             {kKeyPrimary, "192.0.2.53"},
             {kKeySecondary, "192.0.2.54"},
             {kKeyHome, "http://www.kestrune.net/welcome/"},
             {kKeyDomain, "kestrune.net"},
             {kKeySmtp, "mail.kestrune.net"},
             {kKeyPop3, "pop.kestrune.net"},
             {kKeyNntp, "news.kestrune.net"},
             {kKeyNextUrl, "http://signup.kestrune.net/done.html"}},
            Folders({{"Kestrune",
                      {{"http://www.kestrune.net/", "Kestrune Home"}, {"http://support.kestrune.net/", "Help"}}},
                     {"Second", {{"http://b/", "B"}}}})),
     kWritten, ""},
    {"KeyInLoginFoundFirst", Record({{kKeyLogin, "jd MODE=x"}}), kRefused, "loginName"},
    {"NameInHomePageFoundFirst", Record({{kKeyHome, "http://x/?NAME=1"}}), kRefused, "homePage"},
    {"LaterKeyInHomePageIsPartOfIt", Record({{kKeyHome, "http://x/?POP3=1&BOOK=2"}}), kWritten, ""},
    {"OwnKeyInsidePassword", Record({{kKeyPassword, "abcPASSWORD=def"}}), kWritten, ""},
    {"CommaInUrl", Record({}, Folders({{"F", {{"http://x/a,b", "A"}}}})), kRefused, "bookmarks[0].links[0].url"},
    {"CommaInName", Record({}, Folders({{"F", {{"http://x/", "A, B"}}}})), kWritten, ""},
    {"Password79", Record({{kKeyPassword, kLong79}}), kEither, "password"},
    {"Password80", Record({{kKeyPassword, kLong79 + "x"}}), kRefused, "password"},
    {"UnstorablePassword", Record({{kKeyPassword, UnstorablePassword()}}), kRefused, "password"},
    {"Cp1252Login", Record({{kKeyLogin, "J\xC3\xBCrgen"}}), kWritten, ""},
    {"EuroFolder",
     Record({}, Folders({{"\xE2\x82\xAC"
                          "uro",
                          {{"http://x/", "Pr\xC3\xA9sent"}}}})),
     kWritten, ""},
    {"NotCp1252", Record({{kKeyNntp, "\xCE\xA9mega"}}), kRefused, "nntpServer"},
    {"NotUtf8", Record({{kKeyDomain, "caf\xE9"}}), kRefused, "mailDomain"},
    {"EmptyLoginAndPop3", Record({{kKeyLogin, ""}, {kKeyPop3, ""}}), kWritten, ""},
    {"CrInLogin", Record({{kKeyLogin, "jd\roe"}}), kRefused, "loginName"},
    {"LfInPassword", Record({{kKeyPassword, "a\nb"}}), kRefused, "password"},
    {"NulInNntp", Record({{kKeyNntp, std::string("n\0x", 3)}}), kRefused, "nntpServer"},
    {"CtrlZInHome", Record({{kKeyHome, "http://x/\x1A"}}), kRefused, "homePage"},
    {"NoMode", {{{kKeyLogin, "jdoe"}}, {}}, kRefused, "configMode"},
    {"ModeInOtherCase", {{{kKeyMode, "configuration"}}, {}}, kRefused, "configMode"},
    {"DnsPartOver255", Record({{kKeyPrimary, "10.0.0.256"}}), kRefused, "primaryDns"},
    {"BlankAroundServer", Record({{kKeySmtp, " mail.x"}}), kRefused, "smtpServer"},
    {"HomePage499", Record({{kKeyHome, "http://h/" + std::string(490, 'h')}}), kWritten, ""},
    {"HomePage500", Record({{kKeyHome, "http://h/" + std::string(491, 'h')}}), kRefused, "homePage"},
    {"SlashInFolder", Record({}, Folders({{"A/B", {}}})), kRefused, "bookmarks[0].folder"},
    {"TrailingDotFolder", Record({}, Folders({{"Kestrune Inc.", {}}})), kRefused, "bookmarks[0].folder"},
    {"DeviceFolder", Record({}, Folders({{"CON", {}}})), kRefused, "bookmarks[0].folder"},
    {"EmptyLinkName", Record({}, Folders({{"F", {{"http://x/", ""}}}})), kRefused, "bookmarks[0].links[0].name"},
    {"SameLinkTwiceInARow", Record({}, Folders({{"F", {{"http://x/", "A"}, {"http://x/", "A"}}}})), kRefused,
     "bookmarks[0].links[1]"},
    {"SameLinkTwiceApart", Record({}, Folders({{"F", {{"http://x/", "A"}, {"http://y/", "B"}, {"http://x/", "A"}}}})),
     kWritten, ""},
    {"SameShortcutNameInAnotherCase", Record({}, Folders({{"F", {{"http://x/", "Home"}, {"http://y/", "HOME"}}}})),
     kRefused, "bookmarks[0].links[1].name"},
    // Windows matches names without case beyond ASCII too: one shortcut file for both.
    {"SameShortcutNameInAnotherCaseBeyondAscii",
     Record({},
            Folders({{"\u20ACuro", {{"http://x/", "J\u00FCrgen"}}}, {"\u20ACURO", {{"http://y/", "J\u00DCRGEN"}}}})),
     kRefused, "bookmarks[1].links[0].name"},
    {"SignsBesideTheLettersStayApart", Record({}, Folders({{"F", {{"http://x/", "\u00D7"}, {"http://y/", "\u00F7"}}}})),
     kWritten, ""},
    {"ShortcutPathTooLong", Record({}, Folders({{"F", {{"http://x/", std::string(240, 'n')}}}})), kRefused,
     "bookmarks[0].links[0].name"},
    {"CancelWithBookmarks",
     {{{kKeyMode, "Cancel"}}, Folders({{"Kestrune", {{"http://www.kestrune.net/", "Home"}}}})},
     kWritten,
     ""},
};

// Gives the bytes expected in the file, the settings and the shortcut paths, where the table holds
// UTF-8. The check is an EXPECT because a fatal ASSERT cannot be used in a function that returns a
// value.
std::string Cp1252(const std::string& utf8) {
  std::string bytes;
  EXPECT_TRUE(krnh::Cp1252FromUtf8(utf8, &bytes, nullptr)) << utf8;
  return bytes;
}

// googletest finds this through the namespace of MakeCase and prints the row's name in place of
// the raw bytes of the struct.
void PrintTo(const MakeCase& c, std::ostream* os) { *os << c.name; }

class MakeRoundTrip : public ::testing::TestWithParam<MakeCase> {};

TEST_P(MakeRoundTrip, WrittenAndReadBackOrRefusedWithTheField) {
  const MakeCase& c = GetParam();
  krnh::MakeResult made = krnh::MakeSignupFile(c.record);
  // For kEither the outcome is not fixed here; the branch below is chosen by what make did.
  if (c.expect != kEither) {
    ASSERT_EQ(c.expect == kWritten, made.ok) << (made.refusals.empty() ? "" : made.refusals[0]);
  }

  if (!made.ok) {
    EXPECT_TRUE(made.bytes.empty());
    bool named = false;
    // Compares the field together with its colon, so a longer path does not pass for a shorter
    // one: "bookmarks[0].links[1]" does not match a refusal of "bookmarks[0].links[1].name". One
    // matching refusal among several is enough.
    for (const std::string& why : made.refusals)
      named |= why.compare(0, strlen(c.field) + 1, std::string(c.field) + ":") == 0;
    EXPECT_TRUE(named) << c.field << ": " << (made.refusals.empty() ? "no refusal" : made.refusals[0]);
    if (c.expect == kEither) {
      // A password refused for its form: the module's scrambler has none either.
      char out[100];
      EXPECT_EQ(0, ScramblePasswordAt(Cp1252(c.record.values.at(kKeyPassword)).c_str(), out, 0));
    }
    // Everything below needs a written file.
    return;
  }

  // Lines end in CR LF, every one of them.
  size_t lines = 0;
  for (size_t i = 0; i < made.bytes.size(); ++i)
    if (made.bytes[i] == '\n') {
      ++lines;
      // The test on i comes first, so a file that starts with a line feed fails without reading
      // before its first byte.
      EXPECT_TRUE(i > 0 && made.bytes[i - 1] == '\r');
    }
  EXPECT_GT(lines, 0u);
  EXPECT_EQ('\n', made.bytes.back());

  // The module reads the file on the machine, as the run reads a delivered one.
  Machine machine;
  const std::string favorites = std::string(Machine::Scratch()) + "\\Favorites";
  const std::string delivered = std::string(Machine::Scratch()) + "\\signup.acf";
  const std::string hostIni = std::string(Machine::Scratch()) + "\\hostcfg.ini";
  ASSERT_TRUE(Machine::MakeDirs(favorites));
  // Points the user's Favorites at the scratch folder before any bookmark is loaded or written;
  // the shortcuts are looked for under this same path at the end.
  ASSERT_TRUE(Machine::SetString(HKEY_CURRENT_USER,
                                 "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "Favorites",
                                 favorites));
  ASSERT_TRUE(Machine::WriteFile(delivered, made.bytes));
  BookmarkState bookmarks;
  LoadExistingBookmarks(bookmarks);
  ConfigSettings settings;
  ASSERT_TRUE(ReadAutoConfigFile(delivered.c_str(), settings, bookmarks));
  // Goes through all record keys and not just those the row sets, so a field left out of the
  // record must come back empty and a value that slipped into the wrong field is noticed.
  for (int key : krnh::RecordKeys()) {
    const krnh::FieldInfo& f = krnh::FieldOf(key);
    auto it = c.record.values.find(key);
    EXPECT_EQ(it == c.record.values.end() ? "" : Cp1252(it->second), std::string((settings.*f.member).c_str()))
        << f.name;
  }
  // An empty POP3 line differs from a missing one: EmptyLoginAndPop3 has the key with no text and
  // expects true, a record without the key expects false.
  EXPECT_EQ(c.record.values.count(kKeyPop3) > 0, settings.pop3Given);

  // The host INI record keeps what the file said, the password included.
  AccountFields fields = ReadAccountFieldsAt(settings, hostIni.c_str(), 7);
  WriteHostIniRecord(settings, fields, hostIni.c_str());
  EXPECT_EQ(settings.loginName.c_str(), Machine::ReadIni(hostIni, "User Information", "REGUSERID"));
  EXPECT_EQ(settings.smtpServer.c_str(), Machine::ReadIni(hostIni, "User Information", "SMTP"));
  EXPECT_EQ(settings.homePage.c_str(), Machine::ReadIni(hostIni, "User Information", "HOMEPAGE"));
  std::string scrambled = Machine::ReadIni(hostIni, "User Information", "ENCRYPT_REGPASSWORD");
  // The stored text is one character longer than the password, so an empty password still gives
  // one character. This must stop the test on a mismatch: with an empty string, size() - 1 below
  // would wrap round to a huge length.
  ASSERT_EQ((size_t)settings.password.GetLength() + 1, scrambled.size());
  std::string clear(scrambled.size() - 1, '\0');
  // The first character carries the starting value, raised by 33: '!' (33) stands for 0 and '#'
  // (35) for 2. Running ScrambleBytes over the rest with that value has to give back the clear
  // password.
  ScrambleBytes((const unsigned char*)scrambled.data() + 1, (unsigned char*)&clear[0], scrambled[0] - 33,
                (int)clear.size());
  EXPECT_EQ(settings.password.c_str(), clear);

  // Every link becomes its shortcut under its folder.
  for (const krnh::FolderRecord& folder : c.record.folders)
    for (const krnh::LinkRecord& link : folder.links) {
      std::string text;
      // Folder and link names are converted as well, because the file names are made from the
      // Windows-1252 text. The loop also runs for mode Cancel, whose bookmarks must be stored all
      // the same.
      std::string path = favorites + "\\" + Cp1252(folder.name) + "\\" + Cp1252(link.name) + ".url";
      ASSERT_TRUE(Machine::ReadFile(path, &text)) << path;
      EXPECT_EQ("[InternetShortcut]\r\nURL=" + Cp1252(link.url) + "\r\n", text);
    }
}

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(Records, MakeRoundTrip, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<MakeCase>& info) { return std::string(info.param.name); });

TEST(MakeRecord, KeysComeInTheTablesOrderOnePerLine) {
  krnh::MakeResult made = krnh::MakeSignupFile(kCases[0].record);
  ASSERT_TRUE(made.ok);
  // Position 0 means the file opens with exactly these lines, the mode ahead of the login.
  EXPECT_EQ(0u, made.bytes.find("MODE=Configuration\r\nLOGIN=jsample\r\nPASSWORD=Tr1al-only\r\nPRIMARY="));
  // A folder's line comes before its links, and a link is written as address, comma, blank, name.
  // That fits the rows above, where a comma is refused in an address but allowed in a name.
  EXPECT_NE(std::string::npos,
            made.bytes.find("\r\nFOLDER=Kestrune\r\nBOOK=http://www.kestrune.net/, Kestrune Home\r\n"));
  EXPECT_EQ(std::string::npos, made.bytes.find("NAME="));
}

// Reads one good text in full, then a list of bad ones, each of which must fail with a message
// that holds the given words.
TEST(MakeRecord, FromJson) {
  krnh::SignupRecord r;
  std::string error;
  ASSERT_TRUE(krnh::RecordFromJson(
      R"({"configMode": "Add User", "loginName": "j\u00fcrgen", "pop3Server": "", "nextUrl": null,
          "bookmarks": [{"folder": "K", "links": [{"url": "http://k/", "name": "Home"}]}, {"folder": "E"}]})",
      &r, &error))
      << error;
  EXPECT_EQ("Add User", r.values[kKeyMode]);
  EXPECT_EQ("j\xC3\xBCrgen", r.values[kKeyLogin]);
  // An empty text keeps its key, while null leaves the key out. Both are asked with count, because
  // operator[] would add a missing key.
  EXPECT_EQ(1u, r.values.count(kKeyPop3));
  EXPECT_EQ(0u, r.values.count(kKeyNextUrl));
  ASSERT_EQ(2u, r.folders.size());
  EXPECT_EQ("http://k/", r.folders[0].links[0].url);

  // The columns count from 1. The text {"loginName": with its blank is 14 characters long, so the
  // parse stops at column 15, just past the end; in the second line of the last row, s3cret starts
  // at column 15.
  struct {
    const char* json;
    const char* says;
  } bad[] = {{"[1]", "not a JSON object"},
             {R"({"login": "x"})", "login: no such field"},
             {R"({"loginName": 5})", "loginName: not a text"},
             {R"({"bookmarks": {}})", "bookmarks: not a list"},
             {R"({"bookmarks": [{"folder": "F", "links": [{"url": "u"}]}]})", "bookmarks[0].links[0]"},
             {R"({"bookmarks": [{"folder": "F", "icon": "x"}]})", "bookmarks[0].icon"},
             // Where the parse stopped, by line and column, and never the text it last read.
             {"{\"loginName\": ", "not JSON: line 1, column 15: syntax error"},
             {"{\"configMode\": \"Cancel\",\n  \"password\": s3cret}", "not JSON: line 2, column 15: syntax error"}};
  for (const auto& b : bad) {
    EXPECT_FALSE(krnh::RecordFromJson(b.json, &r, &error)) << b.json;
    EXPECT_NE(std::string::npos, error.find(b.says)) << b.json << ": " << error;
    // Looks for the first three letters only, so a message that quotes just the beginning of the
    // password fails too.
    EXPECT_EQ(std::string::npos, error.find("s3c")) << error;
  }
}

}  // namespace
