// Host only: the registry's handle counter, its fault switches, the empty roots of a fresh
// machine, and the subkey order of Windows where Wine's differs.
#include <string>
#include <vector>

#include "tests/winsim/registry_calls.h"
#include "tests/winsim/winsim_host.h"

namespace {

using winsimtest::WinsimTest;

using winsimtest::SubkeyNames;

class RegistryHostTest : public WinsimTest {
 protected:
  HKEY Create(HKEY root, const char* path) { return winsimtest::CreateKey(root, path); }
  bool Exists(HKEY root, const char* path) { return winsimtest::KeyExists(root, path); }
  std::string Bytes(HKEY h, const char* name) {
    char buf[64];
    DWORD size = sizeof buf;
    if (RegQueryValueExA(h, name, nullptr, nullptr, (BYTE*)buf, &size) != ERROR_SUCCESS) return "<missing>";
    return std::string(buf, size);
  }
};

TEST_F(RegistryHostTest, TheSixRootsExistAndStartEmpty) {
  for (HKEY root :
       {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_CURRENT_CONFIG, HKEY_DYN_DATA}) {
    HKEY h = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(root, nullptr, 0, KEY_READ, &h));
    EXPECT_EQ(root, h);
    EXPECT_TRUE(SubkeyNames(root).empty());
    HKEY sub = Create(root, "Probe");
    EXPECT_NE(nullptr, sub);
    RegCloseKey(sub);
  }
  EXPECT_EQ(0, winsim::OpenKeyHandles());
  EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKeyA(HKEY_CURRENT_USER, "")) << "a root cannot go";
}

TEST_F(RegistryHostTest, HandlesAreCountedUntilClosed) {
  EXPECT_EQ(0, winsim::OpenKeyHandles());
  HKEY a = Create(HKEY_CURRENT_USER, "A");
  HKEY b = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyA(HKEY_CURRENT_USER, "A", &b));
  HKEY c = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, "A", 0, KEY_READ, &c));
  EXPECT_EQ(3, winsim::OpenKeyHandles());
  // RegOpenKeyA of no subkey hands back the same handle, RegOpenKeyExA a new one.
  HKEY same = nullptr, second = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyA(a, "", &same));
  EXPECT_EQ(3, winsim::OpenKeyHandles());
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(a, "", 0, KEY_ALL_ACCESS, &second));
  EXPECT_EQ(4, winsim::OpenKeyHandles());
  RegCloseKey(second);
  EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(b));
  EXPECT_EQ(2, winsim::OpenKeyHandles());
  EXPECT_EQ(ERROR_INVALID_HANDLE, RegCloseKey(b));
  EXPECT_EQ(ERROR_INVALID_HANDLE, RegCloseKey((HKEY)0x7777));
  EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(HKEY_CURRENT_USER));
  EXPECT_EQ(2, winsim::OpenKeyHandles());
  HKEY h = (HKEY)0x1234;
  EXPECT_EQ(ERROR_INVALID_HANDLE, RegCreateKeyA((HKEY)0x5555, "X", &h));
  // Handles to a deleted key are still open until closed.
  HKEY below = Create(HKEY_CURRENT_USER, "A\\Below");
  ASSERT_EQ(ERROR_SUCCESS, RegDeleteTreeA(HKEY_CURRENT_USER, "A"));
  EXPECT_EQ(3, winsim::OpenKeyHandles());
  EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(below));
  RegCloseKey(a);
  RegCloseKey(c);
  EXPECT_EQ(0, winsim::OpenKeyHandles());
}

TEST_F(RegistryHostTest, ANullResultPointerIsRefused) {
  EXPECT_EQ(ERROR_INVALID_PARAMETER, RegOpenKeyA(HKEY_CURRENT_USER, "X", nullptr));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, RegOpenKeyExA(HKEY_CURRENT_USER, "X", 0, KEY_READ, nullptr));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, RegCreateKeyA(HKEY_CURRENT_USER, "X", nullptr));
  EXPECT_FALSE(Exists(HKEY_CURRENT_USER, "X"));
}

TEST_F(RegistryHostTest, ResetForgetsOpenHandles) {
  HKEY h = Create(HKEY_CURRENT_USER, "Kept");
  EXPECT_EQ(1, winsim::OpenKeyHandles());
  winsim::Reset(winsimtest::MachineRoot());
  EXPECT_EQ(0, winsim::OpenKeyHandles());
  EXPECT_EQ(ERROR_INVALID_HANDLE, RegCloseKey(h));
  EXPECT_FALSE(Exists(HKEY_CURRENT_USER, "Kept"));
}

TEST_F(RegistryHostTest, SubkeysSortAsUpperCaseAsWindowsDoes) {
  // Windows compares key names in upper case, so "_" (between "Z" and "a") comes after
  // the letters. Wine's registry server compares them in lower case and lists "_under"
  // first; winsim keeps to Windows.
  for (const char* name : {"zeta", "Alpha", "_under", "beta"}) RegCloseKey(Create(HKEY_CURRENT_USER, name));
  EXPECT_EQ((std::vector<std::string>{"Alpha", "beta", "zeta", "_under"}), SubkeyNames(HKEY_CURRENT_USER));
}

