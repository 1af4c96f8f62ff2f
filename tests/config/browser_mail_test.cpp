// Internet Explorer, Navigator and Internet Mail and News settings of one account.
#include <ostream>
#include <string>
#include <vector>

#include "config/browser_mail.h"
#include "config/config_settings.h"
#include "config/provider_values.h"
#include "tests/support/registry_checks.h"

namespace {

using namespace settingstest;

// This is the one key in which the tests expect an "Account" value. It matters even when the
// settings name another POP3 server, because the account is written wherever this key exists.
const std::string kProviderPop3Key = std::string(kImnPop3) + "\\" + ProviderPop3Host;

const char kPassword[] = "s3cret pw";

// The password is in the settings and is also passed to WriteMailNewsSettings by the tests. The
// argument is the one that counts, as SecondRunReplacesTheFirst shows by passing a different one.
ConfigSettings Account() {
  ConfigSettings s;
  s.configMode = "Configuration";
  s.loginName = "jdoe";
  s.password = kPassword;
  s.homePage = "http://www.kestrune.net/welcome";
  s.mailDomain = "mail.example.org";
  s.smtpServer = "smtp.kestrune.net";
  s.pop3Server = ProviderPop3Host;
  s.nntpServer = "news.kestrune.net";
  s.pop3Given = true;
  return s;
}

// One string value expected in the registry: where it is, what it's called and what it holds.
struct Expected {
  HKEY root;
  std::string path;
  std::string name;
  std::string data;
};

// Every value the mail and news steps write, for these settings.
std::vector<Expected> MailNewsValues(const ConfigSettings& s, const std::string& password) {
  // The expected data is worked out from the settings, so a test can change a field and reuse this
  // list. The account in the provider's POP3 key isn't part of it, since that depends on whether
  // the key exists; the tests check it on their own.
  std::string login = s.loginName.c_str();
  std::string imnAddress = login + "@" + s.mailDomain.c_str();
  std::string navAddress = login + "@" + ProviderMailDomain;
  // Seven values belong to Internet Mail and News. The loop adds eight for Navigator below each of
  // two roots, which makes 23 in total.
  std::vector<Expected> out = {
      {HKEY_CURRENT_USER, kImnMail, "Default POP3 Server", s.pop3Server.c_str()},
      {HKEY_CURRENT_USER, kImnMail, "Default SMTP Server", s.smtpServer.c_str()},
      {HKEY_CURRENT_USER, kImnMail, "Sender Email", imnAddress},
      {HKEY_CURRENT_USER, kImnMail, "Sender Name", login},
      {HKEY_CURRENT_USER, kImnMail, "Sender Organization", ProviderSenderOrganization},
      {HKEY_CURRENT_USER, kImnNews, "DefaultServer", s.nntpServer.c_str()},
      {HKEY_CURRENT_USER, kImnNews, "Last Server", s.nntpServer.c_str()},
  };
  // Navigator's, the same below both roots.
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_USERS}) {
    std::vector<Expected> nav = {
        {root, kNavMail, "POP Name", login},
        {root, kNavMail, "POP Password", password},
        {root, kNavUser, "Reply_To", navAddress},
        {root, kNavUser, "User_Addr", navAddress},
        {root, kNavUser, "User_Name", login},
        {root, kNavServices, "SMTP_Server", s.smtpServer.c_str()},
        {root, kNavServices, "POP_Server", s.pop3Server.c_str()},
        {root, kNavServices, "NNTP_Server", s.nntpServer.c_str()},
    };
    out.insert(out.end(), nav.begin(), nav.end());
  }
  return out;
}

// EXPECT lets the loop go on after a mismatch, so one run reports all wrong values. Extra values
// go unnoticed here; tests that must rule them out compare ValueNames as well.
void ExpectValues(const std::vector<Expected>& values) {
  for (const Expected& v : values) EXPECT_TRUE(HasString(v.root, v.path, v.name, v.data));
}

using Names = std::vector<std::string>;

