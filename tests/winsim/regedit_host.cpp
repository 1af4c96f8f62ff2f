// The registry as REGEDIT4 text: what a machine saves, what it loads, and that the two
// agree byte for byte.
#include <string>

#include "tests/winsim/winsim_host.h"

namespace {

using winsimtest::WinsimTest;

// Checks the registry's text form from both sides: values stored through Win32 calls are compared
// with what RegistryText gives, and text given to LoadRegistryText is read back through Win32
// calls or saved again. Set and Read open and close a handle of their own on every use, so a case
// holds none between steps. The cases count on starting with an empty registry, since several
// compare its whole text. That text also depends on the order in which values were made.
class RegeditTest : public WinsimTest {
 protected:
  // Gives the raw bytes as stored, the closing NUL of a string included, so callers compare with
  // counted strings. "<missing>" stands for whatever makes the query fail, a value of more than
  // 256 bytes included. When the key does not open, *type is left as it was.
  static std::string Read(HKEY root, const char* path, const char* name, DWORD* type) {
    HKEY h = nullptr;
    if (RegOpenKeyA(root, path, &h) != ERROR_SUCCESS) return "<no key>";
    char buf[256];
    DWORD size = sizeof buf;
    // size goes in as the room in buf and comes out as the bytes copied; building the string from
    // that count keeps NULs inside the data.
    LONG rc = RegQueryValueExA(h, name, nullptr, type, (BYTE*)buf, &size);
    RegCloseKey(h);
    return rc == ERROR_SUCCESS ? std::string(buf, size) : "<missing>";
  }
  // Makes the missing keys on the path as well. The count passed is exactly bytes.size(), so a
  // string's NUL must be part of bytes. A failing ASSERT leaves only this helper; the calling test
  // goes on.
  static void Set(HKEY root, const char* path, const char* name, DWORD type, const std::string& bytes) {
    HKEY h = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(root, path, &h));
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(h, name, 0, type, (const BYTE*)bytes.data(), (DWORD)bytes.size()));
    RegCloseKey(h);
  }
};

// The predefined roots are not written while they hold nothing. Other cases use this same text as
// the sign of an empty registry.
TEST_F(RegeditTest, AFreshMachineIsJustTheHeader) { EXPECT_EQ("REGEDIT4\n\n", winsim::RegistryText()); }

TEST_F(RegeditTest, SavedTextOfEachKindOfValue) {
  // The length is given because a plain literal would stop at its first NUL: nine characters and
  // the NUL make 10.
  Set(HKEY_CURRENT_USER, "Software\\X", "Start Page", REG_SZ, std::string("http://a/\0", 10));
  // The empty name is the default value, saved as @. Its data holds single backslashes and bare
  // quotes; the saved text puts a backslash before each of them.
  Set(HKEY_CURRENT_USER, "Software\\X", "", REG_SZ, std::string("C:\\Program Files\\\"q\"\0", 21));
  Set(HKEY_CURRENT_USER, "Software\\X", "Number", REG_BINARY, std::string("\x01\x00\x00\x00", 4));
  // The four bytes are a little-endian number, so 0a 00 00 00 is saved as dword:0000000a. "Number"
  // has the same shape but is REG_BINARY and keeps its byte order as hex.
  Set(HKEY_CURRENT_USER, "Software\\X", "Count", REG_DWORD, std::string("\x0a\x00\x00\x00", 4));
  {
    // Sized without its NUL and with no NUL after it: stored as the two bytes.
    HKEY x = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, "Software\\X", &x));
    // The Z matters: were the byte after the counted two a NUL, it would be stored as well and the
    // value saved as a quoted string.
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(x, "NoNul", 0, REG_SZ, (const BYTE*)"abZ", 2));
    RegCloseKey(x);
  }
  // Quoted text can only stand for a string whose single NUL is its last byte. With one in the
  // middle the value falls back to hex(1), the type number of REG_SZ.
  Set(HKEY_CURRENT_USER, "Software\\X", "Inner", REG_SZ, std::string("a\0b\0", 4));
  Set(HKEY_CURRENT_USER, "Software\\X", "Path", REG_EXPAND_SZ, std::string("%W%\0", 4));
  // Names are escaped like data. The data is a lone NUL, which is saved as an empty pair of
  // quotes, not as hex.
  Set(HKEY_CURRENT_USER, "Software\\X", "Back\\slash \"name\"", REG_SZ, std::string("\0", 1));
  HKEY h = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_LOCAL_MACHINE, "Software\\Empty", &h));
  RegCloseKey(h);
  // Values stand in the order they were set, not sorted. Keys made only on the way, such as
  // Software, get a header of their own, and so does a key without values.
  EXPECT_EQ(
      "REGEDIT4\n"
      "\n"
      "[HKEY_CURRENT_USER\\Software]\n"
      "\n"
      "[HKEY_CURRENT_USER\\Software\\X]\n"
      "\"Start Page\"=\"http://a/\"\n"
      "@=\"C:\\\\Program Files\\\\\\\"q\\\"\"\n"
      "\"Number\"=hex:01,00,00,00\n"
      "\"Count\"=dword:0000000a\n"
      "\"NoNul\"=hex(1):61,62\n"
      "\"Inner\"=hex(1):61,00,62,00\n"
      "\"Path\"=hex(2):25,57,25,00\n"
      "\"Back\\\\slash \\\"name\\\"\"=\"\"\n"
      "\n"
      "[HKEY_LOCAL_MACHINE\\Software]\n"
      "\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Empty]\n"
      "\n",
      winsim::RegistryText());
}

