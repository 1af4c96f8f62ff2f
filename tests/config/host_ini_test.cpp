// The host INI record, the password scrambling and the host lookups.
#include <cstring>
#include <string>
#include <vector>

#include "config/config_settings.h"
#include "config/host_ini.h"
#include "config/provider_values.h"
#include "tests/config/config_machine.h"

using configtest::HostDir;
using configtest::HostIni;
using krnhtest::Machine;

namespace {

// Section the record is written to. The tests also seed FINDPOPAREACODE and FINDPOPNUMBER here,
// which ReadAccountFieldsAt takes as input.
const char kSection[] = "User Information";

// A time whose start index is index (0 to 19).
time_t AtIndex(int index) { return (time_t)20 * 85000000 + index; }

// A profile value as another program reads it: the cache flushed, the file read anew.
std::string ReadBack(const std::string& file, const char* section, const char* key) {
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, file.c_str());
  char buffer[2000];
  // The filler is neither NUL nor a character of the expected values, so bytes the call leaves
  // alone cannot pass for a result.
  memset(buffer, 0x7F, sizeof buffer);
  // The default separates a key that is absent from one that is present with an empty value, which
  // would read as "".
  DWORD n = GetPrivateProfileStringA(section, key, "<missing>", buffer, sizeof buffer, file.c_str());
  // The string is built from the returned count, which excludes the terminator. A count that does
  // not fit the buffer gives an empty string instead of a read past its end.
  return std::string(buffer, n < sizeof buffer ? n : 0);
}

// Keys of one section in the order the file holds them.
std::vector<std::string> KeysInFile(const std::string& file, const std::string& section) {
  // The raw bytes are parsed here, so the order seen is that of the file itself.
  std::string bytes = configtest::ReadAll(file);
  std::vector<std::string> keys;
  bool inside = false;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    // A last line without a newline ends at the end of the file; start then passes the size and
    // the loop stops.
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    // Without this a header in a CRLF file would end in "]\r" and miss the comparison below.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    start = end + 1;
    if (!line.empty() && line[0] == '[') {
      // Each header line sets the flag anew, so the next section's header also ends the wanted
      // one. The comparison is exact, case included.
      inside = line == "[" + section + "]";
    } else if (inside && line.find('=') != std::string::npos) {
      keys.push_back(line.substr(0, line.find('=')));
    }
  }
  return keys;
}

// The scrambled form at a start index, computed here from the table.
std::string FormAt(const std::string& password, int index) {
  // The first character carries the index as a printable character: 0 gives '!' (33) and 19 gives
  // '4' (52). Password byte i then uses table entry (index + i) % 20, so from index 18 the third
  // byte is back at entry 0.
  std::string form(1, (char)(index + 33));
  for (size_t i = 0; i < password.size(); ++i) form += (char)(password[i] ^ kScrambleTable[(index + i) % 20]);
  return form;
}

// Undoes a stored form: the index comes from the first character, and a second XOR with the same
// table entries restores the rest. Input that cannot be a form gives a text in angle brackets,
// which shows up in the failing comparison.
std::string Unscramble(const std::string& stored) {
  if (stored.empty()) return "<empty>";
  int index = (unsigned char)stored[0] - 33;
  if (index < 0 || index >= 20) return "<bad index>";
  std::string out(stored.size() - 1, '\0');
  ScrambleBytes(reinterpret_cast<const unsigned char*>(stored.data() + 1), reinterpret_cast<unsigned char*>(&out[0]),
                index, (int)out.size());
  return out;
}

// Fixture that gives each test its own Machine and an existing host folder. Tests seed the INI
// file, call Write, then compare both the file and fields_, which keeps what the last Write worked
// out.
class HostIniTest : public ::testing::Test {
 protected:
  // HostDir() ends in a backslash, which is cut off before the folder is made. The folder has to
  // exist before a test can create the INI file in it.
  void SetUp() override { ASSERT_TRUE(Machine::MakeDirs(HostDir().substr(0, HostDir().size() - 1))); }

  // The order matters: the fields are first worked out from the settings, the INI file and the
  // time, and the record is then written from them. The default time gives start index 0.
  void Write(const ConfigSettings& settings, time_t now = AtIndex(0)) {
    fields_ = ReadAccountFieldsAt(settings, HostIni().c_str(), now);
    WriteHostIniRecord(settings, fields_, HostIni().c_str());
  }
  std::string Ini(const char* key) { return Machine::ReadIni(HostIni(), kSection, key); }