class BrowserSettings : public ::testing::Test {
 protected:
  // Navigator is installed: its Main key exists for the user and below the users' root.
  void InstallNavigator() {
    // Tests that don't call this run on a machine without Navigator, because the fixture itself
    // makes no keys.
    ASSERT_TRUE(Machine::CreateKey(HKEY_CURRENT_USER, kNavMain));
    ASSERT_TRUE(Machine::CreateKey(HKEY_USERS, kNavMain));
  }
  // GoogleTest builds a new fixture object for each test, so no test sees registry data left by
  // another.
  Machine machine_;
};

// ---- Steps 1 to 6 ----------------------------------------------------------------

TEST_F(BrowserSettings, HomePageGoesToBothBrowsers) {
  InstallNavigator();
  ConfigSettings s = Account();
  WriteBrowserSettings(s);
  EXPECT_TRUE(HasString(HKEY_CURRENT_USER, kIeSecurity, "Viewing_Security", ProviderIeViewingSecurity));
  EXPECT_TRUE(HasString(HKEY_CURRENT_USER, kIeMain, "Start Page", "http://www.kestrune.net/welcome"));
  EXPECT_TRUE(HasString(HKEY_CURRENT_USER, kNavMain, "Home Page", "http://www.kestrune.net/welcome"));
  EXPECT_TRUE(HasString(HKEY_USERS, kNavMain, "Home Page", "http://www.kestrune.net/welcome"));
  // Comparing the full list of names shows that the step wrote this value and nothing else.
  EXPECT_EQ(ValueNames(HKEY_CURRENT_USER, kIeMain), Names{"Start Page"});
  EXPECT_EQ(ValueNames(HKEY_CURRENT_USER, kIeSecurity), Names{"Viewing_Security"});
  // The browser steps leave the mail client alone.
  EXPECT_FALSE(Machine::KeyExists(HKEY_CURRENT_USER, kImn));
  EXPECT_FALSE(Machine::KeyExists(HKEY_CURRENT_USER, kNavMail));
  EXPECT_TRUE(NoKeyLeftOpen());
}

TEST_F(BrowserSettings, EmptyHomePageIsWrittenAsAnEmptyString) {
  InstallNavigator();
  // The user's Navigator has an old page and the users' root has none, so the test covers both
  // replacing a value and creating one.
  ASSERT_TRUE(Machine::SetString(HKEY_CURRENT_USER, kNavMain, "Home Page", "http://old.example/"));
  ConfigSettings s = Account();
  s.homePage = "";
  WriteBrowserSettings(s);
  // An empty REG_SZ value still holds its terminating NUL, hence one zero byte. HasValue checks
  // type and raw bytes, which tells an empty string from a value without data.
  EXPECT_TRUE(HasValue(HKEY_CURRENT_USER, kIeMain, "Start Page", REG_SZ, std::string(1, '\0')));
  EXPECT_TRUE(HasValue(HKEY_CURRENT_USER, kNavMain, "Home Page", REG_SZ, std::string(1, '\0')));
  EXPECT_TRUE(HasValue(HKEY_USERS, kNavMain, "Home Page", REG_SZ, std::string(1, '\0')));
  EXPECT_TRUE(NoKeyLeftOpen());
}

TEST_F(BrowserSettings, WithoutNavigatorItsMainKeyIsNotMade) {
  WriteBrowserSettings(Account());
  EXPECT_TRUE(HasString(HKEY_CURRENT_USER, kIeMain, "Start Page", "http://www.kestrune.net/welcome"));
  EXPECT_TRUE(HasString(HKEY_CURRENT_USER, kIeSecurity, "Viewing_Security", ProviderIeViewingSecurity));
  EXPECT_FALSE(Machine::KeyExists(HKEY_CURRENT_USER, kNavMain));
  EXPECT_FALSE(Machine::KeyExists(HKEY_USERS, kNavMain));
  // Checking the parent as well shows that not even part of Navigator's path was made on the way
  // to a missing Main key.
  EXPECT_FALSE(Machine::KeyExists(HKEY_CURRENT_USER, "Software\\Netscape"));
  EXPECT_FALSE(Machine::KeyExists(HKEY_USERS, "Software\\Netscape"));
  EXPECT_TRUE(NoKeyLeftOpen());
}

