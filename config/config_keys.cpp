#include "config/config_keys.h"

#include <cstring>

// Tested in this order: the first key found anywhere in a line decides what the line is,
// so a password holding "MODE=" is a mode line and "USERNAME=" is a name line.
const ConfigKey kConfigKeys[kConfigKeyCount] = {
    {"MODE=", 5},    {"NAME=", 5},     {"LOGIN=", 6},   {"PASSWORD=", 9}, {"PRIMARY=", 8},
    {"SECONDARY=", 10}, {"HOME=", 5},  {"DOMAIN=", 7},  {"SMTP=", 5},     {"POP3=", 5},
    {"NNTP=", 5},    {"NextURL=", 8},  {"FOLDER=", 7},  {"BOOK=", 5},     {"BOOKEND=", 8},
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
