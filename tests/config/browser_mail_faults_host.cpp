// Host only: refused writes, access-denied keys and failing calls are faults that only
// the simulated machine can make on demand.
#include <string>

#include "config/browser_mail.h"
#include "config/config_settings.h"
#include "config/provider_values.h"
#include "dialup/autodial.h"
#include "registry/registry.h"
#include "tests/support/registry_checks.h"
#include "winsim/winsim.h"

namespace {

using namespace settingstest;

// This second key lies below the same root and is never given a fault, so a write to it shows
// whether earlier failed writes left anything behind.
const char kOtherKey[] = "Software\\KrnhTest\\Other";

// The POP3 server is the provider's own host, so the mail steps make the provider's server key and
// have a place for the account. No password is set here: the tests hand it to
// WriteMailNewsSettings as a separate argument.
ConfigSettings Account() {
  ConfigSettings s;
  s.loginName = "jdoe";
  s.homePage = "http://www.kestrune.net/";
  s.mailDomain = "mail.example.org";
  s.smtpServer = "smtp.kestrune.net";
  s.pop3Server = ProviderPop3Host;
  s.nntpServer = "news.kestrune.net";
  return s;
}

// ---- The writer --------------------------------------------------------------------

enum Fault { kRefuseWrites, kDenyFullAccess };

// The tests seed a key before breaking it, so the old data is in place to be compared once the
// writes have failed.
void Break(Fault fault, HKEY root, const char* path) {
  if (fault == kRefuseWrites) winsim::RefuseWrites(root, path);
  else winsim::DenyFullAccess(root, path);
}

class WriterFaults : public ::testing::TestWithParam<Fault> {
 protected:
  // Order matters: the value "before" must be stored while the key still accepts writes. A failed
  // ASSERT here also keeps the test body from running, so the later checks never work on a
  // half-made machine.
  void SetUp() override {
    ASSERT_TRUE(Machine::SetString(HKEY_CURRENT_USER, kKey, "Value", "before"));
    ASSERT_TRUE(Machine::CreateKey(HKEY_CURRENT_USER, kOtherKey));
    Break(GetParam(), HKEY_CURRENT_USER, kKey);
  }
  Machine machine_;
};

// Three kinds of write meet the same fault: a string over an existing value, a change of that
// value's type, and a value under a new name. Handles are checked after each one, so a leak is
// pinned to the write that caused it.
TEST_P(WriterFaults, ChangeNothingLeaveNothingOpenAndStopNothing) {
  SetRegistryValue("HKEY_CURRENT_USER", kKey, "REG_SZ", "Value", "after");
  EXPECT_TRUE(NoKeyLeftOpen());
  SetRegistryValue("HKEY_CURRENT_USER", kKey, "REG_BINARY", "Value", "1");
  EXPECT_TRUE(NoKeyLeftOpen());
  SetRegistryValue("HKEY_CURRENT_USER", kKey, "REG_SZ", "New", "after");
  EXPECT_TRUE(NoKeyLeftOpen());
  EXPECT_TRUE(HasString(HKEY_CURRENT_USER, kKey, "Value", "before"));
  EXPECT_TRUE(HasNoValue(HKEY_CURRENT_USER, kKey, "New"));
  // The exact list of names also catches a stray value that the two checks above don't ask about.
  EXPECT_EQ(ValueNames(HKEY_CURRENT_USER, kKey), std::vector<std::string>{"Value"});
  // A failed write holds nothing over to the next one.
  SetRegistryValue("HKEY_CURRENT_USER", kOtherKey, "REG_BINARY", "Number", "1");
  // The text "1" given with REG_BINARY is expected as the number Le32(1), not as the character
  // '1'.
  EXPECT_TRUE(HasValue(HKEY_CURRENT_USER, kOtherKey, "Number", REG_BINARY, Le32(1)));
  EXPECT_TRUE(NoKeyLeftOpen());
}

// The generator turns the fault into a readable suffix for the test name. Suffixes must be unique
// within the suite and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Faults, WriterFaults, ::testing::Values(kRefuseWrites, kDenyFullAccess),
                         [](const ::testing::TestParamInfo<Fault>& info) {
                           return info.param == kRefuseWrites ? "RefusedWrites" : "AccessDenied";
                         });

// ---- The settings go on past a key that takes nothing ------------------------------

class SettingsFaults : public ::testing::TestWithParam<Fault> {
 protected:
  // This member hides the free function of the same name inside the fixture, so the leading :: is
  // needed; without it the three-argument call would not compile.
  void Break(HKEY root, const char* path) { ::Break(GetParam(), root, path); }
  Machine machine_;
};

