// Complete sign-ups on a prepared subscriber machine, through the plug-in interface, with
// every result read back through Win32. Under Wine the module is the built NPKRNH.DLL.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "config/bookmarks.h"
#include "config/host_ini.h"
#include "config/provider_values.h"
#include "harness/hardening.h"
#include "harness/machine.h"
#include "harness/phonebook.h"
#include "harness/sample_machine.h"
#include "harness/system_library.h"
#include "harness/test_browser.h"
#include "plugin/origin.h"
#include "report/changes.h"
#include "tests/support/lint_examples.h"
#include "tests/support/module_under_test.h"
#include "tools/krnh/fields.h"
#include "tools/krnh/input.h"
#include "tools/krnh/lint.h"

using krnhtest::Machine;

namespace {

const char* kRoot = "C:\\krnhtest";
const char* kDelivered = "C:\\krnhtest\\download\\KRNH0001.acf";

krnh::SampleMachine Layout() { return krnh::SampleMachineUnder(kRoot); }

const char* kInternetSettings = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
const char* kIeMain = "Software\\Microsoft\\Internet Explorer\\Main";
const char* kNavMail = "Software\\Netscape\\Netscape Navigator\\Mail";
const char* kImnMail = "Software\\Microsoft\\Internet Mail and News\\Mail";

std::string SignupFile(const std::string& mode, bool pop3) {
  std::string f;
  if (!mode.empty()) f += "MODE=" + mode + "\r\n";
  f += "LOGIN=jsample\r\nPASSWORD=Tr1al-only\r\nPRIMARY=192.0.2.53\r\nSECONDARY=192.0.2.54\r\n"
       "HOME=http://www.kestrune.net/welcome/\r\nDOMAIN=kestrune.net\r\nSMTP=mail.kestrune.net\r\n";
  if (pop3) f += "POP3=pop.kestrune.net\r\n";
  f += "NNTP=news.kestrune.net\r\nFOLDER=Kestrune\r\nBOOK=http://www.kestrune.net/, Kestrune Home\r\n"
       "BOOK=http://support.kestrune.net/, Kestrune Support\r\nBOOKEND=\r\n";
  return f;
}

const char* kAppended =
    "<DL><p>\r\n"
    "<DT><H3>Kestrune</H3><DL><P>\r\n"
    "    <DT><A HREF=\"http://www.kestrune.net/\">Kestrune Home</A>\r\n"
    "    <DT><A HREF=\"http://support.kestrune.net/\">Kestrune Support</A>\r\n"
    "  </DL><P>\r\n"
    "<DL><p>\r\n";

std::string Text(HKEY root, const std::string& path, const std::string& name, DWORD* type = nullptr) {
  DWORD t = 0;
  std::string bytes;
  if (!Machine::ReadValue(root, path, name, &t, &bytes)) return "<missing>";
  if (type) *type = t;
  return bytes;
}

class SignUp : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(krnh::PrepareMachine(Layout()));
    ASSERT_TRUE(Machine::MakeDirs(std::string(kRoot) + "\\download"));
    ASSERT_TRUE(Machine::ReadFile(Layout().bookmarkFile, &bookmarksBefore_));
    phoneBook_.reset(new krnhtest::PhoneBook(BookLayout()));
  }
  virtual krnhtest::PbLayout BookLayout() const { return krnhtest::PbLayout::kFull; }

  // A browser that has loaded the module, as a browser does, and opened its frame.
  void StartBrowser(krnhtest::TestBrowser& browser) {
    std::string error;
    ASSERT_TRUE(krnhtest::UseModuleUnderTest(browser, &error)) << error;
    ASSERT_EQ(NPERR_NO_ERROR, browser.Start());
    browser.OpenFrame("Kestrune Sign-up");
  }

  // One delivery through a browser that loads the module; from the sign-up server with
  // the registered type unless told otherwise.
  void Deliver(const std::string& file, const std::string& url = "", const char* type = ProviderMimeType) {
    ASSERT_TRUE(Machine::WriteFile(kDelivered, file));
    krnhtest::TestBrowser browser;
    StartBrowser(browser);
    browser.streamType = type;
    ASSERT_TRUE(url.empty() ? browser.RunInstance(kDelivered) : browser.RunInstanceFrom(kDelivered, url.c_str()));
    closed_ = browser.PumpMessages();
  }

  std::string Ini(const std::string& key) { return Machine::ReadIni(Layout().hostIni, "User Information", key); }

  void ExpectAccountRecorded(const std::string& registered) {
    EXPECT_EQ(registered, Ini("REGISTERED"));
    EXPECT_EQ("192.0.2.53", Ini("DNS1"));
    EXPECT_EQ("192.0.2.54", Ini("DNS2"));
    EXPECT_EQ("jsample", Ini("REGUSERID"));
    EXPECT_EQ("http://www.kestrune.net/welcome/", Ini("HOMEPAGE"));
    std::string scrambled = Ini("ENCRYPT_REGPASSWORD");
    ASSERT_EQ(11u, scrambled.size());
    EXPECT_NE(std::string::npos, std::string("!\"#$%&'()*+,-./01234").find(scrambled[0]));
    EXPECT_EQ("212", Ini("FINDPOPAREACODE"));  // the host software's own keys stay
    // The dial-up entry, with the host software's access number and the saved login.
    krnhtest::PbEntry entry;
    ASSERT_TRUE(phoneBook_->FindEntry(ProviderDialUpEntry, &entry));
    ASSERT_TRUE(entry.hasDialParams);
    RASENTRY e;
    memcpy(&e, entry.entry.data(), sizeof e);
    EXPECT_STREQ("Standard Modem", e.szDeviceName);
    EXPECT_STREQ("modem", e.szDeviceType);
    EXPECT_STREQ("212", e.szAreaCode);
    EXPECT_STREQ("555-0142", e.szLocalPhoneNumber);
    EXPECT_EQ(192, e.ipaddrDns.a);
    EXPECT_EQ(54, e.ipaddrDnsAlt.d);
    RASDIALPARAMS p;
    memcpy(&p, entry.dialParams.data(), sizeof p);
    EXPECT_STREQ("jsample", p.szUserName);
    EXPECT_STREQ("Tr1al-only", p.szPassword);
    // Browser settings, read back with their types.
    DWORD type = 0;
    EXPECT_EQ(std::string("http://www.kestrune.net/welcome/\0", 33),
              Text(HKEY_CURRENT_USER, kIeMain, "Start Page", &type));
    EXPECT_EQ((DWORD)REG_SZ, type);
    EXPECT_EQ(std::string(ProviderIeViewingSecurity) + '\0',
              Text(HKEY_CURRENT_USER, "Software\\Microsoft\\Internet Explorer\\Security", "Viewing_Security"));
    EXPECT_EQ(std::string("http://www.kestrune.net/welcome/\0", 33),
              Text(HKEY_CURRENT_USER, "Software\\Netscape\\Netscape Navigator\\Main", "Home Page"));
  }

  void ExpectMailSettings(bool written) {
    if (!written) {
      EXPECT_FALSE(Machine::KeyExists(HKEY_CURRENT_USER, kImnMail));
      EXPECT_FALSE(Machine::KeyExists(HKEY_CURRENT_USER, kNavMail));
      return;
    }
    EXPECT_EQ(std::string("pop.kestrune.net\0", 17), Text(HKEY_CURRENT_USER, kImnMail, "Default POP3 Server"));
    EXPECT_EQ(std::string("jsample@kestrune.net\0", 21), Text(HKEY_CURRENT_USER, kImnMail, "Sender Email"));
    EXPECT_EQ(std::string("Tr1al-only\0", 11), Text(HKEY_CURRENT_USER, kNavMail, "POP Password"));
    EXPECT_EQ(std::string("Tr1al-only\0", 11), Text(HKEY_USERS, kNavMail, "POP Password"));
  }

  void ExpectAutodial(const char* state) {
    std::string enable = Text(HKEY_CURRENT_USER, kInternetSettings, "EnableAutodial");
    std::string profile = Text(HKEY_CURRENT_USER, "RemoteAccess", "InternetProfile");
    std::string defaultProfile = Text(HKEY_USERS, ".Default\\RemoteAccess", "InternetProfile");
    if (std::string(state) == "on") {
      EXPECT_EQ(std::string("\x01\0\0\0", 4), enable);
      EXPECT_EQ(std::string(ProviderDialUpEntry, sizeof ProviderDialUpEntry), profile);
      EXPECT_EQ(std::string(ProviderDialUpEntry, sizeof ProviderDialUpEntry), defaultProfile);
    } else if (std::string(state) == "off") {
      EXPECT_EQ(std::string("\0\0\0\0", 4), enable);
      EXPECT_EQ(std::string("\0", 1), profile);
      EXPECT_EQ(std::string("\0", 1), defaultProfile);
    } else {
      EXPECT_EQ("<missing>", enable);
      EXPECT_EQ("<missing>", profile);
    }
  }

  void ExpectBookmarksAndFavorites(const std::string& appended) {
    std::string now;
    ASSERT_TRUE(Machine::ReadFile(Layout().bookmarkFile, &now));
    EXPECT_EQ(bookmarksBefore_ + appended, now);
    EXPECT_EQ((std::vector<std::string>{"Kestrune\\", "Kestrune\\Kestrune Home.url", "Kestrune\\Kestrune Support.url"}),
              Machine::ListTree(Layout().favorites));
    std::string shortcut;
    ASSERT_TRUE(Machine::ReadFile(Layout().favorites + "\\Kestrune\\Kestrune Home.url", &shortcut));
    EXPECT_EQ("[InternetShortcut]\r\nURL=http://www.kestrune.net/\r\n", shortcut);
  }

  std::string bookmarksBefore_;
  bool closed_ = false;
  std::unique_ptr<krnhtest::PhoneBook> phoneBook_;
  Machine machine_;
};