// Navigator for the user only: the users'-root half finds no key and writes nothing.
TEST_F(BrowserSettings, NavigatorForTheUserOnly) {
  // The two roots are decided separately: a Main key for the user doesn't cause one to be made
  // below HKEY_USERS.
  ASSERT_TRUE(Machine::CreateKey(HKEY_CURRENT_USER, kNavMain));
  WriteBrowserSettings(Account());
  EXPECT_TRUE(HasString(HKEY_CURRENT_USER, kNavMain, "Home Page", "http://www.kestrune.net/welcome"));
  EXPECT_FALSE(Machine::KeyExists(HKEY_USERS, kNavMain));
  EXPECT_TRUE(NoKeyLeftOpen());
}

// ---- Steps 7 to 43 ---------------------------------------------------------------

TEST_F(BrowserSettings, MailAndNewsForTheProvidersOwnPop3Host) {
  // This is the full ordinary run, with both writers in turn. After the listed values come exact
  // lists of subkeys and value names, so anything written in addition fails the test.
  InstallNavigator();
  ConfigSettings s = Account();
  WriteBrowserSettings(s);
  WriteMailNewsSettings(s, kPassword);

  ExpectValues(MailNewsValues(s, kPassword));
  // Step 10 made the provider's POP3 key, so the account went into it.
  EXPECT_TRUE(HasString(HKEY_CURRENT_USER, kProviderPop3Key, "Account", "jdoe"));
  EXPECT_EQ(SubKeys(HKEY_CURRENT_USER, kImnPop3), Names{ProviderPop3Host});
  EXPECT_EQ(SubKeys(HKEY_CURRENT_USER, kImnSmtp), Names{"smtp.kestrune.net"});
  // News servers get their keys directly below the News key, beside its own values; mail servers
  // go one level deeper, below POP3 or SMTP.
  EXPECT_EQ(SubKeys(HKEY_CURRENT_USER, kImnNews), Names{"news.kestrune.net"});
  // The server keys are only made; nothing else is written into them.
  EXPECT_EQ(ValueNames(HKEY_CURRENT_USER, kProviderPop3Key), Names{"Account"});
  EXPECT_EQ(ValueNames(HKEY_CURRENT_USER, std::string(kImnSmtp) + "\\smtp.kestrune.net"), Names{});
  EXPECT_EQ(ValueNames(HKEY_CURRENT_USER, std::string(kImnNews) + "\\news.kestrune.net"), Names{});
  EXPECT_EQ(ValueNames(HKEY_CURRENT_USER, kImnPop3), Names{});
  EXPECT_EQ(ValueNames(HKEY_CURRENT_USER, kImnSmtp), Names{});
  // The extra parentheses are needed because the preprocessor would otherwise take the commas
  // inside the braces as separators of macro arguments.
  EXPECT_EQ(ValueNames(HKEY_CURRENT_USER, kImnMail), (Names{"Default POP3 Server", "Default SMTP Server",
                                                            "Sender Email", "Sender Name", "Sender Organization"}));
  EXPECT_EQ(ValueNames(HKEY_CURRENT_USER, kImnNews), (Names{"DefaultServer", "Last Server"}));
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_USERS}) {
    EXPECT_EQ(ValueNames(root, kNavMail), (Names{"POP Name", "POP Password"}));
    EXPECT_EQ(ValueNames(root, kNavUser), (Names{"Reply_To", "User_Addr", "User_Name"}));
    EXPECT_EQ(ValueNames(root, kNavServices), (Names{"NNTP_Server", "POP_Server", "SMTP_Server"}));
    // Main still holds only the home page, so the mail steps put nothing into the key that the
    // browser steps filled.
    EXPECT_EQ(ValueNames(root, kNavMain), Names{"Home Page"});
  }
  EXPECT_TRUE(NoKeyLeftOpen());
}

