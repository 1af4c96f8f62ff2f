/*
 * Joins the names, sizes and kinds written here with the ConfigSettings members in the module's
 * kConfigKeyFields, giving one row per config key. FieldOf hands out a joined row and FieldLimit
 * derives a character count from it. The other functions check or convert one value at a time;
 * DialUpAddress and PasswordHasNoStorableForm do so by calling the module's own parsing and
 * scrambling.
 */
#include "tools/krnh/fields.h"

#include <cstring>

#include "config/bookmarks.h"
#include "config/host_ini.h"
#include "config/run.h"
#include "dialup/dialup.h"

namespace krnh {

namespace {

constexpr size_t Narrower(size_t a, size_t b) { return a < b ? a : b; }

// By ConfigKeyId; the field each key's value goes to is the module's (kConfigKeyFields).
// The login goes into the user name field and the user id field; the narrower one counts.
const FieldInfo kFieldRows[kConfigKeyCount] = {
    {"configMode", nullptr, 0, "", kModeField},
    {"loginName", nullptr, Narrower(sizeof(AccountFields::userName), sizeof(AccountFields::userId)),
     "the user name field", kUserName},
    {"loginName", nullptr, Narrower(sizeof(AccountFields::userName), sizeof(AccountFields::userId)),
     "the user name field", kUserName},
    {"password", nullptr, sizeof(AccountFields::password), "the password field", kSecretField},
    {"primaryDns", nullptr, sizeof(AccountFields::primaryDns), "the name-server field", kNameServer},
    {"secondaryDns", nullptr, sizeof(AccountFields::secondaryDns), "the name-server field", kNameServer},
    {"homePage", nullptr, sizeof(AccountFields::homePage), "the home page field", kWebAddress},
    {"mailDomain", nullptr, sizeof(AccountFields::domain), "the domain field", kServerName},
    {"smtpServer", nullptr, sizeof(AccountFields::smtpServer), "the SMTP server field", kServerName},
    {"pop3Server", nullptr, sizeof(AccountFields::pop3Server), "the POP3 server field", kServerName},
    {"nntpServer", nullptr, sizeof(AccountFields::nntpServer), "the NNTP server field", kServerName},
    {"nextUrl", nullptr, 0, "", kUnusedField},
    {"bookmark folder", nullptr, 0, "", kBookmarkLine},
    {"bookmark", nullptr, 0, "", kBookmarkLine},
    {"end of folder", nullptr, 0, "", kBookmarkLine},
};

// Fills each row's null member from kConfigKeyFields at the same index, so both arrays must keep
// the same key order.
struct FieldTable {
  FieldInfo rows[kConfigKeyCount];
  FieldTable() {
    for (int key = 0; key < kConfigKeyCount; ++key) {
      rows[key] = kFieldRows[key];
      rows[key].member = kConfigKeyFields[key];
    }
  }
};

}  // namespace

// The table is built on the first call and stays, so the reference remains valid. A key out of
// range gets the kKeyBookEnd row.
const FieldInfo& FieldOf(int key) {
  static const FieldTable table;
  return table.rows[key >= 0 && key < kConfigKeyCount ? key : kKeyBookEnd];
}

size_t FieldLimit(int key) {
  size_t size = FieldOf(key).size;
  // One byte goes to the NUL: a size of 16 gives 15. Size 0 is kept apart, as 0 - 1 would wrap to
  // a huge size_t.
  return size ? size - 1 : 0;
}

const char* const kRunModes[3] = {kModeConfiguration, kModeAddUser, kModeCancel};

bool IsRunMode(const std::string& mode) {
  for (const char* m : kRunModes)
    if (mode == m) return true;
  return false;
}

bool IsDottedQuad(const std::string& text) {
  int parts = 0;
  size_t i = 0;
  // Each pass takes one number of at most three digits, so value cannot overflow. "1234" stops at
  // the 4, which is no dot; "1..2.3" fails on its empty second part; "1.2.3.4." fails on the dot
  // after the fourth.
  while (true) {
    size_t start = i;
    unsigned value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 3) value = value * 10 + (text[i++] - '0');
    if (i == start || value > 255) return false;
    ++parts;
    if (i == text.size()) return parts == 4;
    if (text[i] != '.' || parts == 4) return false;
    ++i;
  }
}

std::string DialUpAddress(const std::string& text) {
  RASIPADDR a = ParseDottedQuad(text.c_str());
  return std::to_string(a.a) + "." + std::to_string(a.b) + "." + std::to_string(a.c) + "." + std::to_string(a.d);
}

bool PasswordHasNoStorableForm(const std::string& password) {
  // Answered before scrambling: c_str() would end at an embedded NUL, so only part of such a
  // password would be tested.
  if (password.empty() || password.find('\0') != std::string::npos) return false;
  // The module scrambles its fixed-width copy of the password.
  char field[sizeof(AccountFields::password)];
  CopyField(field, password.c_str());
  char out[sizeof(AccountFields::scrambledPassword) + 1];
  return ScramblePasswordAt(field, out, 0) == 0;
}

}  // namespace krnh
