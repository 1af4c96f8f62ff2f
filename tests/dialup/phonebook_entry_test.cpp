// The provider's dial-up entry as the phone book receives it: one pass per device, the
// template's fields at their Windows 95 offsets, the dial parameters, and the device list.
#include <cstring>
#include <string>
#include <vector>

#include "dialup/dialup.h"
#include "tests/dialup/records.h"
#include "tests/support/address_space.h"

namespace {

using dialtest::Account;
using dialtest::BookTest;
using dialtest::Bytes;
using dialtest::Create;
using dialtest::DialUpEntryTest;
using dialtest::Dword;
using dialtest::kAccount;
using dialtest::kName;
using dialtest::OldEntry;
using dialtest::Quad;
using dialtest::Text;
using krnhtest::PbCall;
using krnhtest::PbDevice;
using krnhtest::PbEntry;
using krnhtest::PbEnumAnswer;
using krnhtest::PbFn;
using krnhtest::PbLayout;
namespace E = dialtest::entry;
namespace D = dialtest::dial;

std::vector<PbDevice> Devices(int n) {
  std::vector<PbDevice> out;
  for (int i = 0; i < n; ++i) {
    char name[24];
    snprintf(name, sizeof name, "Modem %02d", i);
    out.push_back({"modem", name});
  }
  return out;
}

void ExpectAccountFields(const Bytes& e, const Account& a, const std::string& device) {
  ASSERT_EQ(e.size(), E::kSize);
  EXPECT_EQ(Text(e, E::szDeviceName, E::kDeviceName), device);
  EXPECT_EQ(Text(e, E::szDeviceType, E::kDeviceType), "modem");
  EXPECT_EQ(Text(e, E::szAreaCode, E::kAreaCode), a.area);
  EXPECT_EQ(Text(e, E::szLocalPhoneNumber, E::kLocalPhoneNumber), a.number);
  EXPECT_EQ(Quad(e, E::ipaddrDns), a.dns1);
  EXPECT_EQ(Quad(e, E::ipaddrDnsAlt), a.dns2);
}

void ExpectDialParams(const Bytes& p, const Account& a, const std::string& name = kName) {
  ASSERT_EQ(p.size(), D::kSize);
  EXPECT_EQ(Dword(p, D::dwSize), 1052u);
  EXPECT_EQ(Text(p, D::szEntryName, D::kEntryName), name);
  EXPECT_EQ(Text(p, D::szPhoneNumber, D::kPhoneNumber), "");
  EXPECT_EQ(Text(p, D::szCallbackNumber, D::kCallbackNumber), "");
  EXPECT_EQ(Text(p, D::szUserName, D::kUserName), a.user);
  EXPECT_EQ(Text(p, D::szPassword, D::kPassword), a.password);
  EXPECT_EQ(Text(p, D::szDomain, D::kDomain), "");
}

// Every field the template fixes, byte for byte. The per-call fields (area code, number,
// name servers, device name) are left to the other checks.
void ExpectFixedFields(const Bytes& e) {
  ASSERT_EQ(e.size(), E::kSize);
  EXPECT_EQ(Dword(e, E::dwSize), 1768u);
  EXPECT_EQ(Dword(e, E::dwfOptions), 0x31Du);
  EXPECT_EQ(Dword(e, E::dwCountryID), 1u);
  EXPECT_EQ(Dword(e, E::dwCountryCode), 0u);
  EXPECT_EQ(Dword(e, E::dwAlternateOffset), 0u);
  EXPECT_EQ(Dword(e, E::ipaddr), 0u);
  EXPECT_EQ(Dword(e, E::ipaddrWins), 0u);
  EXPECT_EQ(Dword(e, E::ipaddrWinsAlt), 0u);
  EXPECT_EQ(Dword(e, E::dwFrameSize), 0u);
  EXPECT_EQ(Dword(e, E::dwfNetProtocols), 4u);
  EXPECT_EQ(Dword(e, E::dwFramingProtocol), 1u);
  EXPECT_EQ(Dword(e, E::dwChannels), 0u);
  EXPECT_EQ(Dword(e, E::dwReserved1), 0u);
  EXPECT_EQ(Dword(e, E::dwReserved2), 0u);
  // Script, autodial library and function: empty, every byte.
  for (size_t i = E::szScript; i < E::szAutodialFunc + E::kPath; ++i) EXPECT_EQ(e[i], 0) << "byte " << i;
  // The device type, "modem" and its padding.
  const unsigned char type[17] = {'m', 'o', 'd', 'e', 'm'};
  for (size_t i = 0; i < sizeof type; ++i) EXPECT_EQ(e[E::szDeviceType + i], type[i]) << "byte " << E::szDeviceType + i;
  // The four X.25 fields and the two pad bytes before dwChannels.
  for (size_t i = E::szX25PadType; i < E::dwChannels; ++i) EXPECT_EQ(e[i], 0) << "byte " << i;
}

TEST_F(DialUpEntryTest, OneModemMakesTheEntryWithItsDialParameters) {
  book().SetDevices({{"modem", "M"}});
  EXPECT_EQ(Create(), 0u);

  std::vector<PbEntry> entries = book().Entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, kName);
  ExpectAccountFields(entries[0].entry, kAccount, "M");
  ASSERT_TRUE(entries[0].hasDialParams);
  ExpectDialParams(entries[0].dialParams, kAccount);