TEST_F(RegeditTest, LoadThenSaveGivesTheSameText) {
  // Must already be in the form the saver writes, or the comparison fails however well it loads:
  // LF line ends, lower-case hex, parents listed before their subkeys. HKEY_CURRENT_USER has a
  // header because it holds a value; the other two roots hold none and get no header.
  const std::string text =
      "REGEDIT4\n"
      "\n"
      "[HKEY_CURRENT_USER]\n"
      "\"AtRoot\"=\"r\"\n"
      "\n"
      "[HKEY_CURRENT_USER\\RemoteAccess]\n"
      "\"InternetProfile\"=\"Kestrune Network\"\n"
      "\"EnableRemoteAccess\"=hex:01,00,00,00\n"
      "\n"
      "[HKEY_CURRENT_USER\\RemoteAccess\\Profile]\n"
      "\n"
      "[HKEY_LOCAL_MACHINE\\Big]\n"
      "\"Q\"=hex(b):01,02,03,04,05,06,07,08\n"
      "\"None\"=hex(0):\n"
      "\"Multi\"=hex(7):61,00,00\n"
      "\"D\"=dword:ffffffff\n"
      "\"Empty\"=\"\"\n"
      "@=\"default\"\n"
      "\n"
      "[HKEY_USERS\\.Default]\n"
      "\"Quote\"=\"say \\\"hi\\\" \\\\o/\"\n"
      "\n";
  ASSERT_TRUE(winsim::LoadRegistryText(text));
  EXPECT_EQ(text, winsim::RegistryText());
}

TEST_F(RegeditTest, LoadedValuesReadBackThroughWin32) {
  // Uses forms the saver does not produce: CR LF, a comment line, and hex data carried on to an
  // indented line by a backslash at the end.
  ASSERT_TRUE(
      winsim::LoadRegistryText("REGEDIT4\r\n"
                               "\r\n"
                               "; a comment\r\n"
                               "[HKEY_CURRENT_USER\\Software\\Netscape\\Netscape Navigator\\Bookmark List]\r\n"
                               "\"File Location\"=\"C:\\\\Program Files\\\\Netscape\\\\bookmark.htm\"\r\n"
                               "@=dword:00000102\r\n"
                               "\"Long\"=hex:01,02,\\\r\n"
                               "  03,04\r\n"
                               "\r\n"));
  DWORD type = 0;
  // The quoted text has 38 characters once its doubled backslashes are read as single ones; the
  // loader adds the NUL that makes 39.
  EXPECT_EQ(std::string("C:\\Program Files\\Netscape\\bookmark.htm\0", 39),
            Read(HKEY_CURRENT_USER, "Software\\Netscape\\Netscape Navigator\\Bookmark List", "File Location", &type));
  EXPECT_EQ((DWORD)REG_SZ, type);
  // dword:00000102 is stored low byte first: 02 01 00 00.
  EXPECT_EQ(std::string("\x02\x01\x00\x00", 4),
            Read(HKEY_CURRENT_USER, "Software\\Netscape\\Netscape Navigator\\Bookmark List", "", &type));
  EXPECT_EQ((DWORD)REG_DWORD, type);
  EXPECT_EQ("\x01\x02\x03\x04",
            Read(HKEY_CURRENT_USER, "Software\\Netscape\\Netscape Navigator\\Bookmark List", "Long", &type));
  EXPECT_EQ((DWORD)REG_BINARY, type);
  // Read closes what it opens, so a count above zero would mean the loader kept a handle.
  EXPECT_EQ(0, winsim::OpenKeyHandles());
}