  Machine machine_;
  AccountFields fields_;
};

// ---- Host lookups ------------------------------------------------------------------

TEST_F(HostIniTest, HostDirFromWinIniBehindTheAppPathsKey) {
  // An ASSERT that fails inside this helper returns from the helper alone, so the test would carry
  // on with its set-up incomplete.
  configtest::InstallHostSoftware(machine_, HostDir());
  char dir[kHostDirSize] = "junk";
  EXPECT_TRUE(FindHostDirectory(dir));
  EXPECT_EQ(HostDir(), dir);
  EXPECT_LE(Machine::OpenKeyHandles(), 0);  // none left open (-1: Wine cannot count them)
}

// win.ini names a directory here, yet the missing key alone makes the lookup fail. The "junk"
// shows that the buffer is emptied on failure too.
TEST_F(HostIniTest, NoAppPathsKeyGivesNoHostDir) {
  ASSERT_TRUE(Machine::WriteIni(configtest::WinIni(machine_), ProviderHostSoftwareSection, "KRNHostDir", HostDir()));
  char dir[kHostDirSize] = "junk";
  EXPECT_FALSE(FindHostDirectory(dir));
  EXPECT_STREQ("", dir);
}

// Success with an empty directory: the return value tells that the key was found, so a caller has
// to look at the string as well.
TEST_F(HostIniTest, NoHostDirInWinIni) {
  // The key without its default value, the browser's path, is enough for the gate.
  ASSERT_TRUE(Machine::CreateKey(HKEY_LOCAL_MACHINE, configtest::AppPathsKey()));
  char dir[kHostDirSize] = "junk";
  EXPECT_TRUE(FindHostDirectory(dir));
  EXPECT_STREQ("", dir);
}

TEST_F(HostIniTest, LongHostDirCutTo299) {
  std::string longDir = "C:\\" + std::string(400, 'd') + "\\";
  // The helper also creates the folder it is given, so it gets the short path; a single folder
  // name of 400 characters is more than Windows file systems take. The next line replaces just the
  // win.ini value.
  configtest::InstallHostSoftware(machine_, HostDir());
  ASSERT_TRUE(Machine::WriteIni(configtest::WinIni(machine_), ProviderHostSoftwareSection, "KRNHostDir", longDir));
  char dir[kHostDirSize];
  FindHostDirectory(dir);
  // The value has 3 + 400 + 1 = 404 characters. The 299 kept are "C:\" and 296 letters, so the
  // final backslash is lost.
  EXPECT_EQ(longDir.substr(0, 299), dir);
}

struct PathCase {
  const char* dir;
  const char* path;
};

// An empty or null directory must give the bare file name: with a backslash in front it would
// point to the root of the current drive.
TEST(MakeHostIniPath, FinalBackslashAddedWhenMissing) {
  const PathCase cases[] = {
      {"C:\\Host\\", "C:\\Host\\hostcfg.ini"},
      {"C:\\Host", "C:\\Host\\hostcfg.ini"},
      {"C:\\", "C:\\hostcfg.ini"},
      {"", "hostcfg.ini"},
      {nullptr, "hostcfg.ini"},
  };
  for (const PathCase& c : cases) EXPECT_STREQ(c.path, MakeHostIniPath(c.dir).c_str()) << (c.dir ? c.dir : "null");
}

// ---- The record ----------------------------------------------------------------------

struct SplitCase {
  // Becomes part of the test's name, so it must be unique and hold just letters, digits or
  // underscores.
  const char* name;
  const char* areaCode;  // null: no FINDPOPAREACODE key
  const char* number;
  const char* wantArea;
  const char* wantLocal;
};

