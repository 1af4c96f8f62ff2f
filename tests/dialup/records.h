// What the dial-up suites share: reading the phone-book records the test phone book
// received, at the byte offsets of their Windows 95 form (written out here on purpose, not
// taken from the module's types), the fixture, and the account an entry is made for.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dialup/dialup.h"
#include "harness/machine.h"
#include "harness/phonebook.h"
#include "platform/framework/string.h"

namespace dialtest {

typedef std::vector<unsigned char> Bytes;

inline DWORD Dword(const Bytes& b, size_t at) {
  if (at + 4 > b.size()) {
    ADD_FAILURE() << "record of " << b.size() << " bytes read at " << at;
    return 0xDEADBEEF;
  }
  return DWORD(b[at]) | DWORD(b[at + 1]) << 8 | DWORD(b[at + 2]) << 16 | DWORD(b[at + 3]) << 24;
}

// The text of a fixed field; a field without its NUL is a failure.
inline std::string Text(const Bytes& b, size_t at, size_t field) {
  if (at + field > b.size()) {
    ADD_FAILURE() << "record of " << b.size() << " bytes read at " << at << "+" << field;
    return "<outside>";
  }
  for (size_t i = 0; i < field; ++i)
    if (b[at + i] == 0) return std::string(reinterpret_cast<const char*>(&b[at]), i);
  ADD_FAILURE() << "field at " << at << " (" << field << " bytes) has no NUL";
  return std::string(reinterpret_cast<const char*>(&b[at]), field);
}

inline std::string Quad(const Bytes& b, size_t at) {
  if (at + 4 > b.size()) return "<outside>";
  return std::to_string(b[at]) + "." + std::to_string(b[at + 1]) + "." + std::to_string(b[at + 2]) + "." +
         std::to_string(b[at + 3]);
}

// RASENTRY, Windows 95 form.
namespace entry {
const size_t kSize = 1768;
const size_t dwSize = 0, dwfOptions = 4, dwCountryID = 8, dwCountryCode = 12;
const size_t szAreaCode = 16, kAreaCode = 11;
const size_t szLocalPhoneNumber = 27, kLocalPhoneNumber = 129;
const size_t dwAlternateOffset = 156;
const size_t ipaddr = 160, ipaddrDns = 164, ipaddrDnsAlt = 168, ipaddrWins = 172, ipaddrWinsAlt = 176;
const size_t dwFrameSize = 180, dwfNetProtocols = 184, dwFramingProtocol = 188;
const size_t szScript = 192, szAutodialDll = 452, szAutodialFunc = 712, kPath = 260;
const size_t szDeviceType = 972, kDeviceType = 17;
const size_t szDeviceName = 989, kDeviceName = 129;
const size_t szX25PadType = 1118, szX25Address = 1151, szX25Facilities = 1352, szX25UserData = 1553;
const size_t dwChannels = 1756, dwReserved1 = 1760, dwReserved2 = 1764;
}  // namespace entry

// RASDIALPARAMS, Windows 95 form.
namespace dial {
const size_t kSize = 1052;
const size_t dwSize = 0;
const size_t szEntryName = 4, kEntryName = 257;
const size_t szPhoneNumber = 261, kPhoneNumber = 129;
const size_t szCallbackNumber = 390, kCallbackNumber = 129;
const size_t szUserName = 519, kUserName = 257;
const size_t szPassword = 776, kPassword = 257;
const size_t szDomain = 1033, kDomain = 16;
}  // namespace dial

// A clean machine and the test phone book in one layout. Under Wine the layout is that
// of the libraries beside the program; a suite for another layout is skipped there.
template <krnhtest::PbLayout Layout>
class BookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!krnhtest::PhoneBook::Installed(Layout))
      GTEST_SKIP() << "the " << krnhtest::LayoutName(Layout) << " phone book is not beside this program";
    book_.reset(new krnhtest::PhoneBook(Layout));
  }
  krnhtest::PhoneBook& book() { return *book_; }

  krnhtest::Machine machine_;
  std::unique_ptr<krnhtest::PhoneBook> book_;
};

typedef BookTest<krnhtest::PbLayout::kFull> DialUpEntryTest;

const char kName[] = "Kestrune Network";

struct Account {
  const char* user;
  const char* password;
  const char* area;
  const char* number;
  const char* dns1;
  const char* dns2;
};
const Account kAccount = {"jsmith", "s3cret", "617", "5550123", "192.168.10.1", "10.0.0.254"};

// The account as the run hands it to the entry: each value in its field.
inline AccountFields FieldsOf(const Account& a) {
  AccountFields f;
  memset(&f, 0, sizeof f);
  CopyField(f.userName, a.user);
  CopyField(f.password, a.password);
  CopyField(f.areaCode, a.area);
  CopyField(f.localNumber, a.number);
  CopyField(f.primaryDns, a.dns1);
  CopyField(f.secondaryDns, a.dns2);
  return f;
}

inline DWORD Create(const Account& a = kAccount, const char* name = kName) {
  return CreateDialUpEntry(name, FieldsOf(a));
}

// An entry of the same name from an earlier set-up.
inline RASENTRY OldEntry() {
  RASENTRY e;
  memset(&e, 0, sizeof e);
  e.dwSize = sizeof e;
  strcpy(e.szDeviceName, "old modem");
  strcpy(e.szLocalPhoneNumber, "999");
  return e;
}

}  // namespace dialtest