  // The calls, in order, with what each was given: the device's name is found free, and
  // the old entry is deleted once the new one has been written under it.
  std::vector<PbCall> calls = book().Calls();
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_EQ(calls[0].fn, PbFn::kEnumDevices);
  EXPECT_EQ(calls[0].sizeIn, 3040u);
  EXPECT_EQ(calls[0].firstRecordSize, 152u);

  EXPECT_EQ(calls[1].fn, PbFn::kGetEntryProperties);
  EXPECT_TRUE(calls[1].phonebookNull);
  EXPECT_EQ(calls[1].name, "M");
  EXPECT_EQ(calls[1].status, (DWORD)RAS_ERROR_CANNOT_FIND_PHONEBOOK_ENTRY);
  calls.erase(calls.begin() + 1);

  EXPECT_EQ(calls[1].fn, PbFn::kSetEntryProperties);
  EXPECT_TRUE(calls[1].phonebookNull);
  EXPECT_EQ(calls[1].name, "M");
  EXPECT_EQ(calls[1].sizeIn, 1768u);
  EXPECT_TRUE(calls[1].deviceInfoNull);
  EXPECT_EQ(calls[1].deviceInfoSize, 0u);
  EXPECT_EQ(calls[1].status, 0u);

  EXPECT_EQ(calls[2].fn, PbFn::kDeleteEntry);
  EXPECT_FALSE(calls[2].phonebookNull);
  EXPECT_EQ(calls[2].phonebook, "");
  EXPECT_EQ(calls[2].name, kName);

  EXPECT_EQ(calls[3].fn, PbFn::kRenameEntry);
  EXPECT_TRUE(calls[3].phonebookNull);
  EXPECT_EQ(calls[3].name, "M");
  EXPECT_EQ(calls[3].newName, kName);

  EXPECT_EQ(calls[4].fn, PbFn::kSetEntryDialParams);
  EXPECT_TRUE(calls[4].phonebookNull);
  EXPECT_EQ(calls[4].sizeIn, 0u) << "the password is kept";
  EXPECT_EQ(calls[4].status, 0u);
  EXPECT_TRUE(machine_.MessageBoxes().empty());
}

TEST_F(DialUpEntryTest, TemplateFieldsAreThoseOfTheWindows95Record) {
  book().SetDevices({{"isdn", "First"}, {"modem", "Second"}});
  Create();
  std::vector<PbCall> sets = book().Calls(PbFn::kSetEntryProperties);
  ASSERT_EQ(sets.size(), 2u);
  for (const PbCall& c : sets) {
    SCOPED_TRACE(c.name);
    ExpectFixedFields(c.data);
    // Whatever the device's own type, the entry says "modem".
    EXPECT_EQ(Text(c.data, E::szDeviceName, E::kDeviceName), c.name);
  }
}

TEST_F(DialUpEntryTest, TwoDevicesGiveTheEntryTheLastAndLeaveOneNamedAfterTheFirst) {
  book().SetDevices({{"modem", "A"}, {"modem", "B"}});
  DWORD result = Create();
  EXPECT_NE(result, 0u) << "the second rename finds the name taken";

  PbEntry given, other;
  ASSERT_TRUE(book().FindEntry(kName, &given));
  ASSERT_TRUE(book().FindEntry("A", &other));
  EXPECT_EQ(book().Entries().size(), 2u);
  ExpectAccountFields(given.entry, kAccount, "B");
  ExpectAccountFields(other.entry, kAccount, "A");
  // The same settings but for the device.
  Bytes a = given.entry, b = other.entry;
  memset(&a[E::szDeviceName], 0, E::kDeviceName);
  memset(&b[E::szDeviceName], 0, E::kDeviceName);
  EXPECT_TRUE(a == b);

  // B (listed last) first; the dial parameters of the given name are stored on each pass.
  std::vector<PbCall> renames = book().Calls(PbFn::kRenameEntry);
  ASSERT_EQ(renames.size(), 2u);
  EXPECT_EQ(renames[0].name, "B");
  EXPECT_EQ(renames[0].status, 0u);
  EXPECT_EQ(renames[1].name, "A");
  EXPECT_EQ(renames[1].status, result);
  std::vector<PbCall> params = book().Calls(PbFn::kSetEntryDialParams);
  ASSERT_EQ(params.size(), 2u);
  EXPECT_TRUE(params[0].data == params[1].data);
  ExpectDialParams(params[1].data, kAccount);
}