// An empty POP3 server stops everything, news and Navigator included, even though the SMTP and
// NNTP servers are set. Not a single parent key may appear.
TEST_F(BrowserSettings, EmptyPop3ServerSetsUpNoMail) {
  ConfigSettings s = Account();
  s.pop3Server = "";
  WriteMailNewsSettings(s, kPassword);
  EXPECT_FALSE(Machine::KeyExists(HKEY_CURRENT_USER, kImn));
  EXPECT_FALSE(Machine::KeyExists(HKEY_CURRENT_USER, "Software\\Netscape"));
  EXPECT_FALSE(Machine::KeyExists(HKEY_USERS, "Software\\Netscape"));
  EXPECT_TRUE(NoKeyLeftOpen());
}

// Says which of the two servers is blank. The POP3 server stays set in these cases, since without
// it nothing would be written at all.
struct EmptyServerCase {
  const char* label;
  bool smtpEmpty;
  bool nntpEmpty;
};
// GoogleTest finds this overload through the argument's namespace and shows the label in its
// messages instead of the raw bytes of the struct.
void PrintTo(const EmptyServerCase& c, std::ostream* os) { *os << c.label; }

// BrowserSettings already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class EmptyServers : public BrowserSettings, public ::testing::WithParamInterface<EmptyServerCase> {};

TEST_P(EmptyServers, AreWrittenAsEmptyStringsAndMakeNoServerKey) {
  ConfigSettings s = Account();
  if (GetParam().smtpEmpty) s.smtpServer = "";
  if (GetParam().nntpEmpty) s.nntpServer = "";
  WriteMailNewsSettings(s, kPassword);
  // The blank fields flow into the expected list, so an empty server must be present as an empty
  // string and not merely be absent.
  ExpectValues(MailNewsValues(s, kPassword));
  // An empty name would give a path that ends at the parent, so no server key is expected for it.
  // The server that is still set must get its key as usual.
  EXPECT_EQ(SubKeys(HKEY_CURRENT_USER, kImnSmtp), GetParam().smtpEmpty ? Names{} : Names{"smtp.kestrune.net"});
  EXPECT_EQ(SubKeys(HKEY_CURRENT_USER, kImnNews), GetParam().nntpEmpty ? Names{} : Names{"news.kestrune.net"});
  // The SMTP key itself has to exist even when no server key is made below it.
  EXPECT_TRUE(Machine::KeyExists(HKEY_CURRENT_USER, kImnSmtp));
  EXPECT_TRUE(HasString(HKEY_CURRENT_USER, kProviderPop3Key, "Account", "jdoe"));
  EXPECT_TRUE(NoKeyLeftOpen());
}

INSTANTIATE_TEST_SUITE_P(Cases, EmptyServers,
                         ::testing::Values(EmptyServerCase{"Smtp", true, false}, EmptyServerCase{"Nntp", false, true},
                                           EmptyServerCase{"Both", true, true}),
                         [](const ::testing::TestParamInfo<EmptyServerCase>& info) { return info.param.label; });

TEST_F(BrowserSettings, EmptyMailDomainLeavesTheAtSignAndNavigatorsAddress) {
  ConfigSettings s = Account();
  s.mailDomain = "";
  WriteMailNewsSettings(s, kPassword);
  // The address is login, "@" and domain joined without a check for a missing domain, so "jdoe"
  // and "" give "jdoe@". Navigator's addresses don't use this field and stay complete.
  EXPECT_TRUE(HasString(HKEY_CURRENT_USER, kImnMail, "Sender Email", "jdoe@"));
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_USERS}) {
    EXPECT_TRUE(HasString(root, kNavUser, "Reply_To", std::string("jdoe@") + ProviderMailDomain));
    EXPECT_TRUE(HasString(root, kNavUser, "User_Addr", std::string("jdoe@") + ProviderMailDomain));
  }
  EXPECT_TRUE(NoKeyLeftOpen());
}

