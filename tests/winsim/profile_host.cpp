// Host only: profile files as the simulated machine lays them out on its drive folders.
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "tests/winsim/winsim_host.h"

namespace {

using winsimtest::WinsimTest;

class ProfileHostTest : public WinsimTest {
 protected:
  std::string WinDir(const std::string& name) { return root_ + "/c/WINDOWS/" + name; }
  static std::string Get(const char* section, const char* key, const char* file) {
    char buf[64];
    GetPrivateProfileStringA(section, key, "", buf, sizeof buf, file);
    return buf;
  }
};

TEST_F(ProfileHostTest, ABareNameIsAFileOfTheWindowsFolder) {
  ASSERT_TRUE(WritePrivateProfileStringA("Kestrune Network", "KRNHostDir", "C:\\Host\\", "win.ini"));
  EXPECT_EQ("[Kestrune Network]\r\nKRNHostDir=C:\\Host\\\r\n", HostBytes(WinDir("win.ini")));
  EXPECT_FALSE(HostExists(root_ + "/c/win.ini"));
  // A relative path with a folder is taken from C:\.
  ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "v", "sub\\..\\rel.ini"));
  EXPECT_EQ("[S]\r\nk=v\r\n", HostBytes(root_ + "/c/rel.ini"));
}

TEST_F(ProfileHostTest, AReadOnlyFileIsNotWritten) {
  // chmod of a file under the machine root; Wine would need the attribute calls.
  WriteHost(WinDir("ro.ini"), "[S]\r\nk=old\r\n");
  chmod(WinDir("ro.ini").c_str(), 0444);
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "new", "ro.ini"));
  EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
  EXPECT_EQ("[S]\r\nk=old\r\n", HostBytes(WinDir("ro.ini")));
  EXPECT_EQ("old", Get("S", "k", "ro.ini"));
}

TEST_F(ProfileHostTest, WritingKeepsEveryOtherLineByteForByte) {
  // Windows edits the one line in place. Wine writes the whole file anew (its own tests
  // mark keeping the rest of the file as a Windows behaviour it lacks), so this is
  // winsim's alone to show.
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
  std::string after = before;
  after.replace(after.find("REGISTERED = NO"), strlen("REGISTERED = NO"), "REGISTERED=YES");
  EXPECT_EQ(after, HostBytes(WinDir("hostcfg.ini")));
}

TEST_F(ProfileHostTest, ANewKeyGoesBeforeTheBlankLinesEndingItsSection) {
  WriteHost(WinDir("a.ini"), "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n");
  ASSERT_TRUE(WritePrivateProfileStringA("A", "USERCHOICE", "accept", "a.ini"));
  EXPECT_EQ("[A]\r\nx=1\r\nUSERCHOICE=accept\r\n\r\n[B]\r\ny=2\r\n", HostBytes(WinDir("a.ini")));
}

TEST_F(ProfileHostTest, ACutListEndsWithTwoNuls) {
  // As Windows ends it; Wine's own tests mark the second NUL as missing in Wine.
  WriteHost(WinDir("l.ini"), "[One]\r\na=1\r\nb=2\r\n[Two]\r\n");
  char buf[8];
  memset(buf, 'x', sizeof buf);
  EXPECT_EQ(5u, GetPrivateProfileStringA(nullptr, nullptr, "", buf, 7, "l.ini"));
  EXPECT_EQ(std::string("One\0T\0\0x", 8), std::string(buf, 8));
  EXPECT_EQ(2u, GetPrivateProfileStringA("One", nullptr, "", buf, 4, "l.ini"));
  EXPECT_EQ(std::string("a\0\0\0", 4), std::string(buf, 4));
}

}  // namespace