// Up to 20 devices fit the list's first buffer; more are read into one of the size reported.
struct ListCase {
  int devices;
  size_t enumerations;
};
class DeviceListTest : public BookTest<PbLayout::kFull>, public ::testing::WithParamInterface<ListCase> {};

TEST_P(DeviceListTest, EveryDeviceGetsAPass) {
  const ListCase& lc = GetParam();
  book().SetDevices(Devices(lc.devices));
  Create();
  std::vector<PbCall> lists = book().Calls(PbFn::kEnumDevices);
  ASSERT_EQ(lists.size(), lc.enumerations);
  EXPECT_EQ(lists[0].sizeIn, 3040u);
  if (lc.enumerations == 2) {
    EXPECT_EQ(lists[0].status, 603u);
    EXPECT_EQ(lists[1].sizeIn, lc.devices * 152u);
    EXPECT_EQ(lists[1].firstRecordSize, 152u);
  }
  std::vector<PbCall> sets = book().Calls(PbFn::kSetEntryProperties);
  ASSERT_EQ(sets.size(), size_t(lc.devices));
  for (int i = 0; i < lc.devices; ++i) EXPECT_EQ(sets[i].name, Devices(lc.devices)[lc.devices - 1 - i].name);
  EXPECT_EQ(book().Entries().size(), size_t(lc.devices));
  PbEntry given;
  ASSERT_TRUE(book().FindEntry(kName, &given));
  EXPECT_EQ(Text(given.entry, E::szDeviceName, E::kDeviceName), Devices(lc.devices).back().name);
  EXPECT_FALSE(book().CallsLost());
}
INSTANTIATE_TEST_SUITE_P(Lists, DeviceListTest,
                         ::testing::Values(ListCase{20, 1}, ListCase{21, 2}, ListCase{25, 2}, ListCase{64, 2}));

TEST_F(DialUpEntryTest, NoDeviceDeletesTheOldEntryAndMakesNone) {
  book().AddEntry(kName, OldEntry());
  book().SetDevices({});
  DWORD result = Create();
  EXPECT_NE(result, 0u);
  EXPECT_EQ(result, kDialUpNoDevice);
  EXPECT_TRUE(book().Entries().empty());
  std::vector<PbCall> calls = book().Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].fn, PbFn::kEnumDevices);
  EXPECT_EQ(calls[1].fn, PbFn::kDeleteEntry);
  EXPECT_EQ(calls[1].status, 0u);
}

TEST_F(DialUpEntryTest, SecondCallReplacesTheFirst) {
  book().SetDevices({{"modem", "M"}});
  ASSERT_EQ(Create(), 0u);
  const Account second = {"other", "pw2", "212", "5559876", "4.4.4.4", "8.8.8.8"};
  EXPECT_EQ(Create(second), 0u);
  std::vector<PbEntry> entries = book().Entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, kName);
  ExpectAccountFields(entries[0].entry, second, "M");
  ExpectDialParams(entries[0].dialParams, second);
  EXPECT_EQ(book().Calls(PbFn::kDeleteEntry)[1].status, 0u) << "the first call's entry was there to delete";
}

TEST_F(DialUpEntryTest, OldEntryIsReplaced) {
  book().AddEntry(kName, OldEntry());
  book().SetDevices({{"modem", "M"}});
  EXPECT_EQ(Create(), 0u);
  PbEntry e;
  ASSERT_TRUE(book().FindEntry(kName, &e));
  ExpectAccountFields(e.entry, kAccount, "M");
}

// ---- phone-book calls that fail ----------------------------------------------------------
// Whichever call fails, the subscriber keeps an entry that dials: the old one as it was,
// or the new one (under the device's name when only the rename failed). Dial parameters
// are never saved onto an old entry that could not be deleted.

