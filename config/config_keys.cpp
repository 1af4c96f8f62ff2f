#include "config/config_keys.h"

#include <cstring>

#include "platform/framework/string.h"

// Tested in this order: the first key found anywhere in a line decides what the line is,
// so a password holding "MODE=" is a mode line and "USERNAME=" is a name line.
const ConfigKey kConfigKeys[kConfigKeyCount] = {
    {"MODE=", 5},    {"NAME=", 5},     {"LOGIN=", 6},   {"PASSWORD=", 9}, {"PRIMARY=", 8},
    {"SECONDARY=", 10}, {"HOME=", 5},  {"DOMAIN=", 7},  {"SMTP=", 5},     {"POP3=", 5},
    {"NNTP=", 5},    {"NextURL=", 8},  {"FOLDER=", 7},  {"BOOK=", 5},     {"BOOKEND=", 8},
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