TEST_F(RegistryHostTest, ValuesComeInTheOrderTheyWereMade) {
  // A Windows key keeps its values as a list, each new one at its end; Wine's registry
  // server keeps them sorted by name.
  HKEY h = Create(HKEY_CURRENT_USER, "Enum");
  for (const char* name : {"Second", "", "A"})
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(h, name, 0, REG_BINARY, (const BYTE*)"1", 1));
  std::vector<std::string> names;
  for (DWORD i = 0;; ++i) {
    char name[32];
    DWORD n = sizeof name;
    if (RegEnumValueA(h, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.push_back(name);
  }
  EXPECT_EQ((std::vector<std::string>{"Second", "", "A"}), names);
  RegCloseKey(h);
}

TEST_F(RegistryHostTest, DenyFullAccess) {
  HKEY h = Create(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(h, "Favorites", 0, REG_SZ, (const BYTE*)"C:\\Fav", 7));
  RegCloseKey(h);
  winsim::DenyFullAccess(HKEY_CURRENT_USER, "software\\microsoft\\windows\\currentversion\\explorer\\shell folders");

  h = (HKEY)0x1234;
  EXPECT_EQ(ERROR_ACCESS_DENIED,
            RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", 0,
                          KEY_ALL_ACCESS, &h));
  EXPECT_EQ(nullptr, h);
  EXPECT_EQ(0, winsim::OpenKeyHandles());

  // Reading is still allowed, and RegOpenKeyA gets a handle that reads but does not write.
  ASSERT_EQ(ERROR_SUCCESS,
            RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", 0,
                          KEY_READ, &h));
  EXPECT_EQ(std::string("C:\\Fav\0", 7), Bytes(h, "Favorites"));
  RegCloseKey(h);
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyA(HKEY_CURRENT_USER,
                                       "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", &h));
  EXPECT_EQ(std::string("C:\\Fav\0", 7), Bytes(h, "Favorites"));
  EXPECT_EQ(ERROR_ACCESS_DENIED, RegSetValueExA(h, "Favorites", 0, REG_SZ, (const BYTE*)"x", 2));
  RegCloseKey(h);

  // The key above is not affected.
  EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer", 0,
                                         KEY_ALL_ACCESS, &h));
  RegCloseKey(h);
}

TEST_F(RegistryHostTest, RefuseWrites) {
  HKEY h = Create(HKEY_CURRENT_USER, "Software\\Locked");
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(h, "Old", 0, REG_SZ, (const BYTE*)"1", 2));
  winsim::RefuseWrites(HKEY_CURRENT_USER, "Software\\Locked");
  const BYTE data[] = "2";
  EXPECT_EQ(ERROR_ACCESS_DENIED, RegSetValueExA(h, "Old", 0, REG_SZ, data, 2));
  EXPECT_EQ(ERROR_ACCESS_DENIED, RegSetValueExA(h, "New", 0, REG_SZ, data, 2));
  EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteValueA(h, "Old"));
  EXPECT_EQ(std::string("1\0", 2), Bytes(h, "Old"));
  EXPECT_EQ("<missing>", Bytes(h, "New"));
  RegCloseKey(h);
  // Other keys still take values.
  HKEY other = Create(HKEY_CURRENT_USER, "Software\\Open");
  EXPECT_EQ(ERROR_SUCCESS, RegSetValueExA(other, "New", 0, REG_SZ, data, 2));
  RegCloseKey(other);
}

TEST_F(RegistryHostTest, RefuseCreateBelowUsersRoot) {
  // Windows NT's refusal to make keys directly below HKEY_USERS; Wine allows it.
  RegCloseKey(Create(HKEY_USERS, ".Default\\Software"));
  winsim::RefuseCreateBelowUsersRoot(true);
  HKEY h = (HKEY)0x1234;
  EXPECT_EQ(ERROR_ACCESS_DENIED, RegCreateKeyA(HKEY_USERS, "Software\\Netscape\\Netscape Navigator\\Main", &h));
  EXPECT_EQ(nullptr, h);
  EXPECT_EQ(std::vector<std::string>{".Default"}, SubkeyNames(HKEY_USERS));
  // Deeper keys and existing ones are fine.
  h = Create(HKEY_USERS, ".DEFAULT\\RemoteAccess");
  EXPECT_NE(nullptr, h);
  RegCloseKey(h);
  h = Create(HKEY_USERS, ".Default");
  RegCloseKey(h);
  winsim::RefuseCreateBelowUsersRoot(false);
  h = Create(HKEY_USERS, "Software");
  RegCloseKey(h);
  EXPECT_TRUE(Exists(HKEY_USERS, "Software"));
}

}  // namespace
