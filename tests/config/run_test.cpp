// The configuration run: one delivered file, end to end.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "config/browser_window.h"
#include "config/host_ini.h"
#include "config/provider_values.h"
#include "config/run.h"
#include "harness/phonebook.h"
#include "tests/config/config_machine.h"

using configtest::BookmarkFile;
using configtest::DeliveredFile;
using configtest::HostDir;
using configtest::HostIni;
using krnhtest::Machine;

namespace {

// Runs ApplyAutoConfigFile on a delivered file and checks its traces: the host INI record,
// registry values, bookmarks, the dial-up entry, the browser window and the file itself. RunTest
// prepares a machine with host software and browsers, and Run writes the file before starting the
// configuration. One table covers how mode, POP3 line and registration state decide the work;
// other groups cover paths and files that must change nothing, files that cannot be removed, where
// the record goes and which window is closed. Windows and starting INI values have to exist before
// the run, since the run looks for them.
const char kSection[] = "User Information";
const char kInternetSettings[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
const char kIeMain[] = "Software\\Microsoft\\Internet Explorer\\Main";
const char kMailKey[] = "Software\\Microsoft\\Internet Mail and News\\Mail";
const char kNavMain[] = "Software\\Netscape\\Netscape Navigator\\Main";

// A registry text value as written, without its terminating NUL; "<missing>" when absent.
std::string RegText(HKEY root, const char* path, const char* name) {
  // The marker keeps an absent value apart from one written empty, which matters where a run is
  // expected to store an empty text.
  DWORD type = 0;
  std::string bytes;
  if (!Machine::ReadValue(root, path, name, &type, &bytes)) return "<missing>";
  // Takes off a single NUL, so a value stored with an extra one would show up as a mismatch.
  if (!bytes.empty() && bytes.back() == '\0') bytes.pop_back();
  return bytes;
}

// kUnchanged stands for a value that does not exist. No test here writes EnableAutodial
// beforehand, so its absence means the run left it alone.
enum Autodial { kUnchanged, kOn, kOff };

Autodial AutodialState() {
  DWORD type = 0;
  std::string bytes;
  if (!Machine::ReadValue(HKEY_CURRENT_USER, kInternetSettings, "EnableAutodial", &type, &bytes)) return kUnchanged;
  // The length of 4 is needed because a string built from the literal alone would stop at the
  // first zero byte. The bytes are the number 1 as a little-endian DWORD.
  if (bytes == std::string("\x01\0\0\0", 4)) return kOn;
  if (bytes == std::string(4, '\0')) return kOff;
  // Marks the test as failed but does not leave the function, so a value still has to be returned.
  ADD_FAILURE() << "EnableAutodial holds " << bytes.size() << " unexpected bytes";
  return kUnchanged;
}

// Looks at what the window has been given so far. Asked before the messages are pumped, it tells a
// sent WM_CLOSE, which would already be there, from a posted one still waiting in the queue.
bool Received(const krnhtest::TopWindow& w, UINT message) {
  const std::vector<UINT>& got = w.received();
  return std::find(got.begin(), got.end(), message) != got.end();
}

class RunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    configtest::InstallHostSoftware(machine_, HostDir());
    configtest::InstallBrowsers();
  }

  // A failed ASSERT here leaves Run and not the calling test, whose own checks still go on.
  void Run(const std::string& bytes) {
    ASSERT_TRUE(Machine::WriteFile(DeliveredFile(), bytes));
    ApplyAutoConfigFile(&instance_, DeliveredFile().c_str());
  }
  // Reads the record in the host directory unless another file is named, as the tests that move
  // the record do.
  std::string Ini(const char* key, const std::string& file = HostIni()) {
    return Machine::ReadIni(file, kSection, key);
  }

  Machine machine_;
  // Zeroed, and passed by address because a null instance makes the run do nothing, as
  // NullInstance checks.
  NPP_t instance_{};
};

// Holds neither MODE nor POP3, so each test adds the ones it needs. It is a character array, so it
// has to be joined to a std::string; two literals or arrays cannot be added.
const char kAccount[] =
    "LOGIN=jsmith\n"
    "PASSWORD=pw\n"
    "PRIMARY=10.0.0.1\n"
    "SECONDARY=10.0.0.2\n"
    "HOME=http://www.kestrune.net/\n"
    "DOMAIN=kestrune.net\n"
    "SMTP=smtp.kestrune.net\n"
    "NNTP=news.kestrune.net\n";