TEST_F(RegeditTest, LoadMergesAndDeletes) {
  Set(HKEY_CURRENT_USER, "Keep", "v", REG_SZ, std::string("1\0", 2));
  Set(HKEY_CURRENT_USER, "Drop\\Deep", "v", REG_SZ, std::string("1\0", 2));
  Set(HKEY_CURRENT_USER, "Values", "gone", REG_SZ, std::string("1\0", 2));
  Set(HKEY_CURRENT_USER, "Values", "stays", REG_SZ, std::string("1\0", 2));
  // A minus before the root's name removes that key with its subkeys, here Drop and Deep; a minus
  // as the data removes one value. What the text does not name, such as Keep and "stays", is left
  // alone.
  ASSERT_TRUE(winsim::LoadRegistryText(
      "REGEDIT4\n\n[-HKEY_CURRENT_USER\\Drop]\n\n[HKEY_CURRENT_USER\\Values]\n\"gone\"=-\n\"new\"=\"n\"\n"));
  DWORD type;
  EXPECT_EQ(std::string("1\0", 2), Read(HKEY_CURRENT_USER, "Keep", "v", &type));
  EXPECT_EQ("<no key>", Read(HKEY_CURRENT_USER, "Drop", "v", &type));
  EXPECT_EQ("<missing>", Read(HKEY_CURRENT_USER, "Values", "gone", &type));
  EXPECT_EQ(std::string("1\0", 2), Read(HKEY_CURRENT_USER, "Values", "stays", &type));
  EXPECT_EQ(std::string("n\0", 2), Read(HKEY_CURRENT_USER, "Values", "new", &type));
}

TEST_F(RegeditTest, BadTextIsRefusedAndChangesNothing) {
  // Most entries open a valid key before the bad line, so a loader that applied lines as it read
  // them would leave HKEY_CURRENT_USER\A behind.
  const char* const bad[] = {
      "",
      "REGEDIT5\n\n[HKEY_CURRENT_USER\\A]\n",
      "REGEDIT4\n\n\"v\"=\"before any key\"\n",
      "REGEDIT4\n\n[HKEY_NOWHERE\\A]\n",
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\A\n",
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n\"v\"=dword:123456789\n",
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n\"v\"=dword:xyz\n",
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n\"v\"=\"unterminated\n",
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n\"v\"=hex:0g\n",
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n\"v\"=hex(zz):00\n",
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n\"v\"=\"x\" trailing\n",
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\nv=\"unquoted name\"\n",
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n\"v\"=unknown:00\n",
  };
  for (const char* text : bad) {
    // The section before the fault must not be applied either.
    EXPECT_FALSE(winsim::LoadRegistryText(text)) << text;
    // A key shows in the text even without values, so comparing with the bare header also catches
    // a key that was made and left empty.
    EXPECT_EQ("REGEDIT4\n\n", winsim::RegistryText()) << text;
  }
}

TEST_F(RegeditTest, SaveAndLoadAFileAcrossMachines) {
  Set(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\IEXPLORE.EXE", "", REG_SZ,
      std::string("C:\\IE\\IEXPLORE.EXE\0", 19));
  Set(HKEY_CURRENT_USER, "RemoteAccess", "EnableRemoteAccess", REG_BINARY, std::string("\0\0\0\0", 4));
  // A path on the host, not one inside the simulated machine: HostBytes and std::remove take it as
  // it is.
  std::string file = winsimtest::MachineRoot() + "-saved.reg";
  ASSERT_TRUE(winsim::SaveRegistry(file));
  std::string before = winsim::RegistryText();
  EXPECT_EQ(before, HostBytes(file));

  // Empties the registry first, so that the match after loading can come only from the file.
  winsim::Reset(winsimtest::MachineRoot());
  EXPECT_EQ("REGEDIT4\n\n", winsim::RegistryText());
  ASSERT_TRUE(winsim::LoadRegistry(file));
  EXPECT_EQ(before, winsim::RegistryText());
  DWORD type;
  EXPECT_EQ(std::string("\0\0\0\0", 4), Read(HKEY_CURRENT_USER, "RemoteAccess", "EnableRemoteAccess", &type));
  std::remove(file.c_str());
  EXPECT_FALSE(winsim::LoadRegistry(file));
}

}  // namespace
