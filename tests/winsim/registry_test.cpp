// The registry calls as Windows NT answers them: opening never creates, creating makes
// the whole path, names without case, exact bytes, deleted keys. All below a scratch key.
#include <cstring>
#include <string>
#include <vector>

#include "tests/winsim/registry_calls.h"
#include "tests/winsim/winsim_test.h"

namespace {

using winsimtest::ConformanceTest;

using winsimtest::SubkeyNames;

// Exercises the registry calls through a few helpers that work either from a given root or from
// key_, the scratch key the base fixture provides. A case makes keys, gets at them again by
// another path, spelling or handle, and compares error codes, names and exact bytes. Several cases
// compare the full list of subkeys of key_, so it has to be empty when a case starts. Handles from
// Create belong to the case, which closes them itself. Answers on which Windows and Wine differ
// are left to the host suite.
class RegistryTest : public ConformanceTest {
 protected:
  // The caller closes the handle. A failure is recorded but does not stop the case; the result is
  // then whatever the call left in the handle, which is why some callers check it for null.
  HKEY Create(HKEY root, const char* path) { return winsimtest::CreateKey(root, path); }
  HKEY Create(const char* path) { return Create(key_, path); }
  // Opens and closes without creating, so it can be asked in the middle of a case. False means the
  // open failed for whatever reason, not only that the key is missing.
  bool Exists(HKEY root, const char* path) { return winsimtest::KeyExists(root, path); }
  bool Exists(const char* path) { return Exists(key_, path); }
  // A REG_SZ passed here should carry its own NUL in the count. std::string keeps a NUL right
  // after its data, and the call takes that one in when the count leaves it out, so "abc" would
  // come back as four bytes.
  void SetBytes(HKEY h, const char* name, DWORD type, const std::string& bytes) {
    ASSERT_EQ(ERROR_SUCCESS,
              RegSetValueExA(h, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()), (DWORD)bytes.size()));
  }
  // Asks twice: a null buffer yields the size, then the data is fetched into a string of that
  // size. "<missing>" covers every failure of the first query, so a case that cares about the
  // error code makes the call itself.
  std::string Bytes(HKEY h, const char* name, DWORD* type = nullptr) {
    DWORD size = 0;
    if (RegQueryValueExA(h, name, nullptr, type, nullptr, &size) != ERROR_SUCCESS) return "<missing>";
    std::string data(size, '\0');
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(h, name, nullptr, type, reinterpret_cast<BYTE*>(&data[0]), &size));
    data.resize(size);
    return data;
  }
};

TEST_F(RegistryTest, APredefinedKeyWithoutASubkeyComesBackAsItIs) {
  // HKEY_DYN_DATA is left out here; the host suite covers it.
  for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_CURRENT_CONFIG}) {
    HKEY h = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(root, nullptr, 0, KEY_READ, &h));
    EXPECT_EQ(root, h);
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(root, "", 0, KEY_READ, &h));
    EXPECT_EQ(root, h);
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyA(root, "", &h));
    EXPECT_EQ(root, h);
  }
  EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(HKEY_CURRENT_USER)) << "a predefined key may be closed";
  EXPECT_TRUE(Exists(HKEY_CURRENT_USER, ScratchKey())) << "and stays usable";
}

TEST_F(RegistryTest, PerformanceDataOpensNothing) {
  // A value no call would give back, so that finding null afterwards proves the failed open wrote
  // to it.
  HKEY h = (HKEY)1;
  EXPECT_NE(ERROR_SUCCESS, RegOpenKeyA(HKEY_PERFORMANCE_DATA, "Anything", &h));
  EXPECT_EQ(nullptr, h);
  EXPECT_NE(ERROR_SUCCESS, RegCreateKeyA(HKEY_PERFORMANCE_DATA, "Anything", &h));
  EXPECT_EQ(nullptr, h);
}

TEST_F(RegistryTest, OpeningAMissingKeyCreatesNothingAndNullsTheHandle) {
  // Makes the parent exist, so the opens below fail at "Missing" and not at the first name on the
  // path.
  RegCloseKey(Create("Software"));
  HKEY h = (HKEY)0x1234;
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyA(key_, "Software\\Missing\\Deeper", &h));
  EXPECT_EQ(nullptr, h);
  h = (HKEY)0x1234;
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExA(key_, "Software\\Missing", 0, KEY_ALL_ACCESS, &h));
  EXPECT_EQ(nullptr, h);
  EXPECT_FALSE(Exists("Software\\Missing"));
  // Also shows that the failed open of the deeper path left no half-made key beside Software.
  EXPECT_EQ(std::vector<std::string>{"Software"}, SubkeyNames(key_));
}