// One row of the mode table with the registration state that decides the account steps.
struct ModeCase {
  const char* name;
  std::string file;
  const char* registered;  // null: no REGISTERED key
  // Whether the run stores the account: name server, user and start page, plus the mail server
  // when the file names one.
  bool accountSteps;
  const char* registeredAfter;  // "<missing>" when absent
  // Depends on mode and POP3 line: "reject" for Cancel, "acceptfull" for Add User, "accept" for
  // Configuration without a POP3 line. Configuration with one writes no choice, and neither does
  // an absent or unrecognised mode.
  const char* choice;           // "<missing>" when none is written
  // Follows the mode alone: off for Cancel, on for Configuration and Add User, untouched for
  // anything else.
  Autodial autodial;
  bool closed;
};

class ModeTableTest : public RunTest, public ::testing::WithParamInterface<ModeCase> {};

// Each effect is checked in every row, including those that must be absent, so a step that runs
// under the wrong mode shows up as an unexpected value.
TEST_P(ModeTableTest, WhatTheRunDoes) {
  const ModeCase& c = GetParam();
  // A null pointer leaves the key out altogether, which is a different case from any stored text.
  if (c.registered) {
    ASSERT_TRUE(Machine::WriteIni(HostIni(), kSection, "REGISTERED", c.registered));
  }
  // Created before the run, so that there is a window with a Netscape title to be found.
  krnhtest::TopWindow browser("Netscape - [Kestrune sign-up]");

  Run(c.file);

  EXPECT_FALSE(Machine::Exists(DeliveredFile()));
  EXPECT_EQ(c.accountSteps ? "10.0.0.1" : "<missing>", Ini("DNS1"));
  EXPECT_EQ(c.accountSteps ? "jsmith" : "<missing>", Ini("REGUSERID"));
  EXPECT_EQ(c.accountSteps ? "http://www.kestrune.net/" : "<missing>",
            RegText(HKEY_CURRENT_USER, kIeMain, "Start Page"));
  // Searches for "POP3=pop" and not just the key, because the row with an empty POP3= runs the
  // account steps but is expected to leave the mail server unwritten.
  bool mail = c.accountSteps && c.file.find("POP3=pop") != std::string::npos;
  EXPECT_EQ(mail ? "pop.kestrune.net" : "<missing>", RegText(HKEY_CURRENT_USER, kMailKey, "Default POP3 Server"));
  EXPECT_EQ(c.registeredAfter, Ini("REGISTERED"));
  EXPECT_EQ(c.choice, Ini("USERCHOICE"));
  EXPECT_EQ(c.autodial, AutodialState());
  // Posted, not sent: the browser closes its window once the run has returned.
  EXPECT_FALSE(Received(browser, WM_CLOSE));
  // The waiting messages are handled only here, so a posted close takes effect now; rows whose
  // mode asks for no close must leave the window open.
  EXPECT_EQ(c.closed, browser.PumpUntilIdle());
}

// Must stay above kModeCases: strings in one file are constructed in the order they are defined,
// and the rows below copy this one.
const std::string kPop3 = "POP3=pop.kestrune.net\n";