// Only Internet Explorer's Main key is broken. Its Security key and Navigator's Main key below
// both roots must still get their values, which shows that one failed step doesn't end the
// sequence.
TEST_P(SettingsFaults, BrowserStepsGoOnPastInternetExplorersMainKey) {
  ASSERT_TRUE(Machine::SetString(HKEY_CURRENT_USER, kIeMain, "Start Page", "http://old.example/"));
  // WriteBrowserSettings doesn't make Navigator's Main key, so it has to exist below both roots or
  // the Home Page checks would fail for a reason other than the fault.
  ASSERT_TRUE(Machine::CreateKey(HKEY_CURRENT_USER, kNavMain));
  ASSERT_TRUE(Machine::CreateKey(HKEY_USERS, kNavMain));
  Break(HKEY_CURRENT_USER, kIeMain);
  WriteBrowserSettings(Account());
  EXPECT_TRUE(HasString(HKEY_CURRENT_USER, kIeMain, "Start Page", "http://old.example/"));
  EXPECT_TRUE(HasString(HKEY_CURRENT_USER, kIeSecurity, "Viewing_Security", ProviderIeViewingSecurity));
  EXPECT_TRUE(HasString(HKEY_CURRENT_USER, kNavMain, "Home Page", "http://www.kestrune.net/"));
  EXPECT_TRUE(HasString(HKEY_USERS, kNavMain, "Home Page", "http://www.kestrune.net/"));
  EXPECT_TRUE(NoKeyLeftOpen());
}

// The mail client's Mail key is broken, while its News key and Navigator's keys are left working
// to receive the later steps.
TEST_P(SettingsFaults, MailStepsGoOnPastTheMailClientsKey) {
  ASSERT_TRUE(Machine::SetString(HKEY_CURRENT_USER, kImnMail, "Sender Name", "someone"));
  Break(HKEY_CURRENT_USER, kImnMail);
  ConfigSettings s = Account();
  WriteMailNewsSettings(s, "pw");
  // A single remaining name proves that none of the default servers or the other sender values got
  // in, and the next check that the old sender name wasn't replaced.
  EXPECT_EQ(ValueNames(HKEY_CURRENT_USER, kImnMail), std::vector<std::string>{"Sender Name"});
  EXPECT_TRUE(HasString(HKEY_CURRENT_USER, kImnMail, "Sender Name", "someone"));
  // A key the user may only read takes no new subkeys either; one that merely refuses
  // values still gets its server keys and their account.
  std::string providerKey = std::string(kImnMail) + "\\POP3\\" + ProviderPop3Host;
  if (GetParam() == kRefuseWrites) {
    EXPECT_TRUE(HasString(HKEY_CURRENT_USER, providerKey, "Account", "jdoe"));
  } else {
    EXPECT_EQ(SubKeys(HKEY_CURRENT_USER, kImnMail), std::vector<std::string>{});
  }
  // Everything after goes on.
  EXPECT_TRUE(HasString(HKEY_CURRENT_USER, kImnNews, "Last Server", "news.kestrune.net"));
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_USERS}) {
    EXPECT_TRUE(HasString(root, kNavMail, "POP Password", "pw"));
    EXPECT_TRUE(HasString(root, kNavServices, "NNTP_Server", "news.kestrune.net"));
  }
  EXPECT_TRUE(NoKeyLeftOpen());
}

TEST_P(SettingsFaults, AutodialGoesOnPastTheWinsockKey) {
  ASSERT_TRUE(Machine::SetString(HKEY_LOCAL_MACHINE, kAutodialKey, "AutodialDllName32", "other.dll"));
  Break(HKEY_LOCAL_MACHINE, kAutodialKey);
  EnableDialUpAutodial();
  // Neither a changed DLL name nor an added value is allowed in the broken machine-wide key, yet
  // the user's own EnableAutodial switch below must still be turned on.
  EXPECT_EQ(ValueNames(HKEY_LOCAL_MACHINE, kAutodialKey), std::vector<std::string>{"AutodialDllName32"});
  EXPECT_TRUE(HasString(HKEY_LOCAL_MACHINE, kAutodialKey, "AutodialDllName32", "other.dll"));
  EXPECT_TRUE(HasValue(HKEY_CURRENT_USER, kInternetSettings, "EnableAutodial", REG_BINARY, Le32(1)));
  EXPECT_TRUE(NoKeyLeftOpen());
}

TEST_P(SettingsFaults, AutodialSwitchStaysWhenItsKeyTakesNothing) {
  ASSERT_TRUE(Machine::CreateKey(HKEY_CURRENT_USER, "RemoteAccess"));
  // Enabling comes first, while the key still takes writes, so that the switch holds 1. The failed
  // disabling then has something to leave unchanged.
  EnableDialUpAutodial();
  Break(HKEY_CURRENT_USER, kInternetSettings);
  DisableDialUpAutodial();
  EXPECT_TRUE(HasValue(HKEY_CURRENT_USER, kInternetSettings, "EnableAutodial", REG_BINARY, Le32(1)));
  // The steps before it still took effect.
  EXPECT_TRUE(HasValue(HKEY_CURRENT_USER, "RemoteAccess", "InternetProfile", REG_SZ, std::string(1, '\0')));
  EXPECT_TRUE(NoKeyLeftOpen());
}

