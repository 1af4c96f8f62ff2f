#include "config/config_keys.h"

#include <cstring>

#include "config/config_settings.h"
#include "platform/framework/string.h"

// Tested in this order: the first key found anywhere in a line decides what the line is,
// so a password holding "MODE=" is a mode line and "USERNAME=" is a name line.
const ConfigKey kConfigKeys[kConfigKeyCount] = {
    {"MODE=", 5, false},    {"NAME=", 5, false},       {"LOGIN=", 6, false},   {"PASSWORD=", 9, true},
    {"PRIMARY=", 8, false}, {"SECONDARY=", 10, false}, {"HOME=", 5, false},    {"DOMAIN=", 7, false},
    {"SMTP=", 5, false},    {"POP3=", 5, false},       {"NNTP=", 5, false},    {"NextURL=", 8, false},
    {"FOLDER=", 7, false},  {"BOOK=", 5, false},       {"BOOKEND=", 8, false},
};

// In the order of kConfigKeys.
CString ConfigSettings::*const kConfigKeyFields[kConfigKeyCount] = {
    &ConfigSettings::configMode,
    &ConfigSettings::loginName,
    &ConfigSettings::loginName,
    &ConfigSettings::password,
    &ConfigSettings::primaryDns,
    &ConfigSettings::secondaryDns,
    &ConfigSettings::homePage,
    &ConfigSettings::mailDomain,
    &ConfigSettings::smtpServer,
    &ConfigSettings::pop3Server,
    &ConfigSettings::nntpServer,
    &ConfigSettings::nextUrl,
    nullptr,
    nullptr,
    nullptr,
};

int FindDecidingKey(const char* line, int* at) {
  if (!line) return -1;
  // Every key ends in "=": the line is read once, from one "=" to the next, and each key
  // ending at one is found where a search for it alone finds it first. A key after the
  // deciding one in the table no longer matters.
  int best = kConfigKeyCount, bestAt = 0;
  for (const char* eq = strchr(line, '='); eq && best > 0; eq = strchr(eq + 1, '=')) {
    for (int i = 0; i < best; ++i) {
      const int length = kConfigKeys[i].length;
      if (eq + 1 - line >= length && SameBytes(eq + 1 - length, kConfigKeys[i].text, (size_t)length)) {
        best = i;
        bestAt = (int)(eq + 1 - length - line);
      }
    }
  }
  if (best == kConfigKeyCount) return -1;
  if (at) *at = bestAt;
  return best;
}