// HostIniTest has no parameter of its own, so the parameter interface is added here and the plain
// TEST_F tests can keep using the same fixture.
class SplitRuleTest : public HostIniTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(SplitRuleTest, AreaCodeAndLocalNumber) {
  const SplitCase& c = GetParam();
  if (c.areaCode) {
    ASSERT_TRUE(Machine::WriteIni(HostIni(), kSection, "FINDPOPAREACODE", c.areaCode));
  }
  ASSERT_TRUE(Machine::WriteIni(HostIni(), kSection, "FINDPOPNUMBER", c.number));
  // Empty settings leave the INI file as the source of both parts of the number.
  Write(ConfigSettings());
  EXPECT_STREQ(c.wantArea, fields_.areaCode);
  EXPECT_STREQ(c.wantLocal, fields_.localNumber);
  // Read, never written.
  EXPECT_EQ(c.number, Ini("FINDPOPNUMBER"));
  // A key that was absent must still be absent, not created empty.
  EXPECT_EQ(c.areaCode ? c.areaCode : "<missing>", Ini("FINDPOPAREACODE"));
}

// The table below keeps c_str() pointers into these strings, so they must be defined before it and
// must not change afterwards. This one has 204 characters; the local part starts after the dropped
// fourth one and is cut to 79 sevens.
const std::string kLongNumber = "800-" + std::string(200, '7');
const std::string kLongLocal = kLongNumber.substr(4, 79);
const std::string kLongArea(200, '2');
const std::string kLongAreaCut = kLongArea.substr(0, 79);

// From ten characters up, the first three are the area code, the fourth is dropped whatever it is,
// and the rest is the local number: "7185550123" gives "718" and "550123", losing a 5. Below ten
// the number stays whole and the area code is the one in the INI file, or empty without that key.
// "555-01-23" has nine characters, so its hyphens do not count as separators.
const SplitCase kSplitCases[] = {
    {"TwelveCharacters", "212", "718-555-0123", "718", "555-0123"},
    {"TenDigitsLoseTheFourth", "212", "7185550123", "718", "550123"},
    {"TenWithBlankSeparator", "212", "718 555012", "718", "555012"},
    {"NineNeverSplit", "212", "555-01-23", "212", "555-01-23"},
    {"ShortWithoutAreaCode", nullptr, "5550123", "", "5550123"},
    {"LongWithoutAreaCode", nullptr, "718-5550123", "718", "5550123"},
    {"NoNumberAtAll", "212", "", "212", ""},
    {"LongNumberCutToField", "212", kLongNumber.c_str(), "800", kLongLocal.c_str()},
    {"LongAreaCodeCutToField", kLongArea.c_str(), "5550123", kLongAreaCut.c_str(), "5550123"},
};