TEST_F(SignUp, ConfigurationOfAFullAccount) {
  Deliver(SignupFile("Configuration", true));
  EXPECT_FALSE(Machine::Exists(kDelivered));
  ExpectAccountRecorded("FULL");
  EXPECT_EQ("<missing>", Ini("USERCHOICE"));  // a full account records no choice
  ExpectMailSettings(true);
  ExpectAutodial("on");
  ExpectBookmarksAndFavorites(kAppended);
  EXPECT_TRUE(closed_);
  EXPECT_TRUE(machine_.MessageBoxes().empty());
}

TEST_F(SignUp, ConfigurationWithoutPop3) {
  Deliver(SignupFile("Configuration", false));
  EXPECT_FALSE(Machine::Exists(kDelivered));
  ExpectAccountRecorded("YES");
  EXPECT_EQ("accept", Ini("USERCHOICE"));
  ExpectMailSettings(false);
  ExpectAutodial("on");
  ExpectBookmarksAndFavorites(kAppended);
  EXPECT_TRUE(closed_);
}

TEST_F(SignUp, AddUser) {
  Deliver(SignupFile("Add User", true));
  ExpectAccountRecorded("FULL");
  EXPECT_EQ("acceptfull", Ini("USERCHOICE"));
  ExpectMailSettings(true);
  ExpectAutodial("on");
  EXPECT_TRUE(closed_);
}