const DWORD kCannotWritePhoneBook = 624;

RASDIALPARAMS OldDialParams() {
  RASDIALPARAMS p;
  memset(&p, 0, sizeof p);
  p.dwSize = sizeof p;
  strcpy(p.szEntryName, kName);
  strcpy(p.szUserName, "olduser");
  strcpy(p.szPassword, "oldpw");
  return p;
}

// One line per entry, in the order they were made: its name, whose settings it holds
// ("old", or the device of a new one) and whose dial parameters ("old", "new", "none").
// The subscriber's own entry, other than the provider's old one.
RASENTRY MineEntry() {
  RASENTRY e = OldEntry();
  strcpy(e.szDeviceName, "my modem");
  return e;
}
Bytes BytesOf(const RASENTRY& e) {
  return Bytes(reinterpret_cast<const unsigned char*>(&e), reinterpret_cast<const unsigned char*>(&e + 1));
}

std::string Summary(const krnhtest::PhoneBook& book) {
  const Bytes oldBytes = BytesOf(OldEntry()), mineBytes = BytesOf(MineEntry());
  std::string out;
  for (const PbEntry& e : book.Entries()) {
    std::string settings = "old";
    if (e.entry == mineBytes) {
      settings = "mine";
    } else if (e.entry != oldBytes) {
      settings = Text(e.entry, E::szDeviceName, E::kDeviceName);
      ExpectAccountFields(e.entry, kAccount, settings);
    }
    std::string params = "none";
    if (e.hasDialParams) {
      params = Text(e.dialParams, D::szUserName, D::kUserName) == kAccount.user ? "new" : "old";
      if (params == "new") ExpectDialParams(e.dialParams, kAccount);
    }
    out += e.name + ":" + settings + ":" + params + "\n";
  }
  return out;
}

struct FailingCallCase {
  const char* what;
  std::vector<PbDevice> devices;
  PbFn fn;
  int nth;
  DWORD status;
  DWORD result;
  const char* entries;  // Summary() afterwards
};
void PrintTo(const FailingCallCase& c, std::ostream* os) { *os << c.what; }

class FailingCallTest : public BookTest<PbLayout::kFull>, public ::testing::WithParamInterface<FailingCallCase> {};

TEST_P(FailingCallTest, LeavesAnEntryThatDials) {
  const FailingCallCase& fc = GetParam();
  const RASDIALPARAMS oldParams = OldDialParams();
  book().AddEntry(kName, OldEntry(), &oldParams);
  book().SetDevices(fc.devices);
  book().FailCall(fc.fn, fc.nth, fc.status);
  EXPECT_EQ(Create(), fc.result);
  std::vector<PbCall> failed = book().Calls(fc.fn);
  ASSERT_GE(failed.size(), size_t(fc.nth));
  EXPECT_EQ(failed[size_t(fc.nth) - 1].status, fc.status) << "the chosen call was made and failed";
  EXPECT_EQ(Summary(book()), fc.entries);
}
INSTANTIATE_TEST_SUITE_P(Calls, FailingCallTest,
                         ::testing::Values(
                             // The old entry cannot go: it stays whole, the new one keeps the device's name.
                             FailingCallCase{"DeleteRefused",
                                             {{"modem", "M"}},
                                             PbFn::kDeleteEntry,
                                             1,
                                             kCannotWritePhoneBook,
                                             RAS_ERROR_ALREADY_EXISTS,
                                             "Kestrune Network:old:old\nM:M:none\n"},
                             FailingCallCase{"ListingFails",
                                             {{"modem", "M"}},
                                             PbFn::kEnumDevices,
                                             1,
                                             ERROR_NOT_ENOUGH_MEMORY,
                                             kDialUpNoDevice,
                                             "Kestrune Network:old:old\n"},
                             FailingCallCase{"WriteRefused",
                                             {{"modem", "M"}},
                                             PbFn::kSetEntryProperties,
                                             1,
                                             kCannotWritePhoneBook,
                                             kCannotWritePhoneBook,
                                             "Kestrune Network:old:old\n"},
                             FailingCallCase{"RenameRefused",
                                             {{"modem", "M"}},
                                             PbFn::kRenameEntry,
                                             1,
                                             kCannotWritePhoneBook,
                                             kCannotWritePhoneBook,
                                             "M:M:none\n"},
                             FailingCallCase{"DialParametersRefused",
                                             {{"modem", "M"}},
                                             PbFn::kSetEntryDialParams,
                                             1,
                                             kCannotWritePhoneBook,
                                             0,
                                             "Kestrune Network:M:none\n"},
                             // Two devices: a pass whose write fails leaves nothing of its own behind.
                             FailingCallCase{"LastDeviceCannotBeWritten",
                                             {{"modem", "A"}, {"modem", "B"}},
                                             PbFn::kSetEntryProperties,
                                             1,
                                             kCannotWritePhoneBook,
                                             0,
                                             "Kestrune Network:A:new\n"},
                             FailingCallCase{"FirstDeviceCannotBeWritten",
                                             {{"modem", "A"}, {"modem", "B"}},
                                             PbFn::kSetEntryProperties,
                                             2,
                                             kCannotWritePhoneBook,
                                             kCannotWritePhoneBook,
                                             "Kestrune Network:B:new\n"},
                             // The old entry that would not go on the first pass goes on the next one.
                             FailingCallCase{"DeleteRefusedOnce",
                                             {{"modem", "A"}, {"modem", "B"}},
                                             PbFn::kDeleteEntry,
                                             1,
                                             kCannotWritePhoneBook,
                                             0,
                                             "B:B:none\nKestrune Network:A:new\n"},
                             FailingCallCase{"FirstDialParametersRefused",
                                             {{"modem", "A"}, {"modem", "B"}},
                                             PbFn::kSetEntryDialParams,
                                             1,
                                             kCannotWritePhoneBook,
                                             RAS_ERROR_ALREADY_EXISTS,
                                             "Kestrune Network:B:new\nA:A:none\n"}),
                         [](const ::testing::TestParamInfo<FailingCallCase>& info) {
                           return std::string(info.param.what);
                         });

