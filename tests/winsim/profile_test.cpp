// Profile files as Windows reads and writes them: trimmed and unquoted values, names
// without case, the result cut to the buffer, and every other line kept byte for byte.
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "winsim_test.h"

namespace {

using winsimtest::WinsimTest;

class ProfileTest : public WinsimTest {
 protected:
  std::string WinDir(const std::string& name) { return root_ + "/c/WINDOWS/" + name; }
  static std::string Get(const char* section, const char* key, const char* def, const char* file,
                         DWORD size = 512, DWORD* count = nullptr) {
    char buf[512];
    memset(buf, 0x7F, sizeof buf);
    DWORD n = GetPrivateProfileStringA(section, key, def, buf, size, file);
    if (count) *count = n;
    EXPECT_EQ(strlen(buf), (size_t)n) << "the count is what was copied";
    return buf;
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
    {"a key without equals sign", "[S]\r\nflag\r\n", "S", "flag", ""},
    {"the first of two keys", "[S]\r\nk=1\r\nk=2\r\n", "S", "k", "1"},
    {"equals sign in the value", "[S]\r\nURL=http://x/?a=b\r\n", "S", "URL", "http://x/?a=b"},
    {"the right section", "[A]\r\nk=a\r\n[B]\r\nk=b\r\n", "B", "k", "b"},
    {"lines before any section", "k=top\r\n[S]\r\nj=1\r\n", "S", "k", "<default>"},
    {"missing key", "[S]\r\nother=1\r\n", "S", "k", "<default>"},
    {"missing section", "[T]\r\nk=1\r\n", "S", "k", "<default>"},
    {"LF line ends", "[S]\nk=lf\n", "S", "k", "lf"},
    {"a lone CR ends a line", "[S]\rk=cr\rj=2", "S", "k", "cr"},
    {"no final line end", "[S]\r\nk=last", "S", "k", "last"},
    {"a key in another section", "[S]\r\n[T]\r\nk=t\r\n", "S", "k", "<default>"},
};

TEST_F(ProfileTest, ReadingAsWindowsDoes) {
  for (const ReadCase& c : kReadCases) {
    WriteHost(root_ + "/c/test.ini", c.file);
    EXPECT_EQ(c.expected, Get(c.section, c.key, "<default>", "C:\\test.ini")) << c.what;
  }
}

TEST_F(ProfileTest, TheResultIsCutToTheBuffer) {
  WriteHost(root_ + "/c/cut.ini", "[S]\r\nk=abcdef\r\nq=\"abcdef\"\r\n");
  DWORD n = 0;
  EXPECT_EQ("abc", Get("S", "k", "", "C:\\cut.ini", 4, &n));
  EXPECT_EQ(3u, n);
  EXPECT_EQ("abcdef", Get("S", "k", "", "C:\\cut.ini", 7, &n));
  EXPECT_EQ(6u, n);
  // Cut short, a quoted value keeps its text from after the opening quote.
  EXPECT_EQ("abc", Get("S", "q", "", "C:\\cut.ini", 4, &n));
  EXPECT_EQ("abcdef", Get("S", "q", "", "C:\\cut.ini", 7, &n));
  EXPECT_EQ("", Get("S", "k", "", "C:\\cut.ini", 1, &n));
  EXPECT_EQ(0u, n);
  // The default is cut the same way; a zero size writes nothing.
  EXPECT_EQ("de", Get("S", "missing", "default", "C:\\cut.ini", 3));
  char untouched = 'u';
  EXPECT_EQ(0u, GetPrivateProfileStringA("S", "k", "", &untouched, 0, "C:\\cut.ini"));
  EXPECT_EQ('u', untouched);
}

TEST_F(ProfileTest, TheDefault) {
  EXPECT_EQ("fallback", Get("S", "k", "fallback", "C:\\none.ini")) << "a missing file";
  EXPECT_EQ("", Get("S", "k", nullptr, "C:\\none.ini")) << "a null default";
  EXPECT_EQ("  lead", Get("S", "k", "  lead  ", "C:\\none.ini")) << "trailing blanks of the default go";
  EXPECT_EQ("", Get("S", "k", "", "C:\\none.ini"));
  EXPECT_EQ("x", Get("S", "k", "x", "Q:\\no drive.ini"));
}

TEST_F(ProfileTest, ABareNameMeansTheWindowsDirectory) {
  ASSERT_TRUE(WritePrivateProfileStringA("Kestrune Network", "KRNHostDir", "C:\\Host\\", "win.ini"));
  EXPECT_EQ("[Kestrune Network]\r\nKRNHostDir=C:\\Host\\\r\n", HostBytes(WinDir("win.ini")));
  EXPECT_EQ("C:\\Host\\", Get("Kestrune Network", "KRNHostDir", "", "WIN.INI"));
  EXPECT_EQ("C:\\Host\\", Get("kestrune network", "krnhostdir", "", "C:\\Windows\\Win.ini"));
  EXPECT_FALSE(HostExists(root_ + "/c/win.ini"));
  // A path with a folder is taken as it is, a relative one from C:\.
  ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "v", "C:\\Hosthostcfg.ini"));
  EXPECT_EQ("[S]\r\nk=v\r\n", HostBytes(root_ + "/c/Hosthostcfg.ini"));
}

