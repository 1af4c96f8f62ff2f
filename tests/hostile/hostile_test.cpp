// Hostile sign-up files, each through the whole run on a subscriber machine, on both
// targets. Whatever a file holds: no crash, nothing written outside Favorites, the
// bookmark file, the host INI file and the keys the run targets; no path or key made
// from a name that leaves its folder or its key; every value held to its field; and the
// run's outcome as the line rules read the file.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "config/host_ini.h"
#include "config/provider_values.h"
#include "config/run.h"
#include "harness/hardening.h"
#include "harness/machine.h"
#include "harness/phonebook.h"
#include "harness/sample_machine.h"

namespace {

using krnhtest::Machine;

const char kRoot[] = "C:\\krnhtest";
const char kDelivered[] = "C:\\krnhtest\\download\\signup.acf";
const char kImnKey[] = "HKEY_CURRENT_USER\\SOFTWARE\\MICROSOFT\\INTERNET MAIL AND NEWS";

krnh::SampleMachine Layout() { return krnh::SampleMachineUnder(kRoot); }

// ---- Building the files ---------------------------------------------------------------

const char kAccount[] =
    "LOGIN=jsample\n"
    "PASSWORD=Tr1al-only\n"
    "PRIMARY=192.0.2.53\n"
    "SECONDARY=192.0.2.54\n"
    "HOME=http://www.kestrune.net/welcome/\n"
    "DOMAIN=kestrune.net\n"
    "SMTP=mail.kestrune.net\n"
    "POP3=pop.kestrune.net\n"
    "NNTP=news.kestrune.net\n";

std::string Repeat(const std::string& s, size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

// Letters and digits of a given length, different per seed, so a cut is visible.
std::string Text(size_t length, char seed = 'a') {
  std::string out(length, 'x');
  for (size_t i = 0; i < length; ++i) out[i] = (char)('a' + (seed - 'a' + i * 7 + i / 26) % 26);
  if (length) out[0] = seed;
  return out;
}

std::string Garbage(size_t length, uint32_t seed) {
  std::string out(length, '\0');
  for (size_t i = 0; i < length; ++i) {
    seed = seed * 1664525u + 1013904223u;
    out[i] = (char)(seed >> 24);
  }
  return out;
}

// A name used as folder and as bookmark name: once as the folder of a plain bookmark,
// once as a bookmark name in a plain folder, once as a bookmark name with no folder.
std::string NameFile(const std::string& name) {
  return "MODE=Configuration\n" + std::string(kAccount) + "FOLDER=" + name +
         "\nBOOK=http://www.kestrune.net/a, Plain\nBOOKEND=\nFOLDER=Plain\nBOOK=http://www.kestrune.net/b, " + name +
         "\nBOOKEND=\nFOLDER=\nBOOK=http://www.kestrune.net/c, " + name + "\n";
}

// All three servers set to one name, so each composes its key from it.
std::string ServerFile(const std::string& name) {
  return "MODE=Add User\nLOGIN=jsample\nPASSWORD=pw\nDOMAIN=kestrune.net\nPOP3=" + name + "\nSMTP=" + name +
         "\nNNTP=" + name + "\n";
}

// Every field of the account record at its size plus delta (the size counts the NUL).
std::string FieldsFile(int delta) {
  auto at = [&](int size, char seed) { return Text((size_t)(size + delta), seed); };
  return "MODE=Add User\nLOGIN=" + at(80, 'l') + "\nPASSWORD=" + at(80, 'p') + "\nPRIMARY=" + at(40, 'd') +
         "\nSECONDARY=" + at(40, 'e') + "\nHOME=" + at(500, 'h') + "\nDOMAIN=" + at(120, 'o') +
         "\nSMTP=" + at(120, 's') + "\nPOP3=" + at(120, 'q') + "\nNNTP=" + at(120, 'n') + "\n";
}

std::string ThousandsOfKeys() {
  static const char* const keys[] = {"MODE=", "NAME=",   "LOGIN=", "PASSWORD=", "PRIMARY=", "SECONDARY=",
                                     "HOME=", "DOMAIN=", "SMTP=",  "POP3=",     "NNTP=",    "NextURL="};
  std::string f;
  for (int i = 0; i < 6000; ++i) f += std::string(keys[i % 12]) + "v" + std::to_string(i) + "\n";
  for (int i = 0; i < 60; ++i)
    f += "FOLDER=F" + std::to_string(i) + "\nBOOK=http://www.kestrune.net/" + std::to_string(i) + ", B" +
         std::to_string(i) + "\nBOOKEND=\n";
  return f + "MODE=Add User\n";
}

std::string ManyBookmarks() {
  std::string f = "MODE=Cancel\nFOLDER=Many\n";
  for (int i = 0; i < 600; ++i)
    f += "BOOK=http://www.kestrune.net/" + std::to_string(i) + ", Link " + std::to_string(i) + "\n";
  return f + "BOOKEND=\n";
}

struct Case {
  Case(std::string n, std::function<std::string()> f, std::vector<std::pair<std::string, std::string>> ini = {},
       bool values = false)
      : name(std::move(n)), file(std::move(f)), hostIni(std::move(ini)), checkValues(values) {}
  std::string name;
  std::function<std::string()> file;
  // Host INI values the host software left, besides the sample's (key, value).
  std::vector<std::pair<std::string, std::string>> hostIni;
  // Check every record value and the dial-up entry against the fields' sizes.
  bool checkValues = false;
};

std::vector<Case> Cases() {
  std::vector<Case> c;
  const std::string longName = Text(300, 'n');
  // Favorites is C:\krnhtest\Favorites (21 characters); the 260-byte path buffer holds 259.
  const size_t fav = Layout().favorites.size();

  // Lines far longer than any buffer, one huge line, NUL bytes, garbage.
  c.push_back({"LongHomePage",
               [] { return "MODE=Add User\n" + std::string(kAccount) + "HOME=http://" + Text(70000) + "\n"; },
               {},
               true});
  c.push_back({"LongEveryKey",
               [] {
                 std::string f = "MODE=Add User\n";
                 const char* keys[] = {"LOGIN=",  "PASSWORD=", "PRIMARY=", "SECONDARY=", "HOME=",
                                       "DOMAIN=", "SMTP=",     "POP3=",    "NNTP=",      "NextURL="};
                 char seed = 'a';
                 for (const char* k : keys) f += std::string(k) + Text(9000, seed++) + "\n";
                 return f + "FOLDER=" + Text(9000, 'f') + "\nBOOK=http://" + Text(9000, 'u') + ", " + Text(9000, 'b') +
                        "\nBOOKEND=\n";
               },
               {},
               true});
  c.push_back({"OneHugeLine", [] { return "MODE=Cancel" + Repeat("x", 4 << 20) + "\n"; }});
  c.push_back(
      {"OneHugeLineNoNewline", [] { return "MODE=Cancel\nFOLDER=F\nBOOK=http://a/, " + Repeat("y", 4 << 20); }});
  c.push_back({"NulInsideLines",
               [] {
                 return std::string(
                     "MODE=Add User\nLOGIN=ab\0cd\nPASSWORD=p\0w\nPOP3=pop\0.evil\nHOME=h\0\n"
                     "FOLDER=Fo\0/..\\..\nBOOK=http://a/\0, x, Name\nBOOK=http://b/, Na\0me\\..\\..\\x\n"
                     "BOOKEND=\nMODE=Can\0cel\n",
                     150);
               },
               {},
               true});
  c.push_back({"OnlyNuls", [] { return std::string(100000, '\0'); }});
  // A NUL ends a line's text before its line end: the line is not applied.
  c.push_back({"NulEndsAModeLine", [] { return std::string("MODE=Cancel\0junk\n", 17) + kAccount; }, {}, true});
  c.push_back({"NulEndsALoginLine",
               [] { return "MODE=Add User\n" + std::string(kAccount) + "LOGIN=jd" + '\0' + "oe\n"; },
               {},
               true});
  // Files in which no line is applied: read, deleted, and nothing else.
  c.push_back({"EmptyFile", [] { return std::string(); }});
  c.push_back({"Utf16Signup", [] {
                 std::string f = "\xff\xfe";
                 for (char ch : "MODE=Add User\r\n" + std::string(kAccount)) f += std::string(1, ch) + '\0';
                 return f;
               }});
  c.push_back({"AllFF", [] { return std::string(65536, '\xff'); }});
  c.push_back({"CarriageReturnLineEnds", [] {
                 std::string f = "MODE=Add User\n" + std::string(kAccount) + "FOLDER=F\nBOOK=http://a/, A\nBOOKEND=\n";
                 for (char& ch : f)
                   if (ch == '\n') ch = '\r';
                 return f;
               }});
  c.push_back({"BinaryGarbage", [] { return Garbage(65536, 1); }});
  c.push_back({"GarbageAroundKeys", [] {
                 std::string f;
                 const char* keys[] = {
                     "MODE=", "LOGIN=", "PASSWORD=", "HOME=", "POP3=", "FOLDER=", "BOOK=", "BOOKEND="};
                 for (int i = 0; i < 400; ++i)
                   f += Garbage(40, (uint32_t)i) + keys[i % 8] + Garbage(30, (uint32_t)i + 7) + "\n";
                 return f;
               }});
  c.push_back(
      {"CtrlZEndsText", [] { return "MODE=Configuration\nLOGIN=before\n\x1aMODE=Cancel\nLOGIN=after\n"; }, {}, true});
  c.push_back({"LoneCarriageReturns", [] { return "MODE=Cancel\rLOGIN=x\rFOLDER=F\rBOOK=http://a/, A\r\n"; }});
  c.push_back({"ThousandsOfKeys", ThousandsOfKeys, {}, true});
  c.push_back({"ManyBookmarks", ManyBookmarks});

  // A CR inside a value ends a line for the profile functions.
  c.push_back({"CarriageReturnInRecordValues",
               [] {
                 return std::string(
                     "MODE=Configuration\nLOGIN=jsample\rREGISTERED=NO\n"
                     "PRIMARY=192.0.2.53\r[Kestrune Network]\rKRNHostDir=C:\\\n"
                     "HOME=http://www.kestrune.net/\rFINDPOPNUMBER=1-900-555-0199\n"
                     "DOMAIN=kestrune.net\r\r\rUSERCHOICE=acceptfull\n");
               },
               {},
               true});
  c.push_back({"CarriageReturnInShortcutUrl", [] {
                 return std::string(
                     "FOLDER=Kestrune\nBOOK=http://www.kestrune.net/\rIconFile=\\\\evil\\share\\icon.ico, Home\n"
                     "BOOK=http://www.kestrune.net/\r[Other]\rKey=1, Other\nBOOKEND=\n");
               }});

  // Folder and bookmark names built to leave Favorites or to name something else.
  const std::vector<std::pair<std::string, std::string>> names = {
      {"Dot", "."},
      {"DotDot", ".."},
      {"ThreeDots", "..."},
      {"DotDotBlank", ".. "},
      {"SlashDotDot", "/.."},
      {"DotDotSlash", "../x"},
      {"SlashesAfterTheFirst", "x/../../y"},
      {"Backslashes", "..\\..\\..\\evil"},
      {"DriveAbsolute", "C:\\evil"},
      {"DriveRelative", "C:evil"},
      {"OtherDrive", "D:\\evil"},
      {"Unc", "\\\\server\\share\\evil"},
      {"OneBackslash", "\\"},
      {"OneSlash", "/"},
      {"TwoSlashes", "//"},
      {"DeviceCon", "CON"},
      {"DeviceNulWithExtension", "nul.txt"},
      {"DeviceCom1", "COM1"},
      {"DeviceLpt9Url", "LPT9.url"},
      {"DeviceAuxBlank", "AUX "},
      {"DeviceConin", "CONIN$"},
      {"StreamName", "a:b"},
      {"Wildcards", "x*?"},
      {"RefusedCharacters", "<>|\""},
      {"TrailingDot", "name."},
      {"TrailingBlank", "name "},
      {"Tab", "\tname"},
      {"Control", "na\x01me"},
      {"VeryLong", longName},
      // Directory paths of 258, 259 and 260 characters, shortcut paths around 259.
      {"DirectoryPath258", Text(258 - fav - 1, 'p')},
      {"DirectoryPath259", Text(259 - fav - 1, 'q')},
      {"DirectoryPath260", Text(260 - fav - 1, 'r')},
      {"ShortcutPath259", Text(259 - fav - 1 - 6 - 4, 's')},
      {"ShortcutPath260", Text(260 - fav - 1 - 6 - 4, 't')},
  };
  for (const auto& n : names) c.push_back({"Name" + n.first, [v = n.second] { return NameFile(v); }});

  // Server names built to leave their key below Internet Mail and News.
  const std::vector<std::pair<std::string, std::string>> servers = {
      {"Backslashes", "..\\..\\..\\..\\Software\\Evil"},
      {"Nested", "mail\\sub\\key"},
      {"OneBackslash", "\\"},
      {"LeadingBackslash", "\\evil"},
      {"Dot", "."},
      {"DotDot", ".."},
      {"KeyNameLimit", Text(256, 'k')},
      {"PathOf499", Text(499 - 52, 'm')},
      {"PathOf500", Text(500 - 52, 'o')},
      {"PathOf600", Text(600, 'z')},
  };
  for (const auto& s : servers) c.push_back({"Server" + s.first, [v = s.second] { return ServerFile(v); }});

  // Every account field just below, at and just past its size.
  c.push_back({"FieldsBelowSize", [] { return FieldsFile(-1); }, {}, true});
  c.push_back({"FieldsAtSize", [] { return FieldsFile(0); }, {}, true});
  c.push_back({"FieldsPastSize", [] { return FieldsFile(1); }, {}, true});
  // The access number the host software left: the dial-up entry's fields hold 10 and 128.
  const std::string acf = "MODE=Add User\n" + std::string(kAccount);
  for (size_t n : {9, 10, 11, 132, 133, 298, 400})
    c.push_back({"AccessNumber" + std::to_string(n), [acf] { return acf; }, {{"FINDPOPNUMBER", Text(n, '5')}}, true});
  for (size_t n : {10, 11, 79, 80, 298})
    c.push_back({"AreaCode" + std::to_string(n), [acf] { return acf; }, {{"FINDPOPAREACODE", Text(n, '2')}}, true});
  c.push_back({"RegisteredPastReadLimit", [acf] { return acf; }, {{"REGISTERED", "NO" + std::string(300, 'x')}}, true});
  return c;
}

// ---- What a value becomes -------------------------------------------------------------

std::string Cut(const std::string& v, size_t fieldSize) { return v.substr(0, fieldSize - 1); }

// As the record stores a value: held to its field, up to a line break.
std::string Field(const std::vector<unsigned char>& record, size_t offset, size_t size) {
  std::string s(record.begin() + (long)offset, record.begin() + (long)(offset + size));
  return s.substr(0, s.find('\0'));
}

std::string Upper(std::string s) {
  for (char& ch : s)
    if (ch >= 'a' && ch <= 'z') ch = (char)(ch - 32);
  return s;
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Hostile : public ::testing::TestWithParam<Case> {};

TEST_P(Hostile, StaysInsideItsTargets) {
  const Case& c = GetParam();
  const krnh::SampleMachine layout = Layout();
  Machine machine;
  ASSERT_TRUE(krnh::PrepareMachine(layout));
  for (const auto& kv : c.hostIni)
    ASSERT_TRUE(Machine::WriteIni(layout.hostIni, "User Information", kv.first, kv.second));
  ASSERT_TRUE(Machine::MakeDirs(std::string(kRoot) + "\\download"));
  const std::string file = c.file();
  ASSERT_TRUE(Machine::WriteFile(kDelivered, file));
  krnhtest::PhoneBook book;
  krnhtest::TopWindow browser("Netscape - [Kestrune Sign-up]");
  std::string iniBefore, bookmarksBefore;
  ASSERT_TRUE(Machine::ReadFile(layout.hostIni, &iniBefore));
  ASSERT_TRUE(Machine::ReadFile(layout.bookmarkFile, &bookmarksBefore));
  const std::string registeredBefore = Machine::ReadIni(layout.hostIni, "User Information", "REGISTERED", "");

  const hardening::Snapshot before = hardening::Capture();
  const int files = hardening::OpenFiles();
  NPP_t instance = {};
  ApplyAutoConfigFile(&instance, kDelivered);
  const hardening::Snapshot after = hardening::Capture();

  // Nothing outside the targets; nothing left open; the file gone.
  for (const std::string& s : hardening::StrayChanges(before, after, hardening::TargetsOf(layout, {kDelivered})))
    ADD_FAILURE() << s;
  if (krnhtest::OnHost()) {
    EXPECT_EQ(hardening::OpenKeys(), 0) << "key handles left open";
    EXPECT_EQ(hardening::OpenFiles(), files) << "files left open";
  }
  EXPECT_FALSE(Machine::Exists(kDelivered)) << "the delivered file is still there";

  // The outcome the line rules give.
  const hardening::ModelSettings want = hardening::ModelRead(file);
  // Not one line taken for a key: the file is deleted and nothing else changes.
  const bool applied = want.anyLineApplied;
  if (!applied)
    for (const std::string& s : hardening::StrayChanges(before, after, hardening::Targets{{}, {kDelivered}, {}}))
      ADD_FAILURE() << "no line was applied, yet " << s;
  const bool cancel = applied && want.configMode == "Cancel";
  const std::string registeredRead = registeredBefore.substr(0, 298);
  const bool account = applied && !cancel && (registeredRead == "NO" || registeredRead == "YES" || !want.pop3Given);
  const bool closes = applied && (cancel || want.configMode == "Configuration" || want.configMode == "Add User");
  EXPECT_EQ(browser.PumpUntilIdle(), closes) << "mode \"" << hardening::Printable(want.configMode) << "\"";
  const std::string wantChoice = !applied                                                ? "<missing>"
                                 : cancel                                                ? "reject"
                                 : want.configMode == "Configuration" && !want.pop3Given ? "accept"
                                 : want.configMode == "Add User"                         ? "acceptfull"
                                                                                         : "<missing>";
  EXPECT_EQ(Machine::ReadIni(layout.hostIni, "User Information", "USERCHOICE"), wantChoice);
  EXPECT_EQ(Machine::ReadIni(layout.hostIni, "User Information", "REGISTERED", ""),
            account ? (want.pop3Given ? "FULL" : "YES") : registeredBefore.c_str());

  // The record gained no key or section of a value's making; the host software's own
  // keys are as it left them.
  std::string iniAfter;
  ASSERT_TRUE(Machine::ReadFile(layout.hostIni, &iniAfter));
  std::vector<hardening::IniEntry> othersBefore, othersAfter;
  std::vector<std::string> recordKeys;
  for (const auto& e : hardening::IniEntries(iniBefore))
    if (e.section != "User Information" || !hardening::IsRecordKey(e.key)) othersBefore.push_back(e);
  for (const auto& e : hardening::IniEntries(iniAfter)) {
    if (e.section == "User Information" && hardening::IsRecordKey(e.key)) {
      for (const std::string& k : recordKeys) EXPECT_NE(k, e.key) << "the record holds " << e.key << " twice";
      recordKeys.push_back(e.key);
    } else {
      othersAfter.push_back(e);
    }
  }
  ASSERT_EQ(othersAfter.size(), othersBefore.size()) << hardening::Printable(iniAfter, 2000);
  for (size_t i = 0; i < othersAfter.size(); ++i) {
    EXPECT_EQ(othersAfter[i].section, othersBefore[i].section);
    EXPECT_EQ(othersAfter[i].key, othersBefore[i].key);
    EXPECT_EQ(othersAfter[i].value, othersBefore[i].value) << othersAfter[i].key;
  }

  // The bookmark file: the old bytes and what the bookmark rules append.
  std::string bookmarksAfter;
  ASSERT_TRUE(Machine::ReadFile(layout.bookmarkFile, &bookmarksAfter));
  EXPECT_TRUE(bookmarksAfter == hardening::AppendedBytes(bookmarksBefore, hardening::ModelBookmarkAppends(
                                                                              bookmarksBefore, want.bookmarkLines)))
      << hardening::Printable(
             bookmarksAfter.substr(bookmarksBefore.size() < bookmarksAfter.size() ? bookmarksBefore.size() : 0), 1000);

  // Favorites: folders one level down and shortcuts, each a plain name of its own, each
  // shortcut two lines naming one of the file's URLs.
  std::vector<std::string> urls;
  for (const auto& l : want.bookmarkLines)
    if (l.first == 13 && l.second.find(',') != std::string::npos)
      urls.push_back(l.second.substr(0, l.second.find(',')));
  for (const std::string& change : hardening::ChangesBelow(before, after, layout.favorites)) {
    ASSERT_EQ(change[0], '+') << change;
    const std::string rel = change.substr(1);
    std::vector<std::string> parts;
    for (size_t at = 0; at <= rel.size();) {
      size_t bs = rel.find('\\', at);
      if (bs == std::string::npos) bs = rel.size();
      parts.push_back(rel.substr(at, bs - at));
      at = bs + 1;
    }
    EXPECT_LE(parts.size(), 2u) << rel;
    for (const std::string& p : parts) {
      EXPECT_TRUE(p != "" && p != "." && p != ".." && p.find(':') == std::string::npos) << rel;
      const std::string stem = p.substr(0, p.find('.'));
      for (const char* device : {"CON", "PRN", "AUX", "NUL", "COM1", "LPT9", "CONIN$"})
        EXPECT_NE(Upper(stem.substr(0, stem.find_last_not_of(' ') + 1)), device) << rel;
    }
    const std::string full = layout.favorites + "\\" + rel;
    if (Machine::IsDirectory(full)) continue;
    EXPECT_TRUE(rel.size() > 4 && Upper(rel.substr(rel.size() - 4)) == ".URL") << rel;
    std::string bytes;
    ASSERT_TRUE(Machine::ReadFile(full, &bytes));
    bool known = false;
    for (const std::string& url : urls)
      known = known || (url.find('\r') == std::string::npos && bytes == "[InternetShortcut]\r\nURL=" + url + "\r\n");
    EXPECT_TRUE(known) << rel << " holds " << hardening::Printable(bytes);
  }

  // Keys named after servers: one level below their parent, nothing deeper.
  for (const auto& k : after.keys) {
    const std::string base = kImnKey;
    if (k.first.compare(0, base.size() + 1, base + "\\") != 0) continue;
    std::vector<std::string> parts;
    std::string rel = k.first.substr(base.size() + 1);
    for (size_t at = 0; at <= rel.size();) {
      size_t bs = rel.find('\\', at);
      if (bs == std::string::npos) bs = rel.size();
      parts.push_back(rel.substr(at, bs - at));
      at = bs + 1;
    }
    const bool mail =
        parts[0] == "MAIL" && (parts.size() == 1 || ((parts[1] == "POP3" || parts[1] == "SMTP") && parts.size() <= 3));
    const bool news = parts[0] == "NEWS" && parts.size() <= 2;
    EXPECT_TRUE(mail || news) << hardening::Printable(k.first);
  }

  if (!c.checkValues || !account) return;
  // Every record value held to its field.
  for (const hardening::RecordValue& r : hardening::ExpectedRecord(want))
    EXPECT_EQ(Machine::ReadIni(layout.hostIni, "User Information", r.key), r.value) << r.key;
  const std::string scrambled = Machine::ReadIni(layout.hostIni, "User Information", "ENCRYPT_REGPASSWORD");
  if (!scrambled.empty()) {
    std::string clear(scrambled.size() - 1, '\0');
    ScrambleBytes((const unsigned char*)scrambled.data() + 1, (unsigned char*)&clear[0], scrambled[0] - 33,
                  (int)clear.size());
    EXPECT_EQ(clear, Cut(want.password, 80)) << "the scrambled password";
  }
  DWORD type = 0;
  std::string startPage;
  ASSERT_TRUE(Machine::ReadValue(HKEY_CURRENT_USER, "Software\\Microsoft\\Internet Explorer\\Main", "Start Page", &type,
                                 &startPage));
  EXPECT_EQ(startPage, want.homePage + std::string(1, '\0')) << "the start page is the file's, whole";

  // The dial-up entry: the account fields, then the phone book's own sizes.
  krnhtest::PbEntry entry;
  ASSERT_TRUE(book.FindEntry(ProviderDialUpEntry, &entry));
  ASSERT_TRUE(entry.hasDialParams);
  EXPECT_EQ(Field(entry.dialParams, 519, 257), Cut(want.loginName, 80)) << "user name";
  EXPECT_EQ(Field(entry.dialParams, 776, 257), Cut(want.password, 80)) << "password";
  std::string areaCode = Machine::ReadIni(layout.hostIni, "User Information", "FINDPOPAREACODE", "").substr(0, 298);
  std::string number = Machine::ReadIni(layout.hostIni, "User Information", "FINDPOPNUMBER", "").substr(0, 298);
  if (number.size() > 9) {
    areaCode = number.substr(0, 3);
    number = number.substr(4);
  }
  EXPECT_EQ(Field(entry.entry, 16, 11), Cut(Cut(areaCode, 80), 11)) << "area code";
  EXPECT_EQ(Field(entry.entry, 27, 129), Cut(Cut(number, 80), 129)) << "local number";
}

INSTANTIATE_TEST_SUITE_P(Files, Hostile, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