TEST_F(RegistryTest, CreateMakesEveryMissingKeyOnThePath) {
  HKEY h = Create("System\\CurrentControlSet\\Services\\Winsock\\Autodial");
  ASSERT_NE(nullptr, h);
  RegCloseKey(h);
  EXPECT_TRUE(Exists("System"));
  EXPECT_TRUE(Exists("System\\CurrentControlSet"));
  EXPECT_TRUE(Exists("System\\CurrentControlSet\\Services\\Winsock"));
  EXPECT_TRUE(Exists("System\\CurrentControlSet\\Services\\Winsock\\Autodial"));
  // Creating an existing key opens it.
  HKEY again = Create("System\\CurrentControlSet");
  // Finding the child shows that the handle leads to the key made before; a new key would have no
  // subkeys.
  EXPECT_EQ(std::vector<std::string>{"Services"}, SubkeyNames(again));
  RegCloseKey(again);
}

TEST_F(RegistryTest, KeyNamesIgnoreCaseAndKeepTheirFirstSpelling) {
  RegCloseKey(Create("Software\\Netscape\\Netscape Navigator"));
  EXPECT_TRUE(Exists("SOFTWARE\\netscape\\NETSCAPE NAVIGATOR"));
  // Only Main is new. The three names before it match existing keys and must neither be added
  // again nor take on the new spelling.
  RegCloseKey(Create("software\\NETSCAPE\\netscape navigator\\Main"));
  HKEY h = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyA(key_, "software", &h));
  EXPECT_EQ(std::vector<std::string>{"Netscape"}, SubkeyNames(h));
  RegCloseKey(h);
  EXPECT_EQ(std::vector<std::string>{"Software"}, SubkeyNames(key_));
}

TEST_F(RegistryTest, NamesInCodePage1252IgnoreCaseToo) {
  // "Café" and "CAFÉ" are one key, and the name comes back in the bytes it was made with.
  RegCloseKey(Create("Caf\xE9"));
  // E9 and C9 are the small and the capital letter in code page 1252, so folding ASCII letters
  // alone would not find the key.
  EXPECT_TRUE(Exists("CAF\xC9"));
  EXPECT_FALSE(Exists("Caf\xC3\xA9")) << "UTF-8 bytes are another name in code page 1252";
  RegCloseKey(Create("Caf\xC3\xA9"));
  // Sorted here because only the presence of both names matters, not the order of enumeration. The
  // comparison goes by unsigned bytes, so C3 comes before E9.
  EXPECT_EQ((std::vector<std::string>{"Caf\xC3\xA9", "Caf\xE9"}), [&] {
    std::vector<std::string> names = SubkeyNames(key_);
    std::sort(names.begin(), names.end());
    return names;
  }());
  HKEY h = Create("Caf\xE9");
  // Value names fold the same way (EE and CE are one letter), while the data must come back byte
  // for byte.
  SetBytes(h, "Ma\xEEtre", REG_SZ, std::string("\xE9t\xE9\0", 4));
  EXPECT_EQ(std::string("\xE9t\xE9\0", 4), Bytes(h, "MA\xCETRE"));
  RegCloseKey(h);
  // The folding above holds for this code page only; under another one the same bytes would be
  // other letters.
  EXPECT_EQ(1252u, GetACP());
}

TEST_F(RegistryTest, PathsWithBackslashesAtTheEnds) {
  HKEY h = (HKEY)0x1234;
  EXPECT_EQ(ERROR_BAD_PATHNAME, RegCreateKeyA(key_, "\\Software", &h));
  EXPECT_EQ(nullptr, h);
  EXPECT_EQ(ERROR_BAD_PATHNAME, RegOpenKeyA(key_, "\\Software", &h));
  // The refused create must not have made Software before failing.
  EXPECT_TRUE(SubkeyNames(key_).empty());
  // A trailing backslash is accepted.
  h = Create("Software\\X\\\\");
  RegCloseKey(h);
  // One trailing backslash finds the key that was made with two: they add no empty name to the
  // path.
  EXPECT_TRUE(Exists("Software\\X\\"));
}