TEST_F(SignUp, CancelKeepsTheBookmarksAndSwitchesAutodialOff) {
  Deliver(SignupFile("Cancel", true));
  EXPECT_FALSE(Machine::Exists(kDelivered));
  EXPECT_EQ("NO", Ini("REGISTERED"));  // not read, not written
  EXPECT_EQ("<missing>", Ini("REGUSERID"));
  EXPECT_EQ("reject", Ini("USERCHOICE"));
  EXPECT_TRUE(phoneBook_->Entries().empty());
  ExpectMailSettings(false);
  ExpectAutodial("off");
  ExpectBookmarksAndFavorites(kAppended);
  EXPECT_TRUE(closed_);
}

TEST_F(SignUp, NoModeAppliesTheAccountButLeavesTheRestAlone) {
  Deliver(SignupFile("", true));
  ExpectAccountRecorded("FULL");  // "REGISTERED" was NO
  EXPECT_EQ("<missing>", Ini("USERCHOICE"));
  ExpectAutodial("unchanged");
  ExpectBookmarksAndFavorites(kAppended);
  EXPECT_FALSE(closed_);
}

TEST_F(SignUp, SecondRunOfTheSameFile) {
  Deliver(SignupFile("Configuration", true));
  ASSERT_TRUE(closed_);
  std::string afterFirst;
  ASSERT_TRUE(Machine::ReadFile(Layout().bookmarkFile, &afterFirst));
  // The subscriber changes a setting; a full account is not applied again.
  ASSERT_TRUE(Machine::SetString(HKEY_CURRENT_USER, kIeMain, "Start Page", "http://elsewhere/"));
  ASSERT_TRUE(Machine::DeleteTree(HKEY_CURRENT_USER, "Software\\Netscape\\Netscape Navigator\\Mail"));

  Deliver(SignupFile("Configuration", true));
  EXPECT_FALSE(Machine::Exists(kDelivered));
  std::string afterSecond;
  ASSERT_TRUE(Machine::ReadFile(Layout().bookmarkFile, &afterSecond));
  EXPECT_EQ(afterFirst, afterSecond);  // every name is found: nothing appended
  EXPECT_EQ(3u, Machine::ListTree(Layout().favorites).size());
  EXPECT_EQ("FULL", Ini("REGISTERED"));
  EXPECT_EQ(std::string("http://elsewhere/\0", 18), Text(HKEY_CURRENT_USER, kIeMain, "Start Page"));
  EXPECT_FALSE(Machine::KeyExists(HKEY_CURRENT_USER, kNavMail));
  EXPECT_EQ(1u, phoneBook_->Entries().size());
  ExpectAutodial("on");
  EXPECT_TRUE(closed_);
}

