// Profile files as Windows reads and writes them: trimmed and unquoted values, names
// without case, the result cut to the buffer, a missing file or section, and the other
// lines of a file kept when one key changes.
#include <cstring>
#include <string>

#include "tests/winsim/winsim_test.h"

namespace {

using winsimtest::ConformanceTest;

class ProfileTest : public ConformanceTest {
 protected:
  static std::string Get(const char* section, const char* key, const char* def, const std::string& file,
                         DWORD size = 512, DWORD* count = nullptr) {
    char buf[512];
    memset(buf, 0x7F, sizeof buf);
    DWORD n = GetPrivateProfileStringA(section, key, def, buf, size, file.c_str());
    if (count) *count = n;
    EXPECT_EQ(strlen(buf), (size_t)n) << "the count is what was copied";
    return buf;
  }
  static bool Write(const char* section, const char* key, const char* value, const std::string& file) {
    return WritePrivateProfileStringA(section, key, value, file.c_str()) != FALSE;
  }
};

struct ReadCase {
  const char* what;
  const char* file;  // the file's bytes
  const char* section;
  const char* key;
  const char* expected;
};

const ReadCase kReadCases[] = {
    {"plain", "[User Information]\r\nREGISTERED=NO\r\n", "User Information", "REGISTERED", "NO"},
    {"names without case", "[User Information]\r\nRegistered=YES\r\n", "USER information", "registered", "YES"},
    // Wine folds only ASCII in section and key names; winsim follows it.
    {"names without case in ASCII only", "[Caf\xE9]\r\n\xC9t\xE9=oui\r\n", "CAF\xE9", "\xC9T\xE9", "oui"},
    {"no case in the rest of code page 1252", "[Caf\xE9]\r\n\xC9t\xE9=oui\r\n", "CAF\xC9", "\xC9t\xE9", "<default>"},
    {"blanks around the value", "[S]\r\nk =  a b \t\r\n", "S", "k", "a b"},
    {"blanks around the key", "[S]\r\n  k\t= v\r\n", "S", "k", "v"},
    {"blanks in the header", "  [ S ]  \r\nk=v\r\n", "S", "k", "v"},
    {"double quotes go", "[S]\r\nk=\"quoted value\"\r\n", "S", "k", "quoted value"},
    {"single quotes go", "[S]\r\nk='quoted'\r\n", "S", "k", "quoted"},
    {"blanks then quotes", "[S]\r\nk=  \" inner \"  \r\n", "S", "k", " inner "},
    {"only one pair goes", "[S]\r\nk=\"\"x\"\"\r\n", "S", "k", "\"x\""},
    {"mismatched quotes stay", "[S]\r\nk=\"half'\r\n", "S", "k", "\"half'"},
    {"an opening quote alone stays", "[S]\r\nk=\"open\r\n", "S", "k", "\"open"},
    {"a lone quote stays", "[S]\r\nk=\"\r\n", "S", "k", "\""},
    {"two quotes give nothing", "[S]\r\nk=\"\"\r\n", "S", "k", ""},
    {"an empty value", "[S]\r\nk=\r\n", "S", "k", ""},
    {"a line without equals sign is no key", "[S]\r\nflag\r\n", "S", "flag", "<default>"},
    {"the first of two keys", "[S]\r\nk=1\r\nk=2\r\n", "S", "k", "1"},
    {"equals sign in the value", "[S]\r\nURL=http://x/?a=b\r\n", "S", "URL", "http://x/?a=b"},
    {"the right section", "[A]\r\nk=a\r\n[B]\r\nk=b\r\n", "B", "k", "b"},
    {"lines before any section", "k=top\r\n[S]\r\nj=1\r\n", "S", "k", "<default>"},
    {"missing key", "[S]\r\nother=1\r\n", "S", "k", "<default>"},
    {"missing section", "[T]\r\nk=1\r\n", "S", "k", "<default>"},
    {"LF line ends", "[S]\nk=lf\n", "S", "k", "lf"},
    {"a lone CR ends a line", "[S]\rk=cr\rj=2", "S", "k", "cr"},
    {"a lone CR among CR LF lines", "[S]\r\nk=cr\rj=2\r\n", "S", "j", "2"},
    {"no final line end", "[S]\r\nk=last", "S", "k", "last"},
    {"a key in another section", "[S]\r\n[T]\r\nk=t\r\n", "S", "k", "<default>"},
};

TEST_F(ProfileTest, ReadingAsWindowsDoes) {
  int n = 0;
  for (const ReadCase& c : kReadCases) {
    // A file of its own per case: the system may keep a profile it has read.
    std::string file = In("read" + std::to_string(n++) + ".ini");
    Put(file, c.file);
    EXPECT_EQ(c.expected, Get(c.section, c.key, "<default>", file)) << c.what;
  }
}

TEST_F(ProfileTest, TheResultIsCutToTheBuffer) {
  const std::string file = In("cut.ini");
  Put(file, "[S]\r\nk=abcdef\r\nq=\"abcdef\"\r\n");
  DWORD n = 0;
  EXPECT_EQ("abc", Get("S", "k", "", file, 4, &n));
  EXPECT_EQ(3u, n);
  EXPECT_EQ("abcdef", Get("S", "k", "", file, 7, &n));
  EXPECT_EQ(6u, n);
  // Cut short, a quoted value keeps its text from after the opening quote; with room
  // for all of it but the closing quote, the last character goes in the quote's place.
  EXPECT_EQ("abc", Get("S", "q", "", file, 4, &n));
  EXPECT_EQ("abcde", Get("S", "q", "", file, 7, &n));
  EXPECT_EQ("abcdef", Get("S", "q", "", file, 8, &n));
  EXPECT_EQ("", Get("S", "k", "", file, 1, &n));
  EXPECT_EQ(0u, n);
  // The default is cut the same way; a zero size writes nothing.
  EXPECT_EQ("de", Get("S", "missing", "default", file, 3));
  char untouched = 'u';
  EXPECT_EQ(0u, GetPrivateProfileStringA("S", "k", "", &untouched, 0, file.c_str()));
  EXPECT_EQ('u', untouched);
}

TEST_F(ProfileTest, TheDefault) {
  const std::string none = In("none.ini");
  EXPECT_EQ("fallback", Get("S", "k", "fallback", none)) << "a missing file";
  EXPECT_EQ("", Get("S", "k", nullptr, none)) << "a null default";
  EXPECT_EQ("  lead", Get("S", "k", "  lead  ", none)) << "trailing blanks of the default go";
  EXPECT_EQ("", Get("S", "k", "", none));
  EXPECT_EQ("x", Get("S", "k", "x", "Q:\\no drive.ini"));
  EXPECT_EQ("x", Get("S", "k", "x", In("no folder\\x.ini")));
  EXPECT_FALSE(Exists(none)) << "reading creates nothing";
}

TEST_F(ProfileTest, ABareNameMeansTheWindowsDirectory) {
  const std::string path = InWindows("krnhws.ini");
  ASSERT_TRUE(Write("Kestrune Network", "KRNHostDir", "C:\\Host\\", "krnhws.ini"));
  EXPECT_EQ("[Kestrune Network]\r\nKRNHostDir=C:\\Host\\\r\n", Bytes(path));
  EXPECT_EQ("C:\\Host\\", Get("Kestrune Network", "KRNHostDir", "", "KRNHWS.INI"));
  EXPECT_EQ("C:\\Host\\", Get("kestrune network", "krnhostdir", "", path));
  EXPECT_FALSE(Exists("C:\\krnhws.ini"));
  // A path with a folder is taken as it is.
  ASSERT_TRUE(Write("S", "k", "v", In("Hosthostcfg.ini")));
  EXPECT_EQ("[S]\r\nk=v\r\n", Bytes(In("Hosthostcfg.ini")));
}

TEST_F(ProfileTest, WinIniTakesASectionOfItsOwn) {
  ASSERT_TRUE(Write("KrnhTest Winsim", "KRNHostDir", "C:\\Host\\", "win.ini"));
  EXPECT_EQ("C:\\Host\\", Get("krnhtest winsim", "krnhostdir", "", "WIN.INI"));
  EXPECT_NE(std::string::npos,
            Bytes(machine_->WindowsDir() + "\\win.ini").find("[KrnhTest Winsim]\r\nKRNHostDir=C:\\Host\\\r\n"));
  ASSERT_TRUE(Write("KrnhTest Winsim", nullptr, nullptr, "win.ini"));
  EXPECT_EQ("<gone>", Get("KrnhTest Winsim", "KRNHostDir", "<gone>", "win.ini"));
}

TEST_F(ProfileTest, WritingOneKeyKeepsEveryOtherLine) {
  // Windows edits the one line in place and keeps the rest byte for byte (see the host
  // suite); Wine writes the file anew from what it read, without blank lines or trailing
  // blanks and with CR LF everywhere. Both keep every line and what it says.
  const std::string file = In("hostcfg.ini");
  Put(file,
      "; written by the host software\r\n"
      "[User Information]\r\n"
      "REGISTERED = NO\r\n"
      "FINDPOPNUMBER=212-5550123\r\n"
      "odd line without equals\r\n"
      "[Other]\r\n"
      "a=\"quoted\"\r\n");
  ASSERT_TRUE(Write("user information", "registered", "YES", file));
  // The replaced line keeps the key's own spelling.
  EXPECT_EQ(
      "; written by the host software\r\n"
      "[User Information]\r\n"
      "REGISTERED=YES\r\n"
      "FINDPOPNUMBER=212-5550123\r\n"
      "odd line without equals\r\n"
      "[Other]\r\n"
      "a=\"quoted\"\r\n",
      Bytes(file));
  EXPECT_EQ("quoted", Get("Other", "a", "", file));
}

TEST_F(ProfileTest, ANewKeyGoesAtTheEndOfItsSection) {
  const std::string a = In("a.ini");
  Put(a, "[A]\r\nx=1\r\n; note\r\n[B]\r\ny=2\r\n");
  ASSERT_TRUE(Write("A", "USERCHOICE", "accept", a));
  EXPECT_EQ("[A]\r\nx=1\r\n; note\r\nUSERCHOICE=accept\r\n[B]\r\ny=2\r\n", Bytes(a));
  ASSERT_TRUE(Write("B", "z", "", a));
  EXPECT_EQ("[A]\r\nx=1\r\n; note\r\nUSERCHOICE=accept\r\n[B]\r\ny=2\r\nz=\r\n", Bytes(a));
  // An empty section gets the key right below its header.
  const std::string e = In("e.ini");
  Put(e, "[E]\r\n[F]\r\n");
  ASSERT_TRUE(Write("E", "k", "v", e));
  EXPECT_EQ("[E]\r\nk=v\r\n[F]\r\n", Bytes(e));
}

TEST_F(ProfileTest, ANewSectionGoesAtTheEndOfTheFile) {
  const std::string n = In("n.ini");
  Put(n, "[A]\r\nx=1");
  ASSERT_TRUE(Write("User Information", "DNS1", "10.0.0.1", n));
  EXPECT_EQ("[A]\r\nx=1\r\n[User Information]\r\nDNS1=10.0.0.1\r\n", Bytes(n));
  EXPECT_EQ("10.0.0.1", Get("User Information", "DNS1", "", n));
  EXPECT_EQ("1", Get("A", "x", "", n));
}

TEST_F(ProfileTest, TheFileIsCreatedInAnExistingFolderOnly) {
  EXPECT_FALSE(Write("S", "k", "v", In("NoSuchFolder\\x.ini")));
  EXPECT_FALSE(Exists(In("NoSuchFolder")));
  ASSERT_TRUE(Write("S", "k", "v", In("new.ini")));
  EXPECT_EQ("[S]\r\nk=v\r\n", Bytes(In("new.ini")));
}

TEST_F(ProfileTest, DeletingKeysAndSections) {
  const std::string d = In("d.ini");
  Put(d, "[Kestrune Network]\r\nKRNHostDir=C:\\H\\\r\nOther=1\r\n[Keep]\r\nk=v\r\n");
  ASSERT_TRUE(Write("Kestrune Network", "krnhostdir", nullptr, d));
  EXPECT_EQ("[Kestrune Network]\r\nOther=1\r\n[Keep]\r\nk=v\r\n", Bytes(d));
  ASSERT_TRUE(Write("KESTRUNE NETWORK", nullptr, nullptr, d));
  EXPECT_EQ("[Keep]\r\nk=v\r\n", Bytes(d));
  // Deleting what is not there changes nothing. (In a missing file Windows NT leaves an
  // empty one where Wine and winsim make none; the module never deletes.)
  EXPECT_TRUE(Write("Nope", nullptr, nullptr, d));
  EXPECT_TRUE(Write("Keep", "nope", nullptr, d));
  EXPECT_EQ("[Keep]\r\nk=v\r\n", Bytes(d));
  SetLastError(0);
  EXPECT_FALSE(Write(nullptr, "k", "v", d));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());
  EXPECT_EQ("[Keep]\r\nk=v\r\n", Bytes(d));
}