TEST_F(RegistryTest, AnEmptySubkeyGivesTheKeyItself) {
  HKEY key = Create("Empty");
  // RegOpenKeyA hands back the very handle; RegOpenKeyExA opens a second one.
  HKEY same = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyA(key, "", &same));
  EXPECT_EQ(key, same);
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyA(key, nullptr, &same));
  EXPECT_EQ(key, same);
  HKEY second = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(key, "", 0, KEY_ALL_ACCESS, &second));
  EXPECT_NE(key, second);
  SetBytes(second, "v", REG_SZ, std::string("x\0", 2));
  // Written through one handle and read through the other: two handles, but a single key behind
  // them.
  EXPECT_EQ(std::string("x\0", 2), Bytes(key, "v"));
  // Only two handles are closed. "same" is the value of key itself, so closing it too would be a
  // second close of key.
  RegCloseKey(second);
  RegCloseKey(key);
}

TEST_F(RegistryTest, EachOpenIsItsOwnHandleUntilClosed) {
  HKEY a = Create("A");
  HKEY b = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyA(key_, "A", &b));
  HKEY c = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(key_, "A", 0, KEY_READ, &c));
  EXPECT_NE(a, b);
  EXPECT_NE(b, c);
  EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(b));
  // No key is opened after the first close of b, so its value cannot have been given out again and
  // must be invalid here and in the query below.
  EXPECT_EQ(ERROR_INVALID_HANDLE, RegCloseKey(b)) << "closing twice";
  EXPECT_EQ(ERROR_INVALID_HANDLE, RegCloseKey(nullptr));
  DWORD size = 0;
  EXPECT_EQ(ERROR_INVALID_HANDLE, RegQueryValueExA(b, "", nullptr, nullptr, nullptr, &size));
  // Closing b must not have touched the other two handles to the same key.
  EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(a));
  EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(c));
}

TEST_F(RegistryTest, ANullHandleIsInvalid) {
  // (A null result pointer crashes Wine; winsim refuses it, in the host suite.)
  HKEY h = (HKEY)0x1234;
  // Unlike the open of a missing key, which sets the result to null, a bad root handle leaves the
  // result untouched.
  EXPECT_EQ(ERROR_INVALID_HANDLE, RegOpenKeyA(nullptr, "X", &h));
  EXPECT_EQ((HKEY)0x1234, h) << "left as it was";
}

// ---- Values -----------------------------------------------------------------------------

TEST_F(RegistryTest, SetStoresExactlyTheBytesAndTypeGiven) {
  HKEY h = Create("Values");
  struct Case {
    const char* name;
    DWORD type;
    // Built with explicit lengths, since most entries contain NULs. "Empty" has no bytes at all,
    // while "LoneNul" has one.
    std::string bytes;
  } cases[] = {
      {"Text", REG_SZ, std::string("Kestrune\0", 9)},
      {"LoneNul", REG_SZ, std::string("\0", 1)},
      {"Number", REG_BINARY, std::string("\x01\x00\x00\x00", 4)},
      {"Minus", REG_BINARY, std::string("\xff\xff\xff\xff", 4)},
      {"Inner", REG_BINARY, std::string("a\0b\0\0", 5)},
      {"Dword", REG_DWORD, std::string("\x0a\x00\x00\x00", 4)},
      {"Empty", REG_BINARY, std::string()},
      {"Multi", REG_MULTI_SZ, std::string("a\0bc\0\0", 6)},
      {"HighText", REG_SZ, std::string("\x80\x81\x9f\xe9\xff\0", 6)},
  };
  // Stores the whole set before reading any of it, so a value that disturbed another would show.
  for (const Case& c : cases) SetBytes(h, c.name, c.type, c.bytes);
  for (const Case& c : cases) {
    DWORD type = 0;
    EXPECT_EQ(c.bytes, Bytes(h, c.name, &type)) << c.name;
    EXPECT_EQ(c.type, type) << c.name;
  }
  // Replacing changes bytes and type together.
  SetBytes(h, "Text", REG_BINARY, std::string("\x02\x00\x00\x00", 4));
  DWORD type = 0;
  // Four bytes must come back, not nine: nothing of the longer "Kestrune" may remain behind the
  // new data.
  EXPECT_EQ(std::string("\x02\x00\x00\x00", 4), Bytes(h, "Text", &type));
  EXPECT_EQ((DWORD)REG_BINARY, type);
  RegCloseKey(h);
}