INSTANTIATE_TEST_SUITE_P(Numbers, SplitRuleTest, ::testing::ValuesIn(kSplitCases),
                         [](const ::testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

// A full set of settings with a different value for nearly each key, so a value written under the
// wrong key shows up.
ConfigSettings Account() {
  ConfigSettings s;
  s.configMode = "Configuration";
  s.loginName = "jsmith";
  s.password = "pw";
  s.primaryDns = "10.0.0.1";
  s.secondaryDns = "10.0.0.2";
  s.homePage = "http://www.kestrune.net/";
  s.mailDomain = "kestrune.net";
  s.smtpServer = "smtp.kestrune.net";
  s.pop3Server = "pop.kestrune.net";
  s.nntpServer = "news.kestrune.net";
  s.nextUrl = "http://next/";
  // Decides REGISTERED: true gives FULL, false gives YES.
  s.pop3Given = true;
  return s;
}

TEST_F(HostIniTest, RecordWrittenKeyByKeyInOrder) {
  Write(Account(), AtIndex(3));
  const std::vector<std::string> order = {"REGISTERED", "DNS1", "DNS2",     "DOMAIN",    "POP3",
                                          "SMTP",       "NNTP", "HOMEPAGE", "REGUSERID", "ENCRYPT_REGPASSWORD"};
  EXPECT_EQ(order, KeysInFile(HostIni(), kSection));
  EXPECT_EQ("FULL", Ini("REGISTERED"));
  EXPECT_EQ("10.0.0.1", Ini("DNS1"));
  EXPECT_EQ("10.0.0.2", Ini("DNS2"));
  EXPECT_EQ("kestrune.net", Ini("DOMAIN"));
  EXPECT_EQ("pop.kestrune.net", Ini("POP3"));
  EXPECT_EQ("smtp.kestrune.net", Ini("SMTP"));
  EXPECT_EQ("news.kestrune.net", Ini("NNTP"));
  EXPECT_EQ("http://www.kestrune.net/", Ini("HOMEPAGE"));
  EXPECT_EQ("jsmith", Ini("REGUSERID"));
  // The form is '$' (3 + 33), then 'p' and 'w' XORed with table entries 3 and 4. This holds as
  // long as that form can be stored as a profile value; otherwise a later index would be used.
  EXPECT_EQ(FormAt("pw", 3), Ini("ENCRYPT_REGPASSWORD"));
  EXPECT_EQ("<missing>", Ini("USERCHOICE"));
  EXPECT_EQ("<missing>", Ini("NextURL"));

  // userName and userId both come from loginName but have different lengths, as
  // LongValuesCutToTheirFields shows.
  EXPECT_STREQ("jsmith", fields_.userName);
  EXPECT_STREQ("pw", fields_.password);
  EXPECT_STREQ("10.0.0.1", fields_.primaryDns);
  EXPECT_STREQ("10.0.0.2", fields_.secondaryDns);
  EXPECT_STREQ("jsmith", fields_.userId);
}

TEST_F(HostIniTest, OtherKeysAndSectionsUntouched) {
  ASSERT_TRUE(Machine::WriteIni(HostIni(), "Host Software", "Version", "4.1"));
  ASSERT_TRUE(Machine::WriteIni(HostIni(), kSection, "FINDPOPAREACODE", "212"));
  ASSERT_TRUE(Machine::WriteIni(HostIni(), kSection, "FINDPOPNUMBER", "5550123"));
  ASSERT_TRUE(Machine::WriteIni(HostIni(), kSection, "REGISTERED", "NO"));
  ASSERT_TRUE(Machine::WriteIni(HostIni(), kSection, "CUSTOMER", "42"));
  ASSERT_TRUE(Machine::WriteIni(HostIni(), kSection, "DNS1", "1.1.1.1"));
  ASSERT_TRUE(Machine::WriteIni(HostIni(), "Modem", "Port", "COM2"));

  ConfigSettings s = Account();
  // Changes REGISTERED to YES, while POP3 is still written, as the key order below shows.
  s.pop3Given = false;
  Write(s);

  EXPECT_EQ("4.1", Machine::ReadIni(HostIni(), "Host Software", "Version"));
  EXPECT_EQ("COM2", Machine::ReadIni(HostIni(), "Modem", "Port"));
  EXPECT_EQ("42", Ini("CUSTOMER"));
  EXPECT_EQ("212", Ini("FINDPOPAREACODE"));
  EXPECT_EQ("5550123", Ini("FINDPOPNUMBER"));
  EXPECT_EQ("YES", Ini("REGISTERED"));
  EXPECT_EQ("10.0.0.1", Ini("DNS1"));
  // Rewritten keys keep their place; new ones follow.
  const std::vector<std::string> order = {"FINDPOPAREACODE",
                                          "FINDPOPNUMBER",
                                          "REGISTERED",
                                          "CUSTOMER",
                                          "DNS1",
                                          "DNS2",
                                          "DOMAIN",
                                          "POP3",
                                          "SMTP",
                                          "NNTP",
                                          "HOMEPAGE",
                                          "REGUSERID",
                                          "ENCRYPT_REGPASSWORD"};
  EXPECT_EQ(order, KeysInFile(HostIni(), kSection));
  EXPECT_EQ(std::vector<std::string>{"Version"}, KeysInFile(HostIni(), "Host Software"));
  EXPECT_EQ(std::vector<std::string>{"Port"}, KeysInFile(HostIni(), "Modem"));
}

// Windows removes a key when it is given a null value, so an empty setting has to be passed as an
// empty string. The two old values seeded here must be replaced by empty ones, not left standing.
TEST_F(HostIniTest, EmptyValuesWrittenNotRemoved) {
  ASSERT_TRUE(Machine::WriteIni(HostIni(), kSection, "HOMEPAGE", "http://old/"));
  ASSERT_TRUE(Machine::WriteIni(HostIni(), kSection, "POP3", "pop.old"));
  ConfigSettings s;
  s.pop3Given = true;  // "POP3=" with nothing after it
  Write(s);
  EXPECT_EQ("FULL", Ini("REGISTERED"));
  for (const char* key : {"DNS1", "DNS2", "DOMAIN", "POP3", "SMTP", "NNTP", "HOMEPAGE", "REGUSERID"})
    EXPECT_EQ("", Ini(key)) << key;
  std::string stored = Ini("ENCRYPT_REGPASSWORD");
  // An empty password still has a form: the index character alone, between '!' (index 0) and '4'
  // (index 19).
  ASSERT_EQ(1u, stored.size());
  EXPECT_GE(stored[0], '!');
  EXPECT_LE(stored[0], '4');
}

// Each limit is one less than a round size, leaving room for the terminator. The one loginName is
// cut twice, to 79 characters for userName and 99 for REGUSERID.
TEST_F(HostIniTest, LongValuesCutToTheirFields) {
  ConfigSettings s;
  s.loginName = std::string(300, 'n').c_str();
  s.password = std::string(150, 'p').c_str();
  s.primaryDns = std::string(100, '1').c_str();
  s.secondaryDns = std::string(100, '2').c_str();
  s.mailDomain = std::string(300, 'd').c_str();
  s.pop3Server = std::string(300, 'o').c_str();
  s.smtpServer = std::string(300, 's').c_str();
  s.nntpServer = std::string(300, 'w').c_str();
  s.homePage = ("http://h/" + std::string(2000, 'h')).c_str();
  Write(s);
  EXPECT_EQ(std::string(79, 'n'), fields_.userName);
  EXPECT_EQ(std::string(79, 'p'), fields_.password);
  EXPECT_EQ(std::string(39, '1'), Ini("DNS1"));
  EXPECT_EQ(std::string(39, '2'), Ini("DNS2"));
  EXPECT_EQ(std::string(119, 'd'), Ini("DOMAIN"));
  EXPECT_EQ(std::string(119, 'o'), Ini("POP3"));
  EXPECT_EQ(std::string(119, 's'), Ini("SMTP"));
  EXPECT_EQ(std::string(119, 'w'), Ini("NNTP"));
  EXPECT_EQ(("http://h/" + std::string(2000, 'h')).substr(0, 499), Ini("HOMEPAGE"));
  EXPECT_EQ(std::string(99, 'n'), Ini("REGUSERID"));
  // Unscramble takes the index from the stored value, so this holds whichever start index was
  // used.
  EXPECT_EQ(std::string(79, 'p'), Unscramble(ReadBack(HostIni(), kSection, "ENCRYPT_REGPASSWORD")));
}

// The real clock may give any of the twenty indices, so the checks are limited to what holds for
// each: the file matches the field, and the password comes back.
TEST_F(HostIniTest, RealClockRoundTrip) {
  ConfigSettings s;
  s.password = "clock-pw";
  fields_ = ReadAccountFields(s, HostIni().c_str());
  WriteHostIniRecord(s, fields_, HostIni().c_str());
  std::string stored = ReadBack(HostIni(), kSection, "ENCRYPT_REGPASSWORD");
  EXPECT_EQ(fields_.scrambledPassword, stored);
  EXPECT_EQ("clock-pw", Unscramble(stored));
}

// ---- Scrambling ------------------------------------------------------------------------

TEST(ScrambleBytes, XorsWithTheTableFromTheStartIndexAndWraps) {
  // 45 bytes run through the 20-entry table more than twice, so each start index wraps at least
  // twice.
  unsigned char src[45], dst[45], back[45];
  for (int i = 0; i < 45; ++i) src[i] = (unsigned char)(i * 7 + 1);
  for (int start = 0; start < 20; ++start) {
    ScrambleBytes(src, dst, start, 45);
    for (int i = 0; i < 45; ++i) ASSERT_EQ(src[i] ^ kScrambleTable[(start + i) % 20], dst[i]) << start << "/" << i;
    // XOR is its own inverse, so a second pass from the same start index must restore the source.
    ScrambleBytes(dst, back, start, 45);
    EXPECT_EQ(0, memcmp(src, back, sizeof src));
  }
}

// The nines would show a write of even one byte.
TEST(ScrambleBytes, CountZeroWritesNothing) {
  unsigned char src[4] = {1, 2, 3, 4}, dst[4] = {9, 9, 9, 9};
  ScrambleBytes(src, dst, 5, 0);
  for (unsigned char b : dst) EXPECT_EQ(9, b);
}

// The return value is the length of the form with its index character but without the terminator,
// hence 1 for an empty password. The index is the time in seconds modulo 20.
TEST(ScramblePassword, FormLengthAndIndexFollowTheClock) {
  char out[100];
  EXPECT_EQ(1, ScramblePasswordAt("", out, AtIndex(7)));
  EXPECT_STREQ("(", out);  // 7 + 33
  for (int index = 0; index < 20; ++index) {
    ASSERT_EQ(1, ScramblePasswordAt("", out, AtIndex(index)));
    EXPECT_EQ(index + 33, out[0]);
  }
  // Times twenty seconds apart give the same form.
  char later[100];
  ScramblePasswordAt("password", out, AtIndex(4));
  // 20 * 12345 seconds is a whole number of cycles, so the index stays 4.
  ScramblePasswordAt("password", later, AtIndex(4) + 20 * 12345);
  EXPECT_STREQ(out, later);
  // A clock before 1970 still names an index.
  ASSERT_EQ(1, ScramblePasswordAt("", out, (time_t)-1));
  EXPECT_GE(out[0], '!');
  EXPECT_LE(out[0], '4');
}

// A character that scrambles to a byte a profile value carries anywhere, at every table
// position: no NUL, line end, trimmed blank or quote.
char PlainChar() {
  // Tries the printable characters from '!' to '~' and rejects one as soon as any of its twenty
  // XOR results is unsuitable. The result 0 means that none was found; a password built from it
  // then stops at the NUL check in ThroughTheIniFile.
  for (int c = 0x21; c < 0x7F; ++c) {
    bool plain = true;
    for (int j = 0; j < 20; ++j) {
      unsigned char b = (unsigned char)(c ^ kScrambleTable[j]);
      if (b == 0 || (b >= 0x09 && b <= 0x0D) || b == 0x1A || b == ' ' || b == '"' || b == '\'') plain = false;
    }
    if (plain) return (char)c;
  }
  return 0;
}

TEST(ScramblePassword, SeventyNineCharactersFitTheField) {
  ASSERT_NE(0, PlainChar()) << "this scramble table has no plain character";
  AccountFields fields;
  std::string password(79, PlainChar());
  // With no zero bytes beforehand, the NUL found at index 80 must have been written by
  // ScramblePassword.
  memset(&fields, 0x55, sizeof fields);
  CopyField(fields.password, password.c_str());
  int n = ScramblePassword(fields.password, fields.scrambledPassword);
  // 79 characters and the index character make 80, so with its terminator the form takes 81 bytes
  // of the field.
  ASSERT_EQ(80, n);
  EXPECT_EQ('\0', fields.scrambledPassword[80]);
  EXPECT_EQ(password, Unscramble(std::string(fields.scrambledPassword, 80)));
}

// Passwords, among them ones whose form at some start index cannot be stored as a
// profile value; each is written at every start index and read back as another program
// would read it.
struct PasswordCase {
  std::string name;
  std::string password;
  int badIndex;  // a start index whose form cannot be stored, by construction; -1 for none
  // With twenty equal bytes, each start index brings one of them to table entry 0, where it
  // cancels to NUL: from index 5 it is byte 15, as (5 + 15) % 20 is 0.
  bool nowhere;  // by construction no start index gives a storable form
};

// Gives the password character that table entry index turns into result, since XORing with the
// entry twice cancels out. The index is the start index plus the character's place in the
// password: for start 5 and place 2 it is 7.
std::string Byte(int index, char result) { return std::string(1, (char)(kScrambleTable[index % 20] ^ result)); }

std::vector<PasswordCase> PasswordCases() {
  std::vector<PasswordCase> cases = {
      {"Empty", "", -1, false},
      {"Eight", "pa55word", -1, false},
      {"Blanks", " a b\tc ", -1, false},
      {"HighBytes", "\xe9t\xe9\xfc\xa0", -1, false},
      {"SeventyNinePlain", std::string(79, PlainChar()), -1, false},
      {"SeventyNineMixed", std::string(40, 'x') + std::string(39, 'Y'), -1, false},
  };
  // Scrambled to NUL, CR or LF at index 5; ending in a blank at 9; enclosed in quotes at 1 and 6.
  cases.push_back({"NulAtFive", "ab" + Byte(7, '\0') + "cd", 5, false});
  cases.push_back({"CrAtFive", "a" + Byte(6, '\r') + "b", 5, false});
  cases.push_back({"LfAtFive", Byte(5, '\n'), 5, false});
  // Place 3 from start index 9 is entry 12. Reading a profile value trims blanks at its end, so
  // the form would come back one character short.
  cases.push_back({"TrailingSpaceAtNine", "xyz" + Byte(12, ' '), 9, false});
  cases.push_back({"TrailingTabAtNine", "xy" + Byte(11, '\t'), 9, false});
  // The opening quote is the index character itself: 1 + 33 is 34, the double quote. The last
  // password byte supplies the closing one, and Windows strips such a pair on reading.
  cases.push_back({"DoubleQuotedAtOne", "ab" + Byte(3, '"'), 1, false});
  // Likewise 6 + 33 is 39, the single quote; place 4 from start index 6 is entry 10.
  cases.push_back({"SingleQuotedAtSix", "abcd" + Byte(10, '\''), 6, false});
  // Twenty bytes each equal to the first table byte: some byte becomes NUL at every index.
  cases.push_back({"NowhereStorable", std::string(20, (char)kScrambleTable[0]), -1, true});
  return cases;
}

// Adds a probe that asks Windows itself which forms survive a profile file, so the expected index
// does not rest on the rules of the code under test.
class PasswordRoundTripTest : public HostIniTest, public ::testing::WithParamInterface<PasswordCase> {
 protected:
  // Whether this form reads back unchanged from a profile file.
  bool Storable(const std::string& form) {
    // A file apart from the host INI, deleted before and after, so one probe cannot see the value
    // of another.
    std::string probe = std::string(Machine::Scratch()) + "\\probe.ini";
    DeleteFileA(probe.c_str());
    // c_str() ends at the first NUL, so a form containing one reads back short and counts as not
    // storable.
    WritePrivateProfileStringA("P", "K", form.c_str(), probe.c_str());
    bool same = ReadBack(probe, "P", "K") == form;
    DeleteFileA(probe.c_str());
    return same;
  }
};

TEST_P(PasswordRoundTripTest, ThroughTheIniFile) {
  const PasswordCase& c = GetParam();
  // Byte gives NUL when the table entry equals the wanted result. Passed on through c_str(), such
  // a password would be cut there and the case would test something else.
  for (char b : c.password) ASSERT_NE('\0', b) << "this scramble table cannot build the case";
  // Which start indices give a form that reads back, found by writing and reading each.
  bool storable[20];
  bool any = false;
  // The assignment is done first, then its result is ORed into any.
  for (int index = 0; index < 20; ++index) any |= storable[index] = Storable(FormAt(c.password, index));
  if (c.badIndex >= 0) {
    // Makes sure the case does meet the condition it was built for.
    ASSERT_FALSE(storable[c.badIndex]);
  }
  if (c.nowhere) {
    ASSERT_FALSE(any);
  }

  for (int index = 0; index < 20; ++index) {
    ConfigSettings s;
    s.password = c.password.c_str();
    // The same INI file serves all twenty rounds, so each Write also has to replace the value of
    // the round before, even when the new one is empty.
    Write(s, AtIndex(index));
    std::string stored = ReadBack(HostIni(), kSection, "ENCRYPT_REGPASSWORD");
    EXPECT_EQ(std::string(fields_.scrambledPassword), stored) << "index " << index;

    if (!any) {
      // Nothing rather than a form that reads back as another password.
      EXPECT_EQ("", stored) << "index " << index;
      char out[100];
      // A return of 0 reports that no index worked; any form that can be stored has a length of at
      // least 1.
      EXPECT_EQ(0, ScramblePasswordAt(c.password.c_str(), out, AtIndex(index)));
      continue;
    }
    ASSERT_EQ(c.password.size() + 1, stored.size()) << "index " << index;
    EXPECT_EQ(c.password, Unscramble(stored)) << "index " << index;
    // The clock's index is kept unless its form cannot be stored; then the next one that can.
    int want = index;
    while (!storable[want]) want = (want + 1) % 20;
    EXPECT_EQ(want + 33, (unsigned char)stored[0]) << "index " << index;
  }
}

INSTANTIATE_TEST_SUITE_P(Passwords, PasswordRoundTripTest, ::testing::ValuesIn(PasswordCases()),
                         [](const ::testing::TestParamInfo<PasswordCase>& info) { return info.param.name; });

}  // namespace