// The account goes into the provider's key only, not into the key of the server that was named.
// With a different server and no such key, it is written nowhere, and the provider's key isn't
// made for its sake.
TEST_F(BrowserSettings, OtherPop3ServerWithoutTheProvidersKeyGetsNoAccount) {
  ConfigSettings s = Account();
  s.pop3Server = "pop.elsewhere.example";
  WriteMailNewsSettings(s, kPassword);
  ExpectValues(MailNewsValues(s, kPassword));
  EXPECT_EQ(SubKeys(HKEY_CURRENT_USER, kImnPop3), Names{"pop.elsewhere.example"});
  EXPECT_FALSE(Machine::KeyExists(HKEY_CURRENT_USER, kProviderPop3Key));
  EXPECT_EQ(ValueNames(HKEY_CURRENT_USER, std::string(kImnPop3) + "\\pop.elsewhere.example"), Names{});
  EXPECT_TRUE(NoKeyLeftOpen());
}

TEST_F(BrowserSettings, OtherPop3ServerWithTheProvidersKeyFromTheMailClient) {
  // Internet Mail and News made the provider's key earlier, with an older account.
  ASSERT_TRUE(Machine::SetString(HKEY_CURRENT_USER, kProviderPop3Key, "Account", "olduser"));
  ConfigSettings s = Account();
  s.pop3Server = "pop.elsewhere.example";
  WriteMailNewsSettings(s, kPassword);
  // The old account is replaced although the settings name another server: what decides is that
  // the provider's key exists, not that it belongs to the chosen host.
  EXPECT_TRUE(HasString(HKEY_CURRENT_USER, kProviderPop3Key, "Account", "jdoe"));
  // The two keys are the provider's, which was there before, and the one made for
  // pop.elsewhere.example.
  EXPECT_EQ(SubKeys(HKEY_CURRENT_USER, kImnPop3).size(), 2u);
  EXPECT_TRUE(Machine::KeyExists(HKEY_CURRENT_USER, std::string(kImnPop3) + "\\pop.elsewhere.example"));
  EXPECT_EQ(ValueNames(HKEY_CURRENT_USER, std::string(kImnPop3) + "\\pop.elsewhere.example"), Names{});
  EXPECT_TRUE(NoKeyLeftOpen());
}

// Navigator's mail keys are treated differently from its Main key: they are made when missing,
// while the home page is written only where Main already exists.
TEST_F(BrowserSettings, MachineWithoutNavigatorStillGetsItsMailKeys) {
  ConfigSettings s = Account();
  WriteBrowserSettings(s);
  WriteMailNewsSettings(s, kPassword);
  ExpectValues(MailNewsValues(s, kPassword));
  EXPECT_FALSE(Machine::KeyExists(HKEY_CURRENT_USER, kNavMain));
  EXPECT_FALSE(Machine::KeyExists(HKEY_USERS, kNavMain));
  EXPECT_TRUE(NoKeyLeftOpen());
}

TEST_F(BrowserSettings, PasswordGoesInAsGiven) {
  ConfigSettings s = Account();
  // The 79 characters begin with a space, have a percent sign in the middle and end in a
  // backslash. Trimming, format expansion, escaping or cutting the text short would each change
  // the stored value.
  std::string password(79, 'p');
  password[0] = ' ';
  password[40] = '%';
  password[78] = '\\';
  WriteMailNewsSettings(s, password.c_str());
  EXPECT_TRUE(HasString(HKEY_CURRENT_USER, kNavMail, "POP Password", password));
  EXPECT_TRUE(HasString(HKEY_USERS, kNavMail, "POP Password", password));
  EXPECT_TRUE(NoKeyLeftOpen());
}

TEST_F(BrowserSettings, SecondRunReplacesTheFirst) {
  ConfigSettings s = Account();
  WriteMailNewsSettings(s, kPassword);
  // The login, the SMTP server and the password differ in the second run, so stale data in any of
  // their values would show up against the recomputed list.
  s.loginName = "jroe";
  s.smtpServer = "smtp2.kestrune.net";
  WriteMailNewsSettings(s, "other");
  ExpectValues(MailNewsValues(s, "other"));
  // The first run's server key stays: nothing removes keys.
  EXPECT_EQ(SubKeys(HKEY_CURRENT_USER, kImnSmtp).size(), 2u);
  EXPECT_TRUE(NoKeyLeftOpen());
}

// ---- Server names that would not name exactly one key below their parent -----------
// A backslash would add levels (a POP3 name "pop.kestrune.net\x" would even make the
// provider's own key and so receive the account); a name too long for the 500-byte
// path would be cut into another server's name. Such a server key is not made; the
// values, which are data and not paths, are written as given.