TEST_F(RegistryTest, AStringSizedWithoutItsNulGetsItAsWindowsNtDoes) {
  HKEY h = Create("Values");
  const char text[] = "abc";
  // The count covers a, b and c; the fourth byte in memory is the literal's NUL, and it is stored
  // too. For a string, then, the call looks one byte past the count.
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(h, "Short", 0, REG_SZ, (const BYTE*)text, 3));
  EXPECT_EQ(std::string("abc\0", 4), Bytes(h, "Short"));
  // Without a NUL right after the data, the bytes stay as given.
  const char longer[] = "abcdef";
  // Here the byte after the count is d, so nothing is added and three bytes are stored.
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(h, "Cut", 0, REG_SZ, (const BYTE*)longer, 3));
  EXPECT_EQ("abc", Bytes(h, "Cut"));
  // Read into room to spare, such a string gets a NUL after it, not counted.
  char buf[8];
  // Filled with z so that a NUL at buf[3] can only come from the query.
  memset(buf, 'z', sizeof buf);
  DWORD size = sizeof buf;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(h, "Cut", nullptr, nullptr, (BYTE*)buf, &size));
  EXPECT_EQ(3u, size);
  EXPECT_STREQ("abc", buf);
  RegCloseKey(h);
}

TEST_F(RegistryTest, QueryAnswersAsWindowsDoes) {
  HKEY h = Create("Query");
  // Fifteen characters and the NUL: 16 bytes, the size the queries below turn on.
  SetBytes(h, "File Location", REG_SZ, std::string("C:\\bookmark.htm\0", 16));
  SetBytes(h, "", REG_SZ, std::string("C:\\IEXPLORE.EXE\0", 16));

  // A null buffer gives the size.
  DWORD type = 0, size = 0;
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(h, "File Location", nullptr, &type, nullptr, &size));
  EXPECT_EQ(16u, size);
  EXPECT_EQ((DWORD)REG_SZ, type);

  // Too small: ERROR_MORE_DATA, the size needed, and the buffer as it was.
  char buf[32];
  memset(buf, '#', sizeof buf);
  // One byte less than needed. The type is cleared as well, to show that it is reported even when
  // the data does not fit.
  size = 15;
  type = 0;
  EXPECT_EQ(ERROR_MORE_DATA, RegQueryValueExA(h, "File Location", nullptr, &type, (BYTE*)buf, &size));
  EXPECT_EQ(16u, size);
  EXPECT_EQ((DWORD)REG_SZ, type);
  EXPECT_EQ(std::string(32, '#'), std::string(buf, 32));

  // Exactly big enough.
  size = 16;
  // Sixteen bytes of room suffice; no spare byte is asked for when the data has its own NUL. The
  // type pointer may be null.
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(h, "file location", nullptr, nullptr, (BYTE*)buf, &size));
  EXPECT_STREQ("C:\\bookmark.htm", buf);

  // The default value: the empty name, and a null name.
  EXPECT_EQ(std::string("C:\\IEXPLORE.EXE\0", 16), Bytes(h, ""));
  EXPECT_EQ(std::string("C:\\IEXPLORE.EXE\0", 16), Bytes(h, nullptr));

  // Missing values, and a data pointer without a size.
  size = sizeof buf;
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExA(h, "Favorites", nullptr, nullptr, (BYTE*)buf, &size));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, RegQueryValueExA(h, "File Location", nullptr, nullptr, (BYTE*)buf, nullptr));
  RegCloseKey(h);

  // A new key has no default value: asking for it gives "not found", not an empty string.
  HKEY empty = Create("NoDefault");
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExA(empty, "", nullptr, nullptr, nullptr, &size));
  RegCloseKey(empty);
}

TEST_F(RegistryTest, ValueNamesIgnoreCaseAndKeepTheirFirstSpelling) {
  HKEY h = Create("Names");
  SetBytes(h, "Start Page", REG_SZ, std::string("a\0", 2));
  // Replaces the data of the same value; the name it was first given stays, as the enumeration
  // below shows.
  SetBytes(h, "START PAGE", REG_SZ, std::string("b\0", 2));
  EXPECT_EQ(std::string("b\0", 2), Bytes(h, "start page"));
  char name[64];
  DWORD n = sizeof name;
  ASSERT_EQ(ERROR_SUCCESS, RegEnumValueA(h, 0, name, &n, nullptr, nullptr, nullptr, nullptr));
  EXPECT_STREQ("Start Page", name);
  // The call before left the name's length, 10, in n; without a reset the next call would be told
  // of too little room.
  n = sizeof name;
  EXPECT_EQ(ERROR_NO_MORE_ITEMS, RegEnumValueA(h, 1, name, &n, nullptr, nullptr, nullptr, nullptr));
  RegCloseKey(h);
}