// Written under the device's name, such a device's entry replaces the old one at once;
// deleting afterwards would take the new one away.
TEST_F(DialUpEntryTest, DeviceNamedAsTheEntryReplacesItInPlace) {
  const RASDIALPARAMS oldParams = OldDialParams();
  book().AddEntry(kName, OldEntry(), &oldParams);
  book().SetDevices({{"modem", "KESTRUNE NETWORK"}});
  EXPECT_EQ(Create(), 0u);
  EXPECT_TRUE(book().Calls(PbFn::kDeleteEntry).empty());
  EXPECT_EQ(Summary(book()), "Kestrune Network:KESTRUNE NETWORK:new\n");
}

// ---- the subscriber's own entries ---------------------------------------------------------
// An entry of the subscriber's that carries a device's name is never written, renamed or
// deleted: the pass writes under "<device> (n)" instead, which a leftover keeps.

struct KeptCase {
  const char* what;
  std::vector<std::string> mine;  // the subscriber's entries before the run
  std::vector<PbDevice> devices;
  const char* entries;  // Summary() afterwards
};
void PrintTo(const KeptCase& c, std::ostream* os) { *os << c.what; }

class KeptEntryTest : public BookTest<PbLayout::kFull>, public ::testing::WithParamInterface<KeptCase> {};

TEST_P(KeptEntryTest, SubscribersEntriesStayAsTheyWere) {
  const KeptCase& kc = GetParam();
  for (const std::string& name : kc.mine) book().AddEntry(name, MineEntry());
  book().AddEntry(kName, OldEntry());
  book().SetDevices(kc.devices);
  Create();
  EXPECT_EQ(Summary(book()), kc.entries);
  // None of the calls that change the book names one of the subscriber's entries.
  for (PbFn fn : {PbFn::kSetEntryProperties, PbFn::kRenameEntry, PbFn::kDeleteEntry})
    for (const PbCall& c : book().Calls(fn))
      for (const std::string& name : kc.mine) EXPECT_NE(c.name, name) << krnhtest::FnName(fn);
  // Dial parameters only ever for the provider's entry.
  for (const PbCall& c : book().Calls(PbFn::kSetEntryDialParams)) EXPECT_EQ(c.name, kName);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, KeptEntryTest,
    ::testing::Values(KeptCase{"EntryNamedLikeTheModem",
                               {"Standard Modem"},
                               {{"modem", "Standard Modem"}},
                               "Standard Modem:mine:none\nKestrune Network:Standard Modem:new\n"},
                      KeptCase{"NamedWithoutCase",
                               {"standard modem"},
                               {{"modem", "Standard Modem"}},
                               "standard modem:mine:none\nKestrune Network:Standard Modem:new\n"},
                      KeptCase{"LeftoverKeepsTheNumberedName",
                               {"A"},
                               {{"modem", "A"}, {"modem", "B"}},
                               "A:mine:none\nKestrune Network:B:new\nA (2):A:none\n"},
                      KeptCase{"NumberedNameTakenToo",
                               {"A", "A (2)"},
                               {{"modem", "A"}, {"modem", "B"}},
                               "A:mine:none\nA (2):mine:none\nKestrune Network:B:new\nA (3):A:none\n"},
                      KeptCase{"LeftoverNamedAfterItsFreeDevice",
                               {"B"},
                               {{"modem", "A"}, {"modem", "B"}},
                               "B:mine:none\nKestrune Network:B:new\nA:A:none\n"},
                      KeptCase{
                          "NoneOfTheirs", {}, {{"modem", "A"}, {"modem", "B"}}, "Kestrune Network:B:new\nA:A:none\n"}),
    [](const ::testing::TestParamInfo<KeptCase>& info) { return std::string(info.param.what); });