enum Field { kPop3, kSmtp, kNntp };

// The name is a std::string so that cases can be put together from the provider's host or filled
// to an exact length.
struct OddNameCase {
  const char* label;
  Field field;
  std::string name;
};
void PrintTo(const OddNameCase& c, std::ostream* os) { *os << c.label; }

class OddServerNames : public BrowserSettings, public ::testing::WithParamInterface<OddNameCase> {};

// One server name is odd per case and the other two stay valid, so the test also shows that
// refusing one key leaves the others to be made. For the length limit, a mail name of 448
// characters needs 52 + 448 + 1 = 501 bytes, one too many, while 447 would just fit.
TEST_P(OddServerNames, MakeNoServerKey) {
  const OddNameCase& c = GetParam();
  ConfigSettings s = Account();
  // Points at the one field of s to be replaced; anything that is neither POP3 nor SMTP falls to
  // the news server.
  CString* field = c.field == kPop3 ? &s.pop3Server : c.field == kSmtp ? &s.smtpServer : &s.nntpServer;
  *field = c.name.c_str();
  WriteMailNewsSettings(s, kPassword);

  // The odd name is expected unchanged in the values, even at 5000 characters, because the length
  // limit applies to key paths and not to data.
  ExpectValues(MailNewsValues(s, kPassword));
  EXPECT_EQ(SubKeys(HKEY_CURRENT_USER, kImnPop3), c.field == kPop3 ? Names{} : Names{ProviderPop3Host});
  EXPECT_EQ(SubKeys(HKEY_CURRENT_USER, kImnSmtp), c.field == kSmtp ? Names{} : Names{"smtp.kestrune.net"});
  EXPECT_EQ(SubKeys(HKEY_CURRENT_USER, kImnNews), c.field == kNntp ? Names{} : Names{"news.kestrune.net"});
  // With a bad POP3 name the provider's key is never made, so the account has no place to go. A
  // name such as the provider's host followed by "\x" would otherwise create that key as a parent
  // and let the account in.
  if (c.field == kPop3) {
    EXPECT_TRUE(HasNoValue(HKEY_CURRENT_USER, kProviderPop3Key, "Account"));
  }
  // Nothing was made beside the mail client's own three keys either.
  EXPECT_EQ(SubKeys(HKEY_CURRENT_USER, kImn), (Names{"Mail", "News"}));
  EXPECT_EQ(SubKeys(HKEY_CURRENT_USER, kImnMail), (Names{"POP3", "SMTP"}));
  EXPECT_TRUE(NoKeyLeftOpen());
}

// The fixed parts take 52 characters (mail) and 47 (news): 448 and 453 are the
// shortest names that no longer fit 500 bytes with the NUL.
INSTANTIATE_TEST_SUITE_P(
    Names, OddServerNames,
    ::testing::Values(OddNameCase{"Pop3BelowProvidersKey", kPop3, std::string(ProviderPop3Host) + "\\x"},
                      OddNameCase{"Pop3ClimbingDots", kPop3, "..\\..\\..\\..\\..\\Run"},
                      OddNameCase{"Pop3LeadingBackslash", kPop3, "\\pop.kestrune.net"},
                      OddNameCase{"Pop3TrailingBackslash", kPop3, "pop.elsewhere.example\\"},
                      OddNameCase{"SmtpIntoPop3", kSmtp, "..\\POP3\\" + std::string(ProviderPop3Host)},
                      OddNameCase{"NntpTwoLevels", kNntp, "news\\group"},
                      OddNameCase{"Pop3JustTooLong", kPop3, std::string(448, 'p')},
                      OddNameCase{"SmtpJustTooLong", kSmtp, std::string(448, 's')},
                      OddNameCase{"NntpJustTooLong", kNntp, std::string(453, 'n')},
                      OddNameCase{"NntpFarTooLong", kNntp, std::string(5000, 'n')}),
    [](const ::testing::TestParamInfo<OddNameCase>& info) { return info.param.label; });

}  // namespace