TEST_F(RegistryTest, DeleteValue) {
  HKEY h = Create("Del");
  SetBytes(h, "EnableAutodial", REG_BINARY, std::string("\x01\0\0\0", 4));
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteValueA(h, "ENABLEAUTODIAL"));
  EXPECT_EQ("<missing>", Bytes(h, "EnableAutodial"));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteValueA(h, "EnableAutodial"));
  RegCloseKey(h);
}

// ---- Deleting keys ------------------------------------------------------------------------

TEST_F(RegistryTest, DeleteKeyOnlyWithoutSubkeys) {
  RegCloseKey(Create("Parent\\Child"));
  EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKeyA(key_, "Parent"));
  EXPECT_TRUE(Exists("Parent\\Child"));
  // Removes only the last key on the path. Parent stays, and can go now that it has no subkey.
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyA(key_, "parent\\CHILD"));
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyA(key_, "Parent"));
  EXPECT_FALSE(Exists("Parent"));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteKeyA(key_, "Parent"));
  // A null subkey is refused, whereas the empty string below means the key of the handle itself.
  EXPECT_EQ(ERROR_INVALID_PARAMETER, RegDeleteKeyA(key_, nullptr));
  // A key may be deleted through its own handle.
  HKEY self = Create("Self");
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyA(self, ""));
  // Deleting the key does not close the handle, so it still has to be closed.
  RegCloseKey(self);
  EXPECT_FALSE(Exists("Self"));
}

TEST_F(RegistryTest, DeleteTree) {
  HKEY h = Create("Tree\\A\\B");
  SetBytes(h, "v", REG_BINARY, "1");
  RegCloseKey(h);
  RegCloseKey(Create("Tree\\C"));
  HKEY tree = Create("Tree");
  SetBytes(tree, "top", REG_BINARY, "1");
  // With no subkey the key's content goes, the key stays.
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteTreeA(tree, nullptr));
  // The handle still works, because the key behind it was emptied and not deleted.
  EXPECT_TRUE(SubkeyNames(tree).empty());
  EXPECT_EQ("<missing>", Bytes(tree, "top"));
  EXPECT_TRUE(Exists("Tree"));
  RegCloseKey(tree);
  RegCloseKey(Create("Tree\\D\\E"));
  // With a subkey named, that key goes along with everything below it, where RegDeleteKeyA would
  // refuse because D is there.
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteTreeA(key_, "Tree"));
  EXPECT_FALSE(Exists("Tree"));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteTreeA(key_, "Tree"));
}

TEST_F(RegistryTest, AHandleToADeletedKeyFailsWithKeyDeleted) {
  // One handle to the deleted key and one to a key beneath it; both must go dead with the single
  // delete.
  HKEY stale = Create("Gone\\Below");
  HKEY parent = Create("Gone");
  ASSERT_EQ(ERROR_SUCCESS, RegDeleteTreeA(key_, "Gone"));
  DWORD size = 0;
  const BYTE one[] = {1, 0, 0, 0};
  EXPECT_EQ(ERROR_KEY_DELETED, RegQueryValueExA(stale, "", nullptr, nullptr, nullptr, &size));
  EXPECT_EQ(ERROR_KEY_DELETED, RegSetValueExA(stale, "v", 0, REG_BINARY, one, 4));
  HKEY h = (HKEY)0x1234;
  EXPECT_EQ(ERROR_KEY_DELETED, RegCreateKeyA(parent, "New", &h));
  EXPECT_EQ(ERROR_KEY_DELETED, RegOpenKeyExA(parent, "Below", 0, KEY_READ, &h));
  char name[32];
  DWORD n = sizeof name;
  EXPECT_EQ(ERROR_KEY_DELETED, RegEnumKeyExA(parent, 0, name, &n, nullptr, nullptr, nullptr, nullptr));
  // A key made again under the same name is a new key; the old handles stay dead.
  HKEY fresh = Create("Gone\\Below");
  // A handle belongs to the key it was opened on, not to the path, so the new key of the same name
  // does not revive it.
  EXPECT_EQ(ERROR_KEY_DELETED, RegSetValueExA(stale, "v", 0, REG_BINARY, one, 4));
  EXPECT_EQ(ERROR_SUCCESS, RegSetValueExA(fresh, "v", 0, REG_BINARY, one, 4));
  // A dead handle still closes with success, and still needs closing.
  EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(stale));
  EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(parent));
  RegCloseKey(fresh);
}