// Cancel skips the account steps. Otherwise they run when the file has no POP3 line, whatever
// REGISTERED holds; with one, even empty, they run only if REGISTERED is exactly "NO" or "YES".
// After them REGISTERED becomes "FULL" with a POP3 line and "YES" without; if they are skipped it
// keeps its state. So Configuration with POP3 and "NO" ends as "FULL", while "yes" is left as
// "yes". Modes are matched exactly too: "Cancel " with a trailing blank is no Cancel, and its
// account steps run.
const ModeCase kModeCases[] = {
    {"Cancel", std::string("MODE=Cancel\n") + kAccount + kPop3, "NO", false, "NO", "reject", kOff, true},
    {"CancelNoRegistered", std::string("MODE=Cancel\n") + kAccount, nullptr, false, "<missing>", "reject", kOff, true},
    {"ConfigurationNoPop3NoRegistered", std::string("MODE=Configuration\n") + kAccount, nullptr, true, "YES", "accept",
     kOn, true},
    {"ConfigurationNoPop3Full", std::string("MODE=Configuration\n") + kAccount, "FULL", true, "YES", "accept", kOn,
     true},
    {"ConfigurationPop3Full", std::string("MODE=Configuration\n") + kAccount + kPop3, "FULL", false, "FULL",
     "<missing>", kOn, true},
    {"ConfigurationPop3NoRegistered", std::string("MODE=Configuration\n") + kAccount + kPop3, nullptr, false,
     "<missing>", "<missing>", kOn, true},
    {"ConfigurationPop3No", std::string("MODE=Configuration\n") + kAccount + kPop3, "NO", true, "FULL", "<missing>",
     kOn, true},
    {"ConfigurationPop3Yes", std::string("MODE=Configuration\n") + kAccount + kPop3, "YES", true, "FULL", "<missing>",
     kOn, true},
    {"ConfigurationPop3LowerCaseYes", std::string("MODE=Configuration\n") + kAccount + kPop3, "yes", false, "yes",
     "<missing>", kOn, true},
    {"ConfigurationEmptyPop3No", std::string("MODE=Configuration\n") + kAccount + "POP3=\n", "NO", true, "FULL",
     "<missing>", kOn, true},
    {"AddUserPop3No", std::string("MODE=Add User\n") + kAccount + kPop3, "NO", true, "FULL", "acceptfull", kOn, true},
    {"AddUserPop3Full", std::string("MODE=Add User\n") + kAccount + kPop3, "FULL", false, "FULL", "acceptfull", kOn,
     true},
    {"AddUserNoPop3Full", std::string("MODE=Add User\n") + kAccount, "FULL", true, "YES", "acceptfull", kOn, true},
    {"NoModePop3No", std::string(kAccount) + kPop3, "NO", true, "FULL", "<missing>", kUnchanged, false},
    {"NoModePop3Full", std::string(kAccount) + kPop3, "FULL", false, "FULL", "<missing>", kUnchanged, false},
    {"NoModeNoPop3", std::string(kAccount), nullptr, true, "YES", "<missing>", kUnchanged, false},
    {"LowerCaseConfiguration", std::string("MODE=configuration\n") + kAccount, nullptr, true, "YES", "<missing>",
     kUnchanged, false},
    {"LowerCaseCancel", std::string("MODE=cancel\n") + kAccount + kPop3, "NO", true, "FULL", "<missing>", kUnchanged,
     false},
    {"CancelWithTrailingBlank", std::string("MODE=Cancel \n") + kAccount, "NO", true, "YES", "<missing>", kUnchanged,
     false},
};