TEST_F(ProfileTest, WritingKeepsEveryOtherLineByteForByte) {
  const std::string before =
      "; written by the host software\r\n"
      "[User Information]\r\n"
      "REGISTERED = NO\r\n"
      "FINDPOPNUMBER=212-5550123   \r\n"
      "odd line without equals\r\n"
      "\r\n"
      "[Other]\n"
      "a=\"quoted\"\n";
  WriteHost(WinDir("hostcfg.ini"), before);
  ASSERT_TRUE(WritePrivateProfileStringA("user information", "registered", "YES", "hostcfg.ini"));
  // The replaced line keeps the key's own spelling.
  std::string after = before;
  after.replace(after.find("REGISTERED = NO"), strlen("REGISTERED = NO"), "REGISTERED=YES");
  EXPECT_EQ(after, HostBytes(WinDir("hostcfg.ini")));
}

TEST_F(ProfileTest, ANewKeyGoesAtTheEndOfItsSection) {
  WriteHost(WinDir("a.ini"), "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n");
  ASSERT_TRUE(WritePrivateProfileStringA("A", "USERCHOICE", "accept", "a.ini"));
  EXPECT_EQ("[A]\r\nx=1\r\nUSERCHOICE=accept\r\n\r\n[B]\r\ny=2\r\n", HostBytes(WinDir("a.ini")));
  ASSERT_TRUE(WritePrivateProfileStringA("B", "z", "", "a.ini"));
  EXPECT_EQ("[A]\r\nx=1\r\nUSERCHOICE=accept\r\n\r\n[B]\r\ny=2\r\nz=\r\n", HostBytes(WinDir("a.ini")));
  // An empty section gets the key right below its header.
  WriteHost(WinDir("e.ini"), "[E]\r\n[F]\r\n");
  ASSERT_TRUE(WritePrivateProfileStringA("E", "k", "v", "e.ini"));
  EXPECT_EQ("[E]\r\nk=v\r\n[F]\r\n", HostBytes(WinDir("e.ini")));
}

TEST_F(ProfileTest, ANewSectionGoesAtTheEndOfTheFile) {
  WriteHost(WinDir("n.ini"), "[A]\r\nx=1");
  ASSERT_TRUE(WritePrivateProfileStringA("User Information", "DNS1", "10.0.0.1", "n.ini"));
  EXPECT_EQ("[A]\r\nx=1\r\n[User Information]\r\nDNS1=10.0.0.1\r\n", HostBytes(WinDir("n.ini")));
  EXPECT_EQ("10.0.0.1", Get("User Information", "DNS1", "", "n.ini"));
  EXPECT_EQ("1", Get("A", "x", "", "n.ini"));
}