// The answers the module goes by, as the phone book gives them: 623 for no such entry,
// 603 and the size for a buffer too small, 183 from the name check for a name taken.
TEST_F(DialUpEntryTest, PhoneBookAnswersAboutNamesAsWindowsDoes) {
  book().AddEntry("Mine", MineEntry());
  ASSERT_EQ(LoadRasApi(), 1);
  DWORD size = 0;
  EXPECT_EQ(g_rasApi.RasGetEntryProperties(nullptr, "Absent", nullptr, &size, nullptr, nullptr),
            (DWORD)RAS_ERROR_CANNOT_FIND_PHONEBOOK_ENTRY);
  size = 0;
  EXPECT_EQ(g_rasApi.RasGetEntryProperties(nullptr, "MINE", nullptr, &size, nullptr, nullptr),
            (DWORD)RAS_ERROR_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, 1768u);
  RASENTRY e;
  memset(&e, 0, sizeof e);
  e.dwSize = sizeof e;
  size = sizeof e;
  EXPECT_EQ(g_rasApi.RasGetEntryProperties(nullptr, "Mine", &e, &size, nullptr, nullptr), 0u);
  EXPECT_TRUE(BytesOf(e) == BytesOf(MineEntry()));
  EXPECT_EQ(g_rasApi.RasValidateEntryName(nullptr, "mine"), (DWORD)RAS_ERROR_ALREADY_EXISTS);
  EXPECT_EQ(g_rasApi.RasValidateEntryName(nullptr, "Absent"), 0u);
}

// A phone book that gives no plain answer about a name is taken to hold it.
TEST_F(DialUpEntryTest, UnclearAnswerAboutANameCountsAsTaken) {
  book().SetDevices({{"modem", "M"}});
  book().FailCall(PbFn::kGetEntryProperties, 1, ERROR_ACCESS_DENIED);
  EXPECT_EQ(Create(), 0u);
  std::vector<PbCall> sets = book().Calls(PbFn::kSetEntryProperties);
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].name, "M (2)");
  EXPECT_EQ(Summary(book()), "Kestrune Network:M:new\n");
}

// Every numbered name taken as well: the pass writes nothing, and the old entry stays.
TEST_F(DialUpEntryTest, NoFreeNameMeansNoWrite) {
  book().AddEntry(kName, OldEntry());
  book().AddEntry("M", MineEntry());
  for (int n = 2; n <= 9; ++n) book().AddEntry("M (" + std::to_string(n) + ")", MineEntry());
  book().SetDevices({{"modem", "M"}});
  EXPECT_NE(Create(), 0u);
  EXPECT_TRUE(book().Calls(PbFn::kSetEntryProperties).empty());
  EXPECT_TRUE(book().Calls(PbFn::kDeleteEntry).empty());
  EXPECT_EQ(book().Entries().size(), 10u);
  PbEntry e;
  ASSERT_TRUE(book().FindEntry(kName, &e));
  EXPECT_TRUE(e.entry == BytesOf(OldEntry()));
}

// ---- name servers ------------------------------------------------------------------------

struct QuadCase {
  const char* text;
  const char* address;
};
class NameServerTest : public BookTest<PbLayout::kFull>, public ::testing::WithParamInterface<QuadCase> {};