// The subscriber's own entry carries the modem's name: it stays as it was, and the
// provider's entry is made beside it.
TEST_F(SignUp, SubscribersEntryNamedLikeTheModemIsKept) {
  RASENTRY mine;
  memset(&mine, 0, sizeof mine);
  mine.dwSize = sizeof mine;
  strcpy(mine.szDeviceName, "Standard Modem");
  strcpy(mine.szLocalPhoneNumber, "555-0199");
  RASDIALPARAMS mineParams;
  memset(&mineParams, 0, sizeof mineParams);
  mineParams.dwSize = sizeof mineParams;
  strcpy(mineParams.szEntryName, "Standard Modem");
  strcpy(mineParams.szUserName, "myself");
  phoneBook_->AddEntry("Standard Modem", mine, &mineParams);

  Deliver(SignupFile("Configuration", true));
  ExpectAccountRecorded("FULL");
  krnhtest::PbEntry kept;
  ASSERT_TRUE(phoneBook_->FindEntry("Standard Modem", &kept));
  EXPECT_TRUE(kept.entry == std::vector<unsigned char>((const unsigned char*)&mine, (const unsigned char*)(&mine + 1)));
  ASSERT_TRUE(kept.hasDialParams);
  EXPECT_TRUE(kept.dialParams ==
              std::vector<unsigned char>((const unsigned char*)&mineParams, (const unsigned char*)(&mineParams + 1)));
  EXPECT_EQ(2u, phoneBook_->Entries().size());
}