TEST_F(ProfileTest, TheFileIsCreatedInAnExistingFolderOnly) {
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", "C:\\NoSuchFolder\\x.ini"));
  EXPECT_FALSE(HostExists(root_ + "/c/NoSuchFolder"));
  ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "v", "C:\\WINDOWS\\new.ini"));
  EXPECT_EQ("[S]\r\nk=v\r\n", HostBytes(WinDir("new.ini")));
}

TEST_F(ProfileTest, DeletingKeysAndSections) {
  WriteHost(WinDir("d.ini"), "[Kestrune Network]\r\nKRNHostDir=C:\\H\\\r\nOther=1\r\n[Keep]\r\nk=v\r\n");
  ASSERT_TRUE(WritePrivateProfileStringA("Kestrune Network", "krnhostdir", nullptr, "d.ini"));
  EXPECT_EQ("[Kestrune Network]\r\nOther=1\r\n[Keep]\r\nk=v\r\n", HostBytes(WinDir("d.ini")));
  ASSERT_TRUE(WritePrivateProfileStringA("KESTRUNE NETWORK", nullptr, nullptr, "d.ini"));
  EXPECT_EQ("[Keep]\r\nk=v\r\n", HostBytes(WinDir("d.ini")));
  // Deleting what is not there changes nothing and creates no file.
  EXPECT_TRUE(WritePrivateProfileStringA("Nope", nullptr, nullptr, "d.ini"));
  EXPECT_TRUE(WritePrivateProfileStringA("Keep", "nope", nullptr, "d.ini"));
  EXPECT_EQ("[Keep]\r\nk=v\r\n", HostBytes(WinDir("d.ini")));
  WritePrivateProfileStringA("Nope", nullptr, nullptr, "absent.ini");
  EXPECT_FALSE(HostExists(WinDir("absent.ini")));
  EXPECT_FALSE(WritePrivateProfileStringA(nullptr, "k", "v", "d.ini"));
}

TEST_F(ProfileTest, HostOnly_AReadOnlyFileIsNotWritten) {
  // chmod of a file under the machine root; the Wine side has its own attribute calls.
  WriteHost(WinDir("ro.ini"), "[S]\r\nk=old\r\n");
  chmod(WinDir("ro.ini").c_str(), 0444);
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "new", "ro.ini"));
  EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
  EXPECT_EQ("[S]\r\nk=old\r\n", HostBytes(WinDir("ro.ini")));
  EXPECT_EQ("old", Get("S", "k", "", "ro.ini"));
}

TEST_F(ProfileTest, ListsOfSectionsAndKeys) {
  WriteHost(WinDir("l.ini"), "[One]\r\na=1\r\nb=2\r\n[Two]\r\n");
  char buf[64];
  DWORD n = GetPrivateProfileStringA(nullptr, nullptr, "", buf, sizeof buf, "l.ini");
  EXPECT_EQ(std::string("One\0Two\0\0", 9), std::string(buf, n + 1));
  n = GetPrivateProfileStringA("one", nullptr, "", buf, sizeof buf, "l.ini");
  EXPECT_EQ(std::string("a\0b\0\0", 5), std::string(buf, n + 1));
  // Cut short: the last name is cut and two NULs end the list.
  n = GetPrivateProfileStringA(nullptr, nullptr, "", buf, 7, "l.ini");
  EXPECT_EQ(5u, n);
  EXPECT_EQ(std::string("One\0T\0\0", 7), std::string(buf, 7));
}

TEST_F(ProfileTest, WritingFindsTheFileWhateverTheCaseOfItsPath) {
  WriteHost(root_ + "/c/Program Files/Host/HostCfg.INI", "[User Information]\r\n");
  ASSERT_TRUE(WritePrivateProfileStringA("User Information", "POP3", "pop.example", "c:\\PROGRAM FILES\\host\\hostcfg.ini"));
  EXPECT_EQ("[User Information]\r\nPOP3=pop.example\r\n", HostBytes(root_ + "/c/Program Files/Host/HostCfg.INI"));
  EXPECT_FALSE(HostExists(root_ + "/c/Program Files/Host/hostcfg.ini"));
}

}  // namespace