TEST_P(NameServerTest, ReachesTheEntryAsParsed) {
  const QuadCase& q = GetParam();
  Account a = kAccount;
  a.dns1 = q.text;
  a.dns2 = q.text;
  book().SetDevices({{"modem", "M"}});
  Create(a);
  std::vector<PbCall> sets = book().Calls(PbFn::kSetEntryProperties);
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(Quad(sets[0].data, E::ipaddrDns), q.address);
  EXPECT_EQ(Quad(sets[0].data, E::ipaddrDnsAlt), q.address);
  RASIPADDR direct = ParseDottedQuad(q.text);
  EXPECT_EQ(std::to_string(direct.a) + "." + std::to_string(direct.b) + "." + std::to_string(direct.c) + "." +
                std::to_string(direct.d),
            q.address);
}
INSTANTIATE_TEST_SUITE_P(Texts, NameServerTest,
                         ::testing::Values(QuadCase{"1.2.3.4", "1.2.3.4"},
                                           QuadCase{"1.2.3.4.5", "1.2.3.4"},  // the fourth part is all the rest
                                           QuadCase{"10.1.2", "10.1.0.0"},    // a part without its dot stays 0
                                           QuadCase{"10. 20.30.40", "10.20.30.40"}, QuadCase{"300.1.2.3", "44.1.2.3"},
                                           QuadCase{"1.2.3.300", "1.2.3.44"}, QuadCase{"-1.2.3.4", "255.2.3.4"},
                                           QuadCase{"1.2.3.-1", "1.2.3.255"}, QuadCase{"", "0.0.0.0"},
                                           QuadCase{"10", "0.0.0.0"}, QuadCase{"...", "0.0.0.0"},
                                           QuadCase{"a.b.c.d", "0.0.0.0"}, QuadCase{"+7.08.9x.10 ", "7.8.9.10"},
                                           QuadCase{"99999999999.1.1.1", "255.1.1.1"}));  // low bits of the number

// ---- texts longer than their fields -------------------------------------------------------

// The account comes in its AccountFields, each text at most its field's length; the entry
// cuts what its own fields do not hold (the area code) and keeps the rest whole.
TEST_F(DialUpEntryTest, OverlongTextsAreCutToTheirFields) {
  std::string area(40, '7'), number(300, '5'), user(400, 'u'), password(400, 'p'), name(300, 'N');
  const size_t kHeld = sizeof(AccountFields::userName) - 1;
  const Account a = {user.c_str(), password.c_str(), area.c_str(), number.c_str(), "1.2.3.4", "5.6.7.8"};
  book().SetDevices({{"modem", "M"}});
  EXPECT_EQ(Create(a, name.c_str()), 0u);

  std::vector<PbCall> sets = book().Calls(PbFn::kSetEntryProperties);
  ASSERT_EQ(sets.size(), 1u);
  const Bytes& e = sets[0].data;
  EXPECT_EQ(Text(e, E::szAreaCode, E::kAreaCode), area.substr(0, 10));
  EXPECT_EQ(Text(e, E::szLocalPhoneNumber, E::kLocalPhoneNumber), number.substr(0, kHeld));
  EXPECT_EQ(Dword(e, E::dwAlternateOffset), 0u) << "nothing written past the number";
  EXPECT_EQ(Quad(e, E::ipaddrDns), "1.2.3.4");

  // The entry name is cut once, so every call names the same entry.
  const std::string cut = name.substr(0, 256);
  EXPECT_EQ(book().Calls(PbFn::kDeleteEntry)[0].nameLength, 256u);
  EXPECT_EQ(book().Calls(PbFn::kRenameEntry)[0].newName, cut);
  std::vector<PbCall> params = book().Calls(PbFn::kSetEntryDialParams);
  ASSERT_EQ(params.size(), 1u);
  const Bytes& p = params[0].data;
  EXPECT_EQ(Text(p, D::szEntryName, D::kEntryName), cut);
  EXPECT_EQ(Text(p, D::szUserName, D::kUserName), user.substr(0, kHeld));
  EXPECT_EQ(Text(p, D::szPassword, D::kPassword), password.substr(0, kHeld));
  EXPECT_EQ(Text(p, D::szDomain, D::kDomain), "");
  EXPECT_EQ(params[0].status, 0u) << "the dial parameters reach the entry";
}

TEST_F(DialUpEntryTest, DeviceNameWithoutItsNulIsCutToTheField) {
  // The book fills all 129 bytes of the last record of the first buffer: a copy that
  // looked for the NUL would read past the list (the sanitizer build sees it).
  std::string longName(200, 'D');
  std::vector<PbDevice> devices = Devices(19);
  devices.push_back({"modem", longName});
  book().SetDevices(devices);
  Create();
  std::vector<PbCall> lists = book().Calls(PbFn::kEnumDevices);
  ASSERT_EQ(lists.size(), 1u);
  std::vector<PbCall> sets = book().Calls(PbFn::kSetEntryProperties);
  ASSERT_EQ(sets.size(), 20u);
  EXPECT_EQ(sets[0].name, longName.substr(0, 128));
  EXPECT_EQ(Text(sets[0].data, E::szDeviceName, E::kDeviceName), longName.substr(0, 128));
  EXPECT_EQ(Text(sets[0].data, E::szX25PadType, 33), "") << "nothing written past the device name";
}