INSTANTIATE_TEST_SUITE_P(Faults, SettingsFaults, ::testing::Values(kRefuseWrites, kDenyFullAccess),
                         [](const ::testing::TestParamInfo<Fault>& info) {
                           return info.param == kRefuseWrites ? "RefusedWrites" : "AccessDenied";
                         });

// ---- A system that makes no key directly below HKEY_USERS' root --------------------

TEST(UsersRoot, RefusedNewKeysLeaveTheCurrentUsersHalf) {
  Machine machine;
  // The refusal concerns new keys only. Here nothing exists below HKEY_USERS beforehand, so
  // Navigator's values can't be stored there, while the same values for the current user must be
  // complete.
  winsim::RefuseCreateBelowUsersRoot(true);
  ConfigSettings s = Account();
  WriteMailNewsSettings(s, "pw");
  // Checking the topmost part of the path shows that not even a partial chain of keys was made.
  EXPECT_FALSE(Machine::KeyExists(HKEY_USERS, "Software"));
  EXPECT_TRUE(HasString(HKEY_CURRENT_USER, kNavMail, "POP Name", "jdoe"));
  EXPECT_TRUE(HasString(HKEY_CURRENT_USER, kNavUser, "User_Addr", std::string("jdoe@") + ProviderMailDomain));
  EXPECT_TRUE(HasString(HKEY_CURRENT_USER, kNavServices, "NNTP_Server", "news.kestrune.net"));
  EXPECT_TRUE(NoKeyLeftOpen());
}

TEST(UsersRoot, RefusedNewKeysStillWriteWhereTheKeysWere) {
  Machine machine;
  // The three keys must be made before the refusal is switched on. After that the writer only has
  // to open them, which the refusal doesn't prevent.
  for (const char* path : {kNavMail, kNavUser, kNavServices}) ASSERT_TRUE(Machine::CreateKey(HKEY_USERS, path));
  winsim::RefuseCreateBelowUsersRoot(true);
  WriteMailNewsSettings(Account(), "pw");
  EXPECT_TRUE(HasString(HKEY_USERS, kNavMail, "POP Password", "pw"));
  EXPECT_TRUE(HasString(HKEY_USERS, kNavUser, "Reply_To", std::string("jdoe@") + ProviderMailDomain));
  EXPECT_TRUE(HasString(HKEY_USERS, kNavServices, "SMTP_Server", "smtp.kestrune.net"));
  EXPECT_TRUE(NoKeyLeftOpen());
}

// ---- Any one call failing ------------------------------------------------------------

// All the registry work of an accepted sign-up, on a machine with Navigator and
// dial-up networking.
void PrepareMachine() {
  // ASSERT_ macros return from the function they stand in, so this helper has to return void.
  ASSERT_TRUE(Machine::CreateKey(HKEY_CURRENT_USER, kNavMain));
  ASSERT_TRUE(Machine::CreateKey(HKEY_USERS, kNavMain));
  ASSERT_TRUE(Machine::CreateKey(HKEY_CURRENT_USER, "RemoteAccess"));
}
// Autodial must stay last: the test below relies on its EnableAutodial write being the final
// registry work of the run.
void RunAll() {
  ConfigSettings s = Account();
  WriteBrowserSettings(s);
  WriteMailNewsSettings(s, "pw");
  EnableDialUpAutodial();
}

// A first run without faults counts the calls. Then the whole sequence is repeated once per call,
// with n naming the call that fails, so each position in the sequence is tried.
TEST(EveryCall, FailingAnyOneLeavesNoKeyOpenAndTheRestDone) {
  long total = 0;
  {
    Machine machine;
    PrepareMachine();
    // Calls made by the preparation are taken off, so total covers RunAll alone.
    long before = winsim::CallCount();
    RunAll();
    total = winsim::CallCount() - before;
    ASSERT_TRUE(NoKeyLeftOpen());
  }
  // Guards the loop: if the count came out at zero or far too low, the test would pass while
  // trying little or nothing.
  ASSERT_GT(total, 60);  // one call per creation, two per write
  for (long n = 1; n <= total; ++n) {
    // A fresh machine per round keeps the results of one failure from hiding those of the next.
    Machine machine;
    PrepareMachine();
    // FailCall takes an absolute number, so n is added to the calls already made. With 10 calls
    // behind it, n = 1 fails call 11, the first one of RunAll.
    long call = winsim::CallCount() + n;
    winsim::FailCall(call);
    RunAll();
    // The fault is taken back before the checks begin.
    winsim::FailCall(0);
    std::string name = winsim::CallName(call);
    SCOPED_TRACE("call " + std::to_string(n) + " of " + std::to_string(total) + " failed: " + name);
    EXPECT_TRUE(NoKeyLeftOpen());
    // The last step (open, write, close) still took effect unless its own open or write failed.
    if (n < total - 1) {
      // With a total of 70, this check runs for n up to 68; calls 69 and 70 are the open and the
      // write of the switch itself, as closing isn't counted.
      EXPECT_TRUE(HasValue(HKEY_CURRENT_USER, kInternetSettings, "EnableAutodial", REG_BINARY, Le32(1)));
    }
  }
}

}  // namespace