// ---- Enumeration --------------------------------------------------------------------------

TEST_F(RegistryTest, SubkeysComeSortedWithoutCase) {
  for (const char* name : {"zeta", "Alpha", "beta", "Mail", "mail2"}) {
    std::string path = std::string("Enum\\") + name;
    RegCloseKey(Create(path.c_str()));
  }
  HKEY h = Create("Enum");
  // Where upper and lower case sort a name differently ("_" lies between them) Wine and
  // Windows disagree: see the host suite.
  EXPECT_EQ((std::vector<std::string>{"Alpha", "beta", "Mail", "mail2", "zeta"}), SubkeyNames(h));
  char name[4];
  DWORD n = sizeof name;
  EXPECT_EQ(ERROR_MORE_DATA, RegEnumKeyExA(h, 0, name, &n, nullptr, nullptr, nullptr, nullptr))
      << "\"Alpha\" and its NUL need 6";
  // On entry n counts the room for the NUL, on return it does not: 6 goes in and 5 comes out.
  n = 6;
  char fits[6];
  EXPECT_EQ(ERROR_SUCCESS, RegEnumKeyExA(h, 0, fits, &n, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(5u, n);
  EXPECT_STREQ("Alpha", fits);
  RegCloseKey(h);
}

TEST_F(RegistryTest, EnumeratingValues) {
  HKEY h = Create("Enum");
  SetBytes(h, "Second", REG_BINARY, "22");
  SetBytes(h, "", REG_SZ, std::string("d\0", 2));
  SetBytes(h, "A", REG_BINARY, "1");
  // Windows lists values in the order they were made, Wine sorted by name: see the host
  // suite. Here, each comes once.
  std::vector<std::string> names;
  // The index of "Second" depends on the system's order, so the loop notes it for the size checks
  // further down.
  DWORD second = 0;
  for (DWORD i = 0;; ++i) {
    char name[32];
    // n and size take in the room and give back the length, so both start anew for each value;
    // otherwise a short name would leave too little room for the next.
    DWORD n = sizeof name, type = 0;
    BYTE data[8];
    DWORD size = sizeof data;
    if (RegEnumValueA(h, i, name, &n, nullptr, &type, data, &size) != ERROR_SUCCESS) break;
    EXPECT_EQ(strlen(name), (size_t)n);
    if (std::string(name) == "Second") second = i;
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::string>{"", "A", "Second"}), names);
  char name[32];
  DWORD n = sizeof name;
  BYTE small[1];
  DWORD size = sizeof small;
  // The data "22" needs two bytes and has room for one. The name fits, so the error comes from the
  // data alone.
  EXPECT_EQ(ERROR_MORE_DATA, RegEnumValueA(h, second, name, &n, nullptr, nullptr, small, &size));
  EXPECT_EQ(2u, size);
  // "Second" and its NUL need 7; this time the name is what does not fit.
  n = 3;
  EXPECT_EQ(ERROR_MORE_DATA, RegEnumValueA(h, second, name, &n, nullptr, nullptr, nullptr, nullptr));
  n = sizeof name;
  // Three values take the indexes 0 to 2, so 3 is the first one past the end.
  EXPECT_EQ(ERROR_NO_MORE_ITEMS, RegEnumValueA(h, 3, name, &n, nullptr, nullptr, nullptr, nullptr));
  RegCloseKey(h);
}

// ---- Access -------------------------------------------------------------------------------

TEST_F(RegistryTest, AReadHandleCannotWrite) {
  RegCloseKey(Create("ReadOnly"));
  HKEY h = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(key_, "ReadOnly", 0, KEY_READ, &h));
  const BYTE one[] = {1, 0, 0, 0};
  EXPECT_EQ(ERROR_ACCESS_DENIED, RegSetValueExA(h, "v", 0, REG_BINARY, one, 4));
  RegCloseKey(h);
  // The same key opened for setting values only: now the write succeeds and the query is denied.
  // What is allowed goes with the handle and the rights it was opened with, and writing does not
  // include reading.
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(key_, "ReadOnly", 0, KEY_SET_VALUE, &h));
  EXPECT_EQ(ERROR_SUCCESS, RegSetValueExA(h, "v", 0, REG_BINARY, one, 4));
  DWORD size = 0;
  EXPECT_EQ(ERROR_ACCESS_DENIED, RegQueryValueExA(h, "v", nullptr, nullptr, nullptr, &size));
  RegCloseKey(h);
}

}  // namespace