// ---- device lists that cannot be trusted -----------------------------------------------

struct BadList {
  const char* what;
  PbEnumAnswer first;
  bool second;  // whether a second enumeration is told (else it answers truly)
  PbEnumAnswer then;
  size_t enumerations;
};
class UntrustedListTest : public BookTest<PbLayout::kFull>, public ::testing::WithParamInterface<BadList> {};

TEST_P(UntrustedListTest, MakesNoEntry) {
  const BadList& bl = GetParam();
  book().AddEntry(kName, OldEntry());
  book().SetDevices(Devices(25));
  book().AnswerEnumeration(0, bl.first);
  if (bl.second) book().AnswerEnumeration(1, bl.then);
  DWORD result = Create();
  EXPECT_EQ(result, kDialUpNoDevice);
  EXPECT_EQ(book().Calls(PbFn::kEnumDevices).size(), bl.enumerations);
  EXPECT_TRUE(book().Calls(PbFn::kSetEntryProperties).empty());
  EXPECT_TRUE(book().Calls(PbFn::kRenameEntry).empty());
  EXPECT_TRUE(book().Calls(PbFn::kDeleteEntry).empty()) << "a list that says nothing deletes nothing";
  ASSERT_EQ(book().Entries().size(), 1u);
  EXPECT_EQ(book().Entries()[0].name, kName);
}
INSTANTIATE_TEST_SUITE_P(Lists, UntrustedListTest,
                         ::testing::Values(
                             // The second listing fails: its count says 25, but nothing was written.
                             BadList{"second fails", {603, 3800, 25, 0}, true, {610, 3800, 25, 0}, 2},
                             // A second listing that is still too small (the list grew in between).
                             BadList{"second too small", {603, 3192, 21, 0}, false, {}, 2},
                             // The size reported cannot hold even one record.
                             BadList{"size below a record", {603, 100, 25, 0}, false, {}, 1},
                             BadList{"size zero", {603, 0, 25, 0}, false, {}, 1},
                             // A count beyond the buffer, once with a product that wraps to a small number.
                             BadList{"count past buffer", {603, 304, 25, 0}, true, {0, 304, 25, 2}, 2},
                             BadList{
                                 "count times 152 wraps", {603, 3192, 28256364, 0}, true, {0, 3192, 28256364, 21}, 2},
                             BadList{"first count past buffer", {0, 3040, 21, 20}, false, {}, 1}),
                         [](const ::testing::TestParamInfo<BadList>& info) {
                           std::string n = info.param.what;
                           for (char& c : n)
                             if (c == ' ') c = '_';
                           return n;
                         });

TEST_F(DialUpEntryTest, SecondListingMayReportADifferentSize) {
  // Only the count decides, and it fits the buffer that was had.
  book().SetDevices(Devices(25));
  book().AnswerEnumeration(0, {603, 4000, 25, 0});
  book().AnswerEnumeration(1, {0, 3800, 25, 25});
  Create();
  EXPECT_EQ(book().Calls(PbFn::kEnumDevices)[1].sizeIn, 4000u);
  EXPECT_EQ(book().Calls(PbFn::kSetEntryProperties).size(), 25u);
}

TEST_F(DialUpEntryTest, LargerListBufferThatCannotBeHadMakesNoEntry) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves the address space this case limits";
#endif
  book().AddEntry(kName, OldEntry());
  book().SetDevices(Devices(25));
  book().AnswerEnumeration(0, {603, 0xFFFFFF00u, 25, 0});
  DWORD result;
  {
    // A 32-bit process cannot have 4 GB; the host's is made as short of room.
    krnhtest::AddressSpaceLimit limit;
    ASSERT_TRUE(limit.ok());
    result = Create();
  }
  EXPECT_EQ(result, kDialUpNoMemory);
  EXPECT_EQ(book().Calls(PbFn::kEnumDevices).size(), 1u);
  EXPECT_TRUE(book().Calls(PbFn::kDeleteEntry).empty());
  EXPECT_TRUE(book().FindEntry(kName, nullptr)) << "the old entry stays";
}

}  // namespace