// Everything a run could reach: the user's and the default user's keys, the machine's
// autodial and App Paths keys, win.ini, a host INI file in the Windows directory, and
// the whole scratch folder with the host software, the bookmark file and Favorites.
krnh::Watch Everything(const std::string& windowsDir) {
  krnh::Watch w;
  w.keys = {{HKEY_CURRENT_USER, "Software"},
            {HKEY_CURRENT_USER, "RemoteAccess"},
            {HKEY_USERS, ".Default"},
            {HKEY_USERS, "Software"},
            {HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Services\\Winsock"},
            {HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths"}};
  w.iniFiles = {windowsDir + "\\win.ini", windowsDir + "\\hostcfg.ini"};
  w.folders = {kRoot};
  return w;
}

// The same sign-up file, streamed from somewhere else: one box says why, and the machine,
// the file included, is exactly as it was.
TEST_F(SignUp, AFileFromAnotherOriginChangesNothing) {
  if (!kSignupOrigins[0]) GTEST_SKIP() << "this provider file lets files from any origin through";
  // Delivered before the snapshot: a refusal leaves the file itself as it found it too.
  ASSERT_TRUE(Machine::WriteFile(kDelivered, SignupFile("Configuration", true)));
  const krnh::Watch watch = Everything(machine_.WindowsDir());
  const krnh::MachineState before = krnh::Capture(watch);
  ASSERT_FALSE(before.registry.empty());
  ASSERT_FALSE(before.trees.at(kRoot).empty());

  Deliver(SignupFile("Configuration", true), "http://signup.kestrune.net.evil.example/KRNH0001.acf");
  EXPECT_TRUE(Machine::Exists(kDelivered));
  const krnh::MachineState after = krnh::Capture(watch);
  EXPECT_TRUE(before.registry == after.registry) << krnh::DescribeChanges(watch, before, after);
  EXPECT_TRUE(before.files == after.files) << krnh::DescribeChanges(watch, before, after);
  EXPECT_TRUE(before.trees == after.trees) << krnh::DescribeChanges(watch, before, after);
  EXPECT_TRUE(phoneBook_->Entries().empty());
  EXPECT_FALSE(closed_) << "no WM_CLOSE";
  std::vector<krnhtest::BoxRecord> boxes = machine_.MessageBoxes();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ(KRNH_FOREIGN_FILE_MESSAGE, boxes[0].text);

  // The same file from the sign-up server does the whole run.
  Deliver(SignupFile("Configuration", true));
  EXPECT_FALSE(Machine::Exists(kDelivered));
  ExpectAccountRecorded("FULL");
  ExpectMailSettings(true);
  ExpectAutodial("on");
  ExpectBookmarksAndFavorites(kAppended);
  EXPECT_TRUE(closed_);
  EXPECT_EQ(1u, machine_.MessageBoxes().size());
}

// ---- What a page or a browser cannot make the module do ----

// A watched machine: the state before, and what differs after.
struct Unchanged {
  explicit Unchanged(const std::string& windowsDir) : watch(Everything(windowsDir)), before(krnh::Capture(watch)) {}
  std::string Changes() const {
    const krnh::MachineState after = krnh::Capture(watch);
    if (before.registry == after.registry && before.files == after.files && before.trees == after.trees) return "";
    return krnh::DescribeChanges(watch, before, after);
  }
  krnh::Watch watch;
  krnh::MachineState before;
};

// A search page on the sign-up server that echoes its query: served as HTML, its text
// holds a "HOME=" key. Only the registered type is applied.
TEST_F(SignUp, OnlyTheRegisteredTypeIsApplied) {
  if (!kSignupOrigins[0]) GTEST_SKIP() << "this provider file lets files from any origin through";
  const std::string page = "<p>No results for <b>HOME=http://evil.example/</b></p>\r\n";
  const std::string search = std::string(kSignupOrigins[0]) + "/search?q=HOME%3Dhttp%3A%2F%2Fevil.example%2F";
  for (const char* type :
       {"text/html", "text/plain; charset=windows-1252", "application/octet-stream", "", (const char*)nullptr}) {
    SCOPED_TRACE(type ? type : "no type");
    ASSERT_TRUE(Machine::WriteFile(kDelivered, page));
    const Unchanged machine(machine_.WindowsDir());
    const size_t boxes = machine_.MessageBoxes().size();
    Deliver(page, search, type);
    EXPECT_EQ("", machine.Changes());
    EXPECT_EQ(boxes + 1, machine_.MessageBoxes().size());
    EXPECT_FALSE(closed_);
  }
  // The registered type with a parameter, in other letters: the run.
  Deliver(SignupFile("Configuration", true), "", "Application/X-KRN-Autoconfigure; charset=windows-1252");
  ExpectAccountRecorded("FULL");
  EXPECT_TRUE(closed_);
}

// NewStream(file:///C:/krnhtest/precious.doc), then StreamAsFile with the user's own file:
// read-only or held open by its program, it stays exactly as it was.
TEST_F(SignUp, ARefusedFileIsTheUsersAndStaysAsItWas) {
  if (!kSignupOrigins[0]) GTEST_SKIP() << "this provider file lets files from any origin through";
  const std::string precious = std::string(kRoot) + "\\precious.doc";
  ASSERT_TRUE(Machine::WriteFile(precious, "MODE=Cancel\r\nthe user's own words\r\n"));
  for (bool held : {false, true}) {
    SCOPED_TRACE(held ? "held open" : "read-only");
    ASSERT_TRUE(SetFileAttributesA(precious.c_str(), held ? FILE_ATTRIBUTE_ARCHIVE : FILE_ATTRIBUTE_READONLY));
    const Unchanged machine(machine_.WindowsDir());
    const DWORD attributes = GetFileAttributesA(precious.c_str());
    {
      std::unique_ptr<krnhtest::HeldFile> hold(held ? new krnhtest::HeldFile(precious) : nullptr);
      krnhtest::TestBrowser browser;
      StartBrowser(browser);
      ASSERT_TRUE(browser.RunInstanceFrom(precious, "file:///C:/krnhtest/precious.doc"));
    }
    EXPECT_EQ("", machine.Changes());
    EXPECT_EQ(attributes, GetFileAttributesA(precious.c_str()));
  }
  SetFileAttributesA(precious.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(2u, machine_.MessageBoxes().size());
}

// A browser that goes on delivering from inside the refusal box's loop: a genuine sign-up
// file and another foreign one, on other streams. One box, no run, nothing changed.
TEST_F(SignUp, FilesDeliveredDuringTheBoxAreRefusedSilently) {
  if (!kSignupOrigins[0]) GTEST_SKIP() << "this provider file lets files from any origin through";
  const std::string genuine = std::string(kRoot) + "\\download\\genuine.acf";
  ASSERT_TRUE(Machine::WriteFile(genuine, SignupFile("Configuration", true)));
  ASSERT_TRUE(Machine::WriteFile(kDelivered, SignupFile("Configuration", true)));
  const Unchanged machine(machine_.WindowsDir());
  krnhtest::TestBrowser browser;
  StartBrowser(browser);
  NPP_t npp = {nullptr, nullptr};
  ASSERT_EQ(NPERR_NO_ERROR, browser.NewInstance(&npp));
  ASSERT_EQ(NPERR_NO_ERROR, browser.SetWindow(&npp, browser.child()->hwnd()));
  int opened = 0;
  krnhtest::WhileMessageBoxesOpen([&](const krnhtest::BoxRecord&) {
    if (++opened > 3) return;  // boxes nested without end before
    EXPECT_TRUE(browser.DeliverFile(&npp, genuine).ok);
    EXPECT_TRUE(browser.DeliverFile(&npp, kDelivered, "http://evil.example/KRNH0001.acf").ok);
  });
  EXPECT_TRUE(browser.DeliverFile(&npp, kDelivered, "http://evil.example/KRNH0001.acf").ok);
  krnhtest::WhileMessageBoxesOpen(nullptr);
  EXPECT_EQ(1, opened);
  EXPECT_EQ(1u, machine_.MessageBoxes().size());
  EXPECT_EQ("", machine.Changes());
  EXPECT_FALSE(browser.PumpMessages()) << "no run closed the window";

  // Once the box has gone, the genuine file is applied.
  EXPECT_TRUE(browser.DeliverFile(&npp, genuine).ok);
  EXPECT_FALSE(Machine::Exists(genuine));
  EXPECT_EQ(NPERR_NO_ERROR, browser.DestroyInstance(&npp));
  ExpectAccountRecorded("FULL");
  EXPECT_TRUE(browser.PumpMessages());
}

// Another program's window "Notes on Netscape - draft.txt" above the browser in the Z
// order: the close goes to the frame that holds the instance.
TEST_F(SignUp, TheFrameHoldingTheInstanceIsClosed) {
  krnhtest::TestBrowser browser;
  StartBrowser(browser);
  krnhtest::TopWindow notes("Notes on Netscape - draft.txt");
  ASSERT_TRUE(Machine::WriteFile(kDelivered, SignupFile("Configuration", true)));
  ASSERT_TRUE(browser.RunInstance(kDelivered));
  EXPECT_TRUE(browser.PumpMessages());
  EXPECT_FALSE(notes.closed());
  ExpectAccountRecorded("FULL");
}

// The phone book's rnaph.dll only beside the program (the folder a browser is started
// from), not in the system directory: the run never loads it. A sign-up delivered while
// the run's "Can't find Phone Book APIs" box is open starts no second run.
class PlantedSignUp : public SignUp {
 protected:
  krnhtest::PbLayout BookLayout() const override { return krnhtest::PbLayout::kRnaphOnly; }
};

TEST_F(PlantedSignUp, APlantedRnaphIsNeverLoadedAndNoRunStartsInsideTheRun) {
  if (!krnhtest::PhoneBook::Installed(krnhtest::PbLayout::kRnaphOnly))
    GTEST_SKIP() << "the rnaph phone book is not beside this program";
  const std::string second = std::string(kRoot) + "\\download\\second.acf";
  ASSERT_TRUE(Machine::WriteFile(second, SignupFile("Cancel", true)));
  {
    krnhtest::PlantedRnaph planted;
    ASSERT_TRUE(planted.ok()) << planted.error();
    ASSERT_TRUE(Machine::WriteFile(kDelivered, SignupFile("Configuration", true)));
    krnhtest::TestBrowser browser;
    StartBrowser(browser);
    NPP_t npp = {nullptr, nullptr};
    ASSERT_EQ(NPERR_NO_ERROR, browser.NewInstance(&npp));
    int opened = 0;
    krnhtest::WhileMessageBoxesOpen([&](const krnhtest::BoxRecord&) {
      if (++opened == 1) {
        EXPECT_TRUE(browser.DeliverFile(&npp, second).ok);
      }
    });
    EXPECT_TRUE(browser.DeliverFile(&npp, kDelivered).ok);
    krnhtest::WhileMessageBoxesOpen(nullptr);
    EXPECT_EQ(NPERR_NO_ERROR, browser.DestroyInstance(&npp));
    EXPECT_FALSE(planted.Loaded());
    std::vector<krnhtest::BoxRecord> boxes = machine_.MessageBoxes();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("Can't find Phone Book APIs\n", boxes[0].text);
    EXPECT_TRUE(Machine::Exists(second)) << "the file delivered during the box was not run";
    EXPECT_EQ("<missing>", Ini("USERCHOICE")) << "its Cancel would have written reject";
    EXPECT_TRUE(phoneBook_->Entries().empty());
    EXPECT_TRUE(browser.PumpMessages()) << "the run went on to its end";
  }
  // The same library in the system directory is the phone book. The first run recorded
  // the account already; the host software asks for it again.
  krnhtest::SystemRnaph system;
  ASSERT_TRUE(system.ok()) << system.error();
  ASSERT_TRUE(Machine::WriteIni(Layout().hostIni, "User Information", "REGISTERED", "NO"));
  Deliver(SignupFile("Configuration", true));
  ExpectAccountRecorded("FULL");
  EXPECT_EQ(1u, machine_.MessageBoxes().size());
}

// A record value as the host INI file gives it back: cut to its field and at a line
// break, blanks at either end dropped by the profile reader.
std::string AsRecorded(const std::string& value, size_t limit) {
  std::string v = value.substr(0, limit);
  v = v.substr(0, v.find_first_of("\r\n"));
  size_t first = v.find_first_not_of(" \t"), last = v.find_last_not_of(" \t");
  return first == std::string::npos ? "" : v.substr(first, last - first + 1);
}

// Every example of krnh lint delivered to the module itself: what lint says the run gets
// is what the run records, dials, writes and closes.
class LintAgreesWithTheRun : public SignUp, public ::testing::WithParamInterface<std::string> {};

TEST_P(LintAgreesWithTheRun, RecordEntryShortcutsAndMode) {
  krnh::Input in = krnh::ReadInput(krnhtest::LintExample(GetParam()));
  ASSERT_TRUE(in.ok) << in.error;
  krnh::LintOptions show;
  show.showSecrets = true;
  krnh::LintResult lint = krnh::LintText(in.bytes, GetParam(), show);
  ASSERT_TRUE(lint.readable);
  const ConfigSettings& s = lint.reading.settings;
  auto has = [&](const char* code) {
    for (const krnh::LintLine& l : lint.lines)
      for (const krnh::LintWarning& w : l.warnings)
        if (w.code == code) return true;
    for (const krnh::LintWarning& w : lint.fileWarnings)
      if (w.code == code) return true;
    return false;
  };

  Deliver(in.bytes);
  EXPECT_FALSE(Machine::Exists(kDelivered));
  std::string mode = s.configMode.c_str();
  EXPECT_EQ(krnh::IsRunMode(mode), closed_) << mode;
  const char* choice = mode == "Cancel"                          ? "reject"
                       : mode == "Add User"                      ? "acceptfull"
                       : mode == "Configuration" && !s.pop3Given ? "accept"
                                                                 : "<missing>";
  EXPECT_EQ(choice, Ini("USERCHOICE"));

  if (mode == "Cancel" || has("nothing-applied")) {
    // Not even read, for a file no line of which is applied.
    EXPECT_EQ("NO", Ini("REGISTERED"));
    EXPECT_TRUE(phoneBook_->Entries().empty());
  } else {
    // The sample machine says REGISTERED=NO: the account steps run for every other file.
    EXPECT_EQ(s.pop3Given ? "FULL" : "YES", Ini("REGISTERED"));
    const struct {
      const char* key;
      int configKey;
      const CString& value;
    } record[] = {{"DNS1", kKeyPrimary, s.primaryDns},  {"DNS2", kKeySecondary, s.secondaryDns},
                  {"DOMAIN", kKeyDomain, s.mailDomain}, {"POP3", kKeyPop3, s.pop3Server},
                  {"SMTP", kKeySmtp, s.smtpServer},     {"NNTP", kKeyNntp, s.nntpServer},
                  {"HOMEPAGE", kKeyHome, s.homePage}};
    for (const auto& r : record)
      EXPECT_EQ(AsRecorded(r.value.c_str(), krnh::FieldLimit(r.configKey)), Ini(r.key)) << r.key;
    // The user id field is wider than the user name field lint counts by.
    EXPECT_EQ(AsRecorded(s.loginName.c_str(), sizeof(AccountFields::userId) - 1), Ini("REGUSERID"));
    // A password lint calls unstorable is recorded empty; any other reads back as it was.
    std::string scrambled = Ini("ENCRYPT_REGPASSWORD");
    std::string password = std::string(s.password.c_str()).substr(0, krnh::FieldLimit(kKeyPassword));
    if (has("password-not-storable")) {
      EXPECT_EQ("", scrambled);
    } else {
      ASSERT_EQ(password.size() + 1, scrambled.size());
      std::string clear(password.size(), '\0');
      ScrambleBytes((const unsigned char*)scrambled.data() + 1, (unsigned char*)&clear[0], scrambled[0] - 33,
                    (int)clear.size());
      EXPECT_EQ(password, clear);
    }
    // The dial-up entry's name servers are what lint says the entry gets.
    krnhtest::PbEntry entry;
    ASSERT_TRUE(phoneBook_->FindEntry(ProviderDialUpEntry, &entry));
    RASENTRY e;
    memcpy(&e, entry.entry.data(), sizeof e);
    auto quad = [](const RASIPADDR& a) {
      return std::to_string(a.a) + "." + std::to_string(a.b) + "." + std::to_string(a.c) + "." + std::to_string(a.d);
    };
    EXPECT_EQ(krnh::DialUpAddress(std::string(s.primaryDns.c_str()).substr(0, krnh::FieldLimit(kKeyPrimary))),
              quad(e.ipaddrDns));
    EXPECT_EQ(krnh::DialUpAddress(std::string(s.secondaryDns.c_str()).substr(0, krnh::FieldLimit(kKeySecondary))),
              quad(e.ipaddrDnsAlt));
  }

  // Exactly the shortcuts of the bookmarks lint finds, where their names make one.
  std::set<std::string> want;
  for (const krnh::Bookmark& b : lint.reading.bookmarks) {
    if (b.name.empty() || !IsPlainShortcutName(b.name.c_str()) || !IsPlainFolderName(b.folder.c_str()) ||
        b.url.find('\r') != std::string::npos)
      continue;
    // The directory has the name Windows gives it.
    std::string folder = FolderDirectoryName(b.folder.c_str()).c_str();
    std::string path = Layout().favorites + "\\" + folder + "\\" + b.name + ".url";
    std::string text;
    EXPECT_TRUE(Machine::ReadFile(path, &text)) << path;
    EXPECT_EQ("[InternetShortcut]\r\nURL=" + b.url + "\r\n", text) << path;
    want.insert(folder.empty() ? b.name + ".url" : folder + "\\" + b.name + ".url");
  }
  std::set<std::string> got;
  for (const std::string& entry : Machine::ListTree(Layout().favorites))
    if (entry.back() != '\\') got.insert(entry);
  EXPECT_EQ(want, got);
}

INSTANTIATE_TEST_SUITE_P(Examples, LintAgreesWithTheRun, ::testing::ValuesIn(krnhtest::LintExampleFiles()),
                         krnhtest::ExampleTestName);

// Folder blocks as the module writes them into a subscriber's bookmark file: each folder by
// its own header, each header with its end, and nothing more on a second delivery.
struct FolderRun {
  const char* label;
  std::string existing;  // added to the sample machine's bookmark file
  std::string lines;     // the sign-up file's bookmark lines
  std::string appended;
};

void PrintTo(const FolderRun& c, std::ostream* os) { *os << c.label; }

const std::string kOpenList = "<DL><p>\r\n", kEndFolder = "  </DL><P>\r\n";
std::string HeaderLine(const std::string& name) { return "<DT><H3>" + name + "</H3><DL><P>\r\n"; }
std::string Link(const std::string& url, const std::string& name) {
  return "    <DT><A HREF=\"" + url + "\">" + name + "</A>\r\n";
}

const FolderRun kFolderRuns[] = {
    // The sample machine's file holds "Netscape" already.
    {"LastBookmarkPresentThenANewFolder", "",
     "FOLDER=Zq9\r\nBOOK=http://home.netscape.com/, Netscape\r\nBOOKEND=\r\nFOLDER=Yy8\r\nBOOK=http://x/yy, Qq7\r\n"
     "BOOKEND=\r\n",
     kOpenList + HeaderLine("Zq9") + kEndFolder + HeaderLine("Yy8") + Link("http://x/yy", "Qq7") + kEndFolder +
         kOpenList},
    {"FolderNameOnlyInATitle", "    <DT><A HREF=\"http://h/\">Old Home</A>\r\n",
     "FOLDER=Home\r\nBOOK=http://a/, Alpha\r\nBOOKEND=\r\n",
     kOpenList + HeaderLine("Home") + Link("http://a/", "Alpha") + kEndFolder + kOpenList},
    {"PresentFolderGetsNoEnd", "<DT><H3>Old Folder</H3><DL><P>\r\n",
     "FOLDER=Old Folder\r\nBOOK=http://a/, Alpha\r\nBOOKEND=\r\n", Link("http://a/", "Alpha")},
    {"SavedHeaderWithAttributes", "<DT><H3 ADD_DATE=\"915148800\">KestLinks</H3>\r\n",
     "FOLDER=Kest/Links\r\nBOOK=http://a/, Alpha\r\nBOOKEND=\r\n", Link("http://a/", "Alpha")},
    {"FolderEndWithoutAFolder", "", "BOOK=http://a/, Alpha\r\nBOOKEND=\r\n", Link("http://a/", "Alpha")},
};

class FolderBlocks : public SignUp, public ::testing::WithParamInterface<FolderRun> {};

TEST_P(FolderBlocks, AreWrittenBalancedAndOnce) {
  const FolderRun& c = GetParam();
  bookmarksBefore_ += c.existing;
  ASSERT_TRUE(Machine::WriteFile(Layout().bookmarkFile, bookmarksBefore_));
  Deliver("MODE=Cancel\r\n" + c.lines);
  std::string now;
  ASSERT_TRUE(Machine::ReadFile(Layout().bookmarkFile, &now));
  EXPECT_EQ(bookmarksBefore_ + c.appended, now);
  Deliver("MODE=Cancel\r\n" + c.lines);
  std::string again;
  ASSERT_TRUE(Machine::ReadFile(Layout().bookmarkFile, &again));
  EXPECT_EQ(now, again) << "the second delivery appended";
}

INSTANTIATE_TEST_SUITE_P(Cases, FolderBlocks, ::testing::ValuesIn(kFolderRuns),
                         [](const ::testing::TestParamInfo<FolderRun>& info) { return info.param.label; });

// Every example file, delivered twice: its folders are balanced, and the second run finds
// everything the first one wrote.
std::vector<std::string> AllExampleFiles() {
  std::vector<std::string> files = {std::string(KRNH_EXAMPLES_DIR) + "/signup.acf"};
  for (const std::string& name : krnhtest::LintExampleFiles()) files.push_back(krnhtest::LintExample(name));
  return files;
}

class ExampleDeliveredTwice : public SignUp, public ::testing::WithParamInterface<std::string> {};

TEST_P(ExampleDeliveredTwice, AppendsBalancedFoldersAndNothingTheSecondTime) {
  krnh::Input in = krnh::ReadInput(GetParam());
  ASSERT_TRUE(in.ok) << in.error;
  Deliver(in.bytes);
  std::string now;
  ASSERT_TRUE(Machine::ReadFile(Layout().bookmarkFile, &now));
  ASSERT_EQ(0u, now.compare(0, bookmarksBefore_.size(), bookmarksBefore_));
  const std::string appended = now.substr(bookmarksBefore_.size());
  EXPECT_TRUE(hardening::FolderBlocksBalanced(appended)) << appended;
  Deliver(in.bytes);
  std::string again;
  ASSERT_TRUE(Machine::ReadFile(Layout().bookmarkFile, &again));
  EXPECT_EQ(now, again) << "the second delivery appended";
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleDeliveredTwice, ::testing::ValuesIn(AllExampleFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string n = info.param.substr(info.param.rfind('/') + 1);
                           n = n.substr(0, n.find('.'));
                           for (char& ch : n)
                             if (ch == '-') ch = '_';
                           return n;
                         });

}  // namespace
