#include "config/config_keys.h"

#include <cstring>

#include "config/config_settings.h"

// Tested in this order: the first key found anywhere in a line decides what the line is,
// so a password holding "MODE=" is a mode line and "USERNAME=" is a name line.
const ConfigKey kConfigKeys[kConfigKeyCount] = {
    {"MODE=", 5, false},     {"NAME=", 5, false},     {"LOGIN=", 6, false},    {"PASSWORD=", 9, true},
    {"PRIMARY=", 8, false},  {"SECONDARY=", 10, false}, {"HOME=", 5, false},   {"DOMAIN=", 7, false},
    {"SMTP=", 5, false},     {"POP3=", 5, false},     {"NNTP=", 5, false},     {"NextURL=", 8, false},
    {"FOLDER=", 7, false},   {"BOOK=", 5, false},     {"BOOKEND=", 8, false},
};

// In the order of kConfigKeys.
CString ConfigSettings::* const kConfigKeyFields[kConfigKeyCount] = {
    &ConfigSettings::configMode, &ConfigSettings::loginName,  &ConfigSettings::loginName,
    &ConfigSettings::password,   &ConfigSettings::primaryDns, &ConfigSettings::secondaryDns,
    &ConfigSettings::homePage,   &ConfigSettings::mailDomain, &ConfigSettings::smtpServer,
    &ConfigSettings::pop3Server, &ConfigSettings::nntpServer, &ConfigSettings::nextUrl,
    nullptr,                     nullptr,                     nullptr,
};

int FindDecidingKey(const char* line, int* at) {
  if (!line) return -1;
  for (int i = 0; i < kConfigKeyCount; ++i) {
    const char* hit = strstr(line, kConfigKeys[i].text);
    if (hit) {
      if (at) *at = (int)(hit - line);
      return i;
    }
  }
  return -1;
}