TEST_F(ProfileTest, ListsOfSectionsAndKeys) {
  const std::string l = In("l.ini");
  Put(l, "[One]\r\na=1\r\nb=2\r\n[Two]\r\n");
  char buf[64];
  DWORD n = GetPrivateProfileStringA(nullptr, nullptr, "", buf, sizeof buf, l.c_str());
  EXPECT_EQ(std::string("One\0Two\0\0", 9), std::string(buf, n + 1));
  n = GetPrivateProfileStringA("one", nullptr, "", buf, sizeof buf, l.c_str());
  EXPECT_EQ(std::string("a\0b\0\0", 5), std::string(buf, n + 1));
  // Cut short, the last name is cut. (Windows ends the list with a second NUL after it,
  // which Wine leaves out: see the host suite.)
  n = GetPrivateProfileStringA(nullptr, nullptr, "", buf, 7, l.c_str());
  EXPECT_EQ(5u, n);
  EXPECT_EQ(std::string("One\0T\0", 6), std::string(buf, 6));
}

TEST_F(ProfileTest, WritingFindsTheFileWhateverTheCaseOfItsPath) {
  ASSERT_TRUE(krnhtest::Machine::MakeDirs(In("Program Files\\Host")));
  Put(In("Program Files\\Host\\HostCfg.INI"), "[User Information]\r\n");
  ASSERT_TRUE(Write("User Information", "POP3", "pop.example", In("PROGRAM FILES\\host\\hostcfg.ini")));
  EXPECT_EQ("[User Information]\r\nPOP3=pop.example\r\n", Bytes(In("Program Files\\Host\\HostCfg.INI")));
  EXPECT_EQ(std::vector<std::string>{"HostCfg.INI"}, Find(In("Program Files\\Host\\*")));
}

}  // namespace