INSTANTIATE_TEST_SUITE_P(Modes, ModeTableTest, ::testing::ValuesIn(kModeCases),
                         [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

// Bookmark lines take effect while the file is being read, so a mode that turns the account down
// does not undo them.
TEST_F(RunTest, CancelStillAppliesItsBookmarks) {
  Run("MODE=Cancel\nFOLDER=Kestrune\nBOOK=http://www.kestrune.net/, Kestrune Home\nBOOKEND=\n");
  std::string bookmarks = configtest::ReadAll(BookmarkFile());
  EXPECT_NE(std::string::npos, bookmarks.find("<DT><A HREF=\"http://www.kestrune.net/\">Kestrune Home</A>"))
      << bookmarks;
  // The title after the comma serves both as link text in the bookmark file and as the file name
  // in Favorites, inside the folder named by FOLDER=.
  EXPECT_TRUE(Machine::Exists(configtest::FavoritesDir() + "\\Kestrune\\Kestrune Home.url"));
  EXPECT_EQ("reject", Ini("USERCHOICE"));
}

TEST_F(RunTest, AccountReachesTheRecordTheEntryAndTheMailSettings) {
  // GTEST_SKIP leaves the test at once, so the checks of the dial-up entry are reported as skipped
  // instead of failing where there is no phone book to read.
  if (!krnhtest::PhoneBook::Installed(krnhtest::PbLayout::kFull))
    GTEST_SKIP() << "no test phone book beside the program";
  krnhtest::PhoneBook book;
  // Differs on purpose from the 718 at the front of the number set next; the entry is expected to
  // end up with 718, which shows that the number's own area code wins.
  ASSERT_TRUE(Machine::WriteIni(HostIni(), kSection, "FINDPOPAREACODE", "212"));
  ASSERT_TRUE(Machine::WriteIni(HostIni(), kSection, "FINDPOPNUMBER", "718-555-0123"));
  // The file has a POP3 line, so without "NO" or "YES" here the account steps would be skipped and
  // nothing below would be written.
  ASSERT_TRUE(Machine::WriteIni(HostIni(), kSection, "REGISTERED", "NO"));
  Run(std::string("MODE=Add User\n") + kAccount + kPop3);

  EXPECT_EQ("10.0.0.2", Ini("DNS2"));
  EXPECT_EQ("kestrune.net", Ini("DOMAIN"));
  EXPECT_EQ("pop.kestrune.net", Ini("POP3"));
  EXPECT_EQ("smtp.kestrune.net", Ini("SMTP"));
  EXPECT_EQ("news.kestrune.net", Ini("NNTP"));
  EXPECT_EQ("http://www.kestrune.net/", Ini("HOMEPAGE"));
  // Only the length is checked: the two characters of "pw" are stored as three.
  EXPECT_EQ(3u, Ini("ENCRYPT_REGPASSWORD").size());
  // The record keeps the number whole; it is split at the first dash just for the dial-up entry,
  // into "718" and "555-0123".
  EXPECT_EQ("718-555-0123", Ini("FINDPOPNUMBER"));

  // The dial-up entry gets the split number, the name servers and the account.
  krnhtest::PbEntry entry;
  ASSERT_TRUE(book.FindEntry(ProviderDialUpEntry, &entry));
  // Must come before the memcpy, which would read past the end of a shorter entry. Copying into a
  // real RASENTRY also avoids depending on how the byte buffer is aligned.
  ASSERT_GE(entry.entry.size(), sizeof(RASENTRY));
  RASENTRY ras;
  memcpy(&ras, entry.entry.data(), sizeof ras);
  EXPECT_STREQ("718", ras.szAreaCode);
  EXPECT_STREQ("555-0123", ras.szLocalPhoneNumber);
  EXPECT_EQ(10, ras.ipaddrDns.a);
  EXPECT_EQ(1, ras.ipaddrDns.d);
  EXPECT_EQ(2, ras.ipaddrDnsAlt.d);
  ASSERT_TRUE(entry.hasDialParams);
  ASSERT_GE(entry.dialParams.size(), sizeof(RASDIALPARAMS));
  RASDIALPARAMS dial;
  memcpy(&dial, entry.dialParams.data(), sizeof dial);
  EXPECT_STREQ("jsmith", dial.szUserName);
  EXPECT_STREQ("pw", dial.szPassword);

  // Navigator's mail password is the account's password field.
  EXPECT_EQ("pw", RegText(HKEY_CURRENT_USER, "Software\\Netscape\\Netscape Navigator\\Mail", "POP Password"));
}

// Nothing at all happens unless the file can be read.
class NothingAppliedTest : public RunTest {
 protected:
  // Looks for the record both in the host directory and in the Windows directory, because the run
  // uses the second when no host directory is known. The scratch listing must be taken after the
  // delivered file is written and before the run.
  void ExpectUntouched(krnhtest::TopWindow& browser, const std::vector<std::string>& scratchBefore) {
    EXPECT_FALSE(Machine::Exists(HostIni()));
    EXPECT_FALSE(Machine::Exists(machine_.WindowsDir() + "\\hostcfg.ini"));
    EXPECT_EQ(kUnchanged, AutodialState());
    EXPECT_FALSE(Machine::Exists(BookmarkFile()));
    EXPECT_EQ(scratchBefore, Machine::ListTree(Machine::Scratch()));
    // Pumps the messages first, so a close that was posted would show here and not go unnoticed.
    EXPECT_FALSE(browser.PumpUntilIdle());
  }
};

TEST_F(NothingAppliedTest, MissingFile) {
  krnhtest::TopWindow browser("Netscape - [sign-up]");
  // A valid file waits under the usual name, so a run that ignored the path it was given would
  // leave a "reject" behind.
  ASSERT_TRUE(Machine::WriteFile(DeliveredFile(), "MODE=Cancel\n"));
  auto before = Machine::ListTree(Machine::Scratch());
  std::string missing = std::string(Machine::Scratch()) + "\\missing.acf";
  ApplyAutoConfigFile(&instance_, missing.c_str());
  ExpectUntouched(browser, before);
}

TEST_F(NothingAppliedTest, EmptyAndNullPath) {
  krnhtest::TopWindow browser("Netscape - [sign-up]");
  ASSERT_TRUE(Machine::WriteFile(DeliveredFile(), "MODE=Cancel\n"));
  auto before = Machine::ListTree(Machine::Scratch());
  // Both calls come before the one check, so an effect of either would be seen.
  ApplyAutoConfigFile(&instance_, "");
  ApplyAutoConfigFile(&instance_, nullptr);
  ExpectUntouched(browser, before);
}

TEST_F(NothingAppliedTest, NullInstance) {
  krnhtest::TopWindow browser("Netscape - [sign-up]");
  ASSERT_TRUE(Machine::WriteFile(DeliveredFile(), "MODE=Cancel\nFOLDER=F\nBOOK=http://a/, A\n"));
  auto before = Machine::ListTree(Machine::Scratch());
  // The path is valid and the file has a mode, a folder and a bookmark, so the null instance is
  // the one thing that can stop the run. It must do so before the file is read, since reading
  // would add the bookmark and delete the file.
  ApplyAutoConfigFile(nullptr, DeliveredFile().c_str());
  ExpectUntouched(browser, before);
  EXPECT_TRUE(Machine::Exists(DeliveredFile()));
}

// A file in which no line is taken for a key is read and deleted, and that is all: a
// cut-off download must not wipe the subscriber's account and settings.
struct NoLineCase {
  const char* name;
  std::string bytes;
};

// Takes its text by value and changes that copy, so the caller's string keeps its newlines.
std::string CrOnly(std::string text) {
  for (char& c : text)
    if (c == '\n') c = '\r';
  return text;
}

// A complete sign-up that would change the account, start page and bookmarks if read normally; the
// table below turns it into forms in which no line is recognised. It must be defined above that
// table, which uses it while being built.
const std::string kSignup =
    std::string("MODE=Configuration\n") + kAccount + "FOLDER=Kestrune\nBOOK=http://k/, K\nBOOKEND=\n";

class NoLineAppliedTest : public RunTest, public ::testing::WithParamInterface<NoLineCase> {
 protected:
  // A subscriber set up by an earlier run.
  void SetUp() override {
    // The override replaces the base version, so it has to be called by hand, and first: it sets
    // up the host software whose record is filled next.
    RunTest::SetUp();
    for (const char* kv : {"REGISTERED=NO", "REGUSERID=olduser", "DNS1=10.9.9.9", "HOMEPAGE=http://mine/"}) {
      std::string pair = kv;
      ASSERT_TRUE(
          Machine::WriteIni(HostIni(), kSection, pair.substr(0, pair.find('=')), pair.substr(pair.find('=') + 1)));
    }
    ASSERT_TRUE(Machine::SetString(HKEY_CURRENT_USER, kIeMain, "Start Page", "http://mine/"));
    ASSERT_TRUE(Machine::SetString(HKEY_CURRENT_USER, kNavMain, "Home Page", "http://mine/"));
  }
};

TEST_P(NoLineAppliedTest, FileDeletedAndNothingElseChanged) {
  krnhtest::PhoneBook book;
  krnhtest::TopWindow browser("Netscape - [Kestrune sign-up]");
  std::string ini;
  // Kept as the file's full text, so a rewritten or added key is noticed even if no check names
  // it.
  ASSERT_TRUE(Machine::ReadFile(HostIni(), &ini));
  ASSERT_TRUE(Machine::WriteFile(DeliveredFile(), GetParam().bytes));
  auto before = Machine::ListTree(Machine::Scratch());
  auto delivered = std::find(before.begin(), before.end(), "signup.acf");
  // Stops the test if the file is not in the listing, because erasing the end iterator is
  // undefined.
  ASSERT_NE(before.end(), delivered);
  // The delivered file is the one entry the run may remove, so it is taken out of the expected
  // listing and the rest must match exactly.
  before.erase(delivered);

  ApplyAutoConfigFile(&instance_, DeliveredFile().c_str());

  EXPECT_FALSE(Machine::Exists(DeliveredFile()));
  EXPECT_EQ(before, Machine::ListTree(Machine::Scratch()));
  EXPECT_EQ(ini, configtest::ReadAll(HostIni())) << "the host INI record";
  EXPECT_FALSE(Machine::Exists(BookmarkFile()));
  EXPECT_EQ("http://mine/", RegText(HKEY_CURRENT_USER, kIeMain, "Start Page"));
  EXPECT_EQ("http://mine/", RegText(HKEY_CURRENT_USER, kNavMain, "Home Page"));
  EXPECT_EQ(kUnchanged, AutodialState());
  // Checks the recorded calls and not just the result, so an attempt that changed nothing would
  // fail as well.
  EXPECT_TRUE(book.Calls().empty()) << "the dial-up entry was touched";
  EXPECT_FALSE(browser.PumpUntilIdle());
}

// Each row reaches the same end in its own way: no bytes, no newline to finish a line, or lines in
// which no key can be found.
const NoLineCase kNoLineCases[] = {
    {"Empty", ""},
    {"Utf16", configtest::Utf16(kSignup)},
    {"AllFF", std::string(2048, '\xff')},
    {"CarriageReturnLineEnds", CrOnly(kSignup)},
    {"Garbage", configtest::Bytes("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x02\0")},
    {"TextWithoutKeys", "<html><body>Please wait...</body></html>\n"},
    {"CutBeforeItsFirstLineEnd", "MODE=Configuration"},
};

INSTANTIATE_TEST_SUITE_P(Files, NoLineAppliedTest, ::testing::ValuesIn(kNoLineCases),
                         [](const ::testing::TestParamInfo<NoLineCase>& info) { return std::string(info.param.name); });

TEST_F(RunTest, ALoneBookLineRunsTheAccountStepsAsBefore) {
  // One line taken for a key is enough: the file is a sign-up, however thin.
  ASSERT_TRUE(Machine::WriteIni(HostIni(), kSection, "REGISTERED", "NO"));
  // There is no MODE and no POP3 line, so the account steps run and REGISTERED goes from "NO" to
  // "YES".
  Run("BOOK=\n");
  EXPECT_FALSE(Machine::Exists(DeliveredFile()));
  EXPECT_EQ("YES", Ini("REGISTERED"));
  // Empty and not "<missing>": the account steps do write fields the file never gave, as empty
  // texts. That is why files without any recognised line have to be stopped earlier.
  EXPECT_EQ("", Ini("REGUSERID"));
  EXPECT_EQ("", RegText(HKEY_CURRENT_USER, kIeMain, "Start Page"));
}

// A delivered file that cannot be removed (held open by another program) is emptied
// instead, so the password does not stay readable; it keeps its attributes, and the run
// does its work all the same.
class UnremovableFileTest : public RunTest, public ::testing::WithParamInterface<bool> {};

TEST_P(UnremovableFileTest, IsEmptiedAndTheRunGoesOn) {
  const bool readOnly = GetParam();
  ASSERT_TRUE(Machine::WriteFile(DeliveredFile(), "MODE=Cancel\nPASSWORD=Tr1al-only\n"));
  if (readOnly) {
    // Set after the write, which needs the file to be writable.
    ASSERT_TRUE(SetFileAttributesA(DeliveredFile().c_str(), FILE_ATTRIBUTE_READONLY));
  }
  {
    // Lives just for this block: it keeps the file from being removed during the run and is let go
    // before the test reads what is left.
    krnhtest::HeldFile held(DeliveredFile());
    ASSERT_TRUE(held.ok());
    ApplyAutoConfigFile(&instance_, DeliveredFile().c_str());
  }
  std::string left;
  ASSERT_TRUE(Machine::ReadFile(DeliveredFile(), &left)) << "the file cannot be removed, so it stays";
  EXPECT_EQ("", left) << "its password is gone";
  // Emptying a read-only file must not cost it the attribute, and a writable one must not gain it.
  EXPECT_EQ(readOnly, (GetFileAttributesA(DeliveredFile().c_str()) & FILE_ATTRIBUTE_READONLY) != 0);
  EXPECT_EQ("reject", Ini("USERCHOICE"));
  EXPECT_EQ(kOff, AutodialState());
}
// Bool() supplies false and then true, and the lambda turns them into the names Writable and
// ReadOnly.
INSTANTIATE_TEST_SUITE_P(Files, UnremovableFileTest, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
  return std::string(info.param ? "ReadOnly" : "Writable");
});

// Where the record goes.
TEST_F(RunTest, HostDirWithoutFinalBackslash) {
  // HostDir() ends in a backslash, so dropping the last character gives the same directory without
  // one.
  std::string dir = HostDir().substr(0, HostDir().size() - 1);
  ASSERT_TRUE(Machine::WriteIni(configtest::WinIni(machine_), ProviderHostSoftwareSection, "KRNHostDir", dir));
  Run(std::string("MODE=Configuration\n") + kAccount);
  EXPECT_EQ("accept", Ini("USERCHOICE", dir + "\\hostcfg.ini"));
  EXPECT_EQ("jsmith", Ini("REGUSERID", dir + "\\hostcfg.ini"));
  // Joining the two without a separator would turn C:\Host into C:\Hosthostcfg.ini, a file beside
  // the directory instead of in it.
  EXPECT_FALSE(Machine::Exists(dir + "hostcfg.ini"));
}

TEST_F(RunTest, EmptyHostDirUsesTheWindowsDirectory) {
  // The entry is present but empty, unlike the next test, where the App Paths key is gone; both
  // must end in the Windows directory.
  ASSERT_TRUE(Machine::WriteIni(configtest::WinIni(machine_), ProviderHostSoftwareSection, "KRNHostDir", ""));
  Run(std::string("MODE=Configuration\n") + kAccount);
  std::string inWindows = machine_.WindowsDir() + "\\hostcfg.ini";
  EXPECT_EQ("accept", Ini("USERCHOICE", inWindows));
  EXPECT_EQ("YES", Ini("REGISTERED", inWindows));
  EXPECT_FALSE(Machine::Exists(HostIni()));
}

TEST_F(RunTest, NoAppPathsKeyUsesTheWindowsDirectory) {
  ASSERT_TRUE(Machine::DeleteTree(HKEY_LOCAL_MACHINE, configtest::AppPathsKey()));
  Run("MODE=Cancel\n");
  EXPECT_EQ("reject", Ini("USERCHOICE", machine_.WindowsDir() + "\\hostcfg.ini"));
  EXPECT_FALSE(Machine::Exists(HostIni()));
}

// The window close.
TEST_F(RunTest, CloseReachesOnlyTheFirstNetscapeWindowInZOrder) {
  krnhtest::TopWindow older("Netscape - [older]");
  krnhtest::TopWindow other("Kestrune Host Software");
  krnhtest::TopWindow newer("Netscape - [newer]");
  // Differs from the searched title in case only, so it checks that the title match is
  // case-sensitive.
  krnhtest::TopWindow lower("netscape - [lower case]");

  // Which of the two comes first from the top of the Z order.
  HWND first = nullptr;
  // GW_CHILD of the desktop gives the topmost top-level window and GW_HWNDNEXT the one below it,
  // so the first of the two met is the higher one. The order is looked up because creation order
  // does not guarantee it.
  for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w && !first; w = GetWindow(w, GW_HWNDNEXT))
    if (w == older.hwnd() || w == newer.hwnd()) first = w;
  ASSERT_NE(nullptr, first);
  krnhtest::TopWindow& target = first == older.hwnd() ? older : newer;
  krnhtest::TopWindow& spared = first == older.hwnd() ? newer : older;
  // Comes before the close, so that if the desktop holds some other matching window higher up, the
  // test stops without closing it.
  ASSERT_EQ(first, FindWindowByTitle("Netscape -"));

  CloseBrowserWindow();
  EXPECT_FALSE(Received(target, WM_CLOSE));  // posted, not sent
  EXPECT_TRUE(target.PumpUntilIdle());
  EXPECT_TRUE(target.closed());
  EXPECT_FALSE(spared.closed());
  EXPECT_FALSE(Received(spared, WM_CLOSE));
  EXPECT_FALSE(Received(other, WM_CLOSE));
  EXPECT_FALSE(Received(lower, WM_CLOSE));
}

TEST_F(RunTest, CloseWithoutNetscapeWindowPostsNothing) {
  // Its title lacks the Netscape prefix, so although Cancel asks for a close there is no window to
  // post it to, and this one must not be taken instead.
  krnhtest::TopWindow other("Kestrune Host Software");
  Run("MODE=Cancel\n");
  EXPECT_FALSE(other.PumpUntilIdle());
  EXPECT_FALSE(Received(other, WM_CLOSE));
}

}  // namespace
