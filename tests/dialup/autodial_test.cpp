// Autodial on and off: the Internet profile, the Winsock hook and the switch.
#include "dialup/autodial.h"
#include "config/provider_values.h"
#include "tests/support/registry_checks.h"

namespace {

using namespace settingstest;

const char kUserProfileKey[] = "RemoteAccess";
const char kDefaultProfileKey[] = ".Default\\RemoteAccess";

// Each test gets a fresh fixture and so its own machine_. The two remote-access keys are not part
// of that setup: a test that needs them calls GiveRemoteAccess first, and the others check what
// happens without them.
class Autodial : public ::testing::Test {
 protected:
  // A machine with dial-up networking installed: both remote-access keys exist.
  void GiveRemoteAccess() {
    // A failed ASSERT in this helper returns from the helper only; the calling test still runs on.
    ASSERT_TRUE(Machine::CreateKey(HKEY_CURRENT_USER, kUserProfileKey));
    ASSERT_TRUE(Machine::CreateKey(HKEY_USERS, kDefaultProfileKey));
  }
  // Used after enabling and after disabling alike, because switching off leaves the hook's two
  // values registered.
  void ExpectHookRegistered() {
    EXPECT_TRUE(HasString(HKEY_LOCAL_MACHINE, kAutodialKey, "AutodialDllName32", "url.dll"));
    EXPECT_TRUE(HasString(HKEY_LOCAL_MACHINE, kAutodialKey, "AutodialFcnName32", "AutodialHookCallback"));
  }
  Machine machine_;
};

TEST_F(Autodial, EnableNamesTheProviderEntryAndSwitchesOn) {
  GiveRemoteAccess();
  // An earlier switch of another type is replaced by the 4-byte binary one.
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyA(HKEY_CURRENT_USER, kInternetSettings, &key));
  DWORD zero = 0;
  // The old value is also four bytes long, so the later check has to compare the type as well as
  // the data to show that REG_DWORD gave way to REG_BINARY.
  RegSetValueExA(key, "EnableAutodial", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero), 4);
  RegCloseKey(key);

  EnableDialUpAutodial();
  EXPECT_TRUE(HasString(HKEY_CURRENT_USER, kUserProfileKey, "InternetProfile", ProviderDialUpEntry));
  EXPECT_TRUE(HasString(HKEY_USERS, kDefaultProfileKey, "InternetProfile", ProviderDialUpEntry));
  ExpectHookRegistered();
  EXPECT_TRUE(HasValue(HKEY_CURRENT_USER, kInternetSettings, "EnableAutodial", REG_BINARY, Le32(1)));
  EXPECT_TRUE(NoKeyLeftOpen());
}

TEST_F(Autodial, EnableWithoutRemoteAccessKeysStillSwitchesOn) {
  EnableDialUpAutodial();
  // Enabling must not create the remote-access keys: where they are missing, the profile is
  // skipped, yet the hook and the switch are still written.
  EXPECT_FALSE(Machine::KeyExists(HKEY_CURRENT_USER, kUserProfileKey));
  EXPECT_FALSE(Machine::KeyExists(HKEY_USERS, kDefaultProfileKey));
  ExpectHookRegistered();
  EXPECT_TRUE(HasValue(HKEY_CURRENT_USER, kInternetSettings, "EnableAutodial", REG_BINARY, Le32(1)));
  EXPECT_TRUE(NoKeyLeftOpen());
}

TEST_F(Autodial, EnableThenDisableClearsTheProfileAndKeepsTheHook) {
  GiveRemoteAccess();
  EnableDialUpAutodial();
  DisableDialUpAutodial();
  // Emptied, not deleted: a lone NUL.
  EXPECT_TRUE(HasValue(HKEY_CURRENT_USER, kUserProfileKey, "InternetProfile", REG_SZ, std::string(1, '\0')));
  // The length is spelled out because a std::string built from "" would hold zero bytes, while the
  // stored empty text is one byte, its terminator.
  EXPECT_TRUE(HasValue(HKEY_USERS, kDefaultProfileKey, "InternetProfile", REG_SZ, std::string(1, '\0')));
  ExpectHookRegistered();
  // Off is a stored 0 of the same binary type, not a missing value.
  EXPECT_TRUE(HasValue(HKEY_CURRENT_USER, kInternetSettings, "EnableAutodial", REG_BINARY, Le32(0)));
  EXPECT_TRUE(NoKeyLeftOpen());

  // And on again after that.
  EnableDialUpAutodial();
  EXPECT_TRUE(HasString(HKEY_USERS, kDefaultProfileKey, "InternetProfile", ProviderDialUpEntry));
  EXPECT_TRUE(HasValue(HKEY_CURRENT_USER, kInternetSettings, "EnableAutodial", REG_BINARY, Le32(1)));
  EXPECT_TRUE(NoKeyLeftOpen());
}

TEST_F(Autodial, DisableOnAMachineThatNeverHadAutodial) {
  // Without this precondition, finding the key after the call would not prove that disabling
  // created it.
  ASSERT_FALSE(Machine::KeyExists(HKEY_LOCAL_MACHINE, kAutodialKey));
  // The Wine prefix's own Internet Settings key holds Wine's settings and stays; the
  // simulated machine shows the key made from nothing.
  if (krnhtest::OnHost()) {
    ASSERT_TRUE(Machine::DeleteTree(HKEY_CURRENT_USER, kInternetSettings));
  }

  DisableDialUpAutodial();
  EXPECT_TRUE(Machine::KeyExists(HKEY_LOCAL_MACHINE, kAutodialKey));
  ExpectHookRegistered();
  EXPECT_TRUE(HasValue(HKEY_CURRENT_USER, kInternetSettings, "EnableAutodial", REG_BINARY, Le32(0)));
  // Disabling has no profile to empty here and must not make the keys just to hold an empty one.
  EXPECT_FALSE(Machine::KeyExists(HKEY_CURRENT_USER, kUserProfileKey));
  EXPECT_FALSE(Machine::KeyExists(HKEY_USERS, kDefaultProfileKey));
  EXPECT_TRUE(NoKeyLeftOpen());
}

TEST_F(Autodial, LeavesOtherValuesOfItsKeysAlone) {
  GiveRemoteAccess();
  // The extra values go in before the first call, so a switch that deleted and rebuilt either key
  // would lose them.
  ASSERT_TRUE(Machine::SetString(HKEY_CURRENT_USER, kUserProfileKey, "Other", "kept"));
  ASSERT_TRUE(Machine::SetString(HKEY_LOCAL_MACHINE, kAutodialKey, "Other", "kept"));
  EnableDialUpAutodial();
  DisableDialUpAutodial();
  EXPECT_TRUE(HasString(HKEY_CURRENT_USER, kUserProfileKey, "Other", "kept"));
  EXPECT_TRUE(HasString(HKEY_LOCAL_MACHINE, kAutodialKey, "Other", "kept"));
  EXPECT_TRUE(NoKeyLeftOpen());
}

}  // namespace
