// Restarting a machine from a kept registry: what the fuzzers rely on to bring the
// sample machine back between inputs without building it again.
#include <string>
#include <vector>

#include "tests/winsim/winsim_host.h"

namespace {

using winsimtest::WinsimTest;

// Set writes through the registry API and closes its handle again, so it leaves nothing open for
// OpenKeyHandles to count. Changes flattens ChangedKeys into strings that a single comparison can
// check. The tests build some state, copy it with KeepRegistry, disturb the machine and pass the
// copy to Restart, then compare RegistryText or the change list with what is expected.
class RestartTest : public WinsimTest {
 protected:
  static void Set(HKEY root, const char* path, const char* name, const char* value) {
    HKEY h = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(root, path, &h));
    // The size counts the terminating nul: "1" is stored as 2 bytes.
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(h, name, 0, REG_SZ, (const BYTE*)value, (DWORD)strlen(value) + 1));
    RegCloseKey(h);
  }
  static std::vector<std::string> Changes() {
    std::vector<std::string> out;
    // " values" marks a key whose values changed; a bare path is a key listed without that.
    for (const winsim::KeyChange& c : winsim::ChangedKeys()) out.push_back(c.name + (c.valuesChanged ? " values" : ""));
    return out;
  }
};

TEST_F(RestartTest, TheKeptRegistryComesBackAndLaterChangesGo) {
  Set(HKEY_CURRENT_USER, "Software\\Kept", "v", "1");
  const auto kept = winsim::KeepRegistry();
  const std::string keptText = winsim::RegistryText();
  Set(HKEY_CURRENT_USER, "Software\\Kept", "v", "2");
  Set(HKEY_LOCAL_MACHINE, "Software\\New", "n", "x");
  winsim::Restart(*kept);
  EXPECT_EQ(keptText, winsim::RegistryText());
  // The copy is the machine's own: changing it leaves the kept one as it was.
  Set(HKEY_CURRENT_USER, "Software\\Kept", "v", "3");
  // v is "3" at this point. Were the machine working on the kept object itself, the "3" would be
  // in it and the text would differ.
  winsim::Restart(*kept);
  EXPECT_EQ(keptText, winsim::RegistryText());
}

TEST_F(RestartTest, FilesStayAndEverythingElseStartsAfresh) {
  FILE* f = fopen((root_ + "/c/kept.txt").c_str(), "w");
  ASSERT_NE(nullptr, f);
  fclose(f);
  HKEY open = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Open", &open));
  const auto kept = winsim::KeepRegistry();
  const std::string keptText = winsim::RegistryText();
  winsim::RefuseWrites(HKEY_CURRENT_USER, "Software\\Open");
  PostMessageA(GetDesktopWindow(), WM_USER, 0, 0);
  MessageBoxA(nullptr, "t", "c", MB_OK);
  winsim::FailCall(winsim::CallCount() + 5);

  winsim::Restart(*kept);
  EXPECT_TRUE(HostExists(root_ + "/c/kept.txt"));
  EXPECT_EQ(0, winsim::OpenKeyHandles());
  EXPECT_EQ(0, winsim::CallCount());
  EXPECT_TRUE(winsim::PostedMessages().empty());
  EXPECT_TRUE(winsim::MessageBoxes().empty());
  // Neither the old handle nor the old write switch reaches the restarted registry.
  const BYTE v[] = "v";
  EXPECT_EQ(ERROR_INVALID_HANDLE, RegSetValueExA(open, "x", 0, REG_SZ, v, 2));
  Set(HKEY_CURRENT_USER, "Software\\Open", "x", "v");

  // Restarted with nothing changed in between, the same holds.
  winsim::Restart(*kept);
  // The Restart before this one undoes the value just set; this one finds no change to undo.
  winsim::Restart(*kept);
  HKEY again = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyA(HKEY_CURRENT_USER, "Software\\Open", &again));
  // A handle and a write refusal, with the registry's contents untouched: Restart must drop both
  // even when no key differs from the kept copy.
  winsim::RefuseWrites(HKEY_CURRENT_USER, "Software\\Open");
  winsim::Restart(*kept);
  EXPECT_EQ(0, winsim::OpenKeyHandles());
  EXPECT_EQ(ERROR_INVALID_HANDLE, RegSetValueExA(again, "x", 0, REG_SZ, v, 2));
  Set(HKEY_CURRENT_USER, "Software\\Open", "x", "v");
  winsim::Restart(*kept);
  EXPECT_EQ(keptText, winsim::RegistryText());
}

TEST_F(RestartTest, ChangedKeysNameEachKeyOnceWithWhetherItsValuesChanged) {
  Set(HKEY_CURRENT_USER, "Software\\Old", "v", "1");
  Set(HKEY_CURRENT_USER, "Software\\Gone\\Below", "v", "1");
  Set(HKEY_LOCAL_MACHINE, "Software\\Emptied", "v", "1");
  const auto kept = winsim::KeepRegistry();
  // From here the kept state is the baseline, so the keys made above are not reported as changes.
  winsim::Restart(*kept);
  EXPECT_TRUE(Changes().empty());

  HKEY h = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Made\\Only", &h));
  RegCloseKey(h);
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyA(HKEY_CURRENT_USER, "software\\old", &h));
  const BYTE v[] = "v";
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(h, "w", 0, REG_SZ, v, 2));
  ASSERT_EQ(ERROR_SUCCESS, RegDeleteValueA(h, "v"));
  RegCloseKey(h);
  ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Gone\\Below"));
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyA(HKEY_LOCAL_MACHINE, "Software\\Emptied", &h));
  // With a null subkey the key's own values and subkeys go and the key itself stays, so it is
  // listed for its values.
  ASSERT_EQ(ERROR_SUCCESS, RegDeleteTreeA(h, nullptr));
  RegCloseKey(h);
  // Only opening, reading and failing change nothing.
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyA(HKEY_CURRENT_USER, "Software", &h));
  RegCloseKey(h);
  EXPECT_NE(ERROR_SUCCESS, RegDeleteValueA(HKEY_CURRENT_USER, "missing"));

  // The list is in path order, not order of change: Gone\Below was deleted after Old was edited
  // and still comes first. Old had two value changes but has one entry, in its stored spelling
  // though it was opened in lower case. Creating Made\Only lists both new keys, without values.
  EXPECT_EQ(
      (std::vector<std::string>{"HKEY_CURRENT_USER\\Software\\Gone\\Below values", "HKEY_CURRENT_USER\\Software\\Made",
                                "HKEY_CURRENT_USER\\Software\\Made\\Only", "HKEY_CURRENT_USER\\Software\\Old values",
                                "HKEY_LOCAL_MACHINE\\Software\\Emptied values"}),
      Changes());
  winsim::Restart(*kept);
  EXPECT_TRUE(Changes().empty());
}

}  // namespace
