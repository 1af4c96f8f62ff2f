// The auto-configuration file's keys, in the order they are tested.
#pragma once

enum ConfigKeyId {
  kKeyMode,
  kKeyName,
  kKeyLogin,
  kKeyPassword,
  kKeyPrimary,
  kKeySecondary,
  kKeyHome,
  kKeyDomain,
  kKeySmtp,
  kKeyPop3,
  kKeyNntp,
  kKeyNextUrl,
  kKeyFolder,
  kKeyBook,
  kKeyBookEnd,
  kConfigKeyCount
};

class CString;
struct ConfigSettings;

struct ConfigKey {
  const char* text;
  int length;
  // What follows the key in a line is a secret, to the line's end, whichever key decides
  // the line.
  bool secret;
};

extern const ConfigKey kConfigKeys[kConfigKeyCount];
// The ConfigSettings field each key's value goes to; null for the bookmark keys, which
// are applied as they come.
extern CString ConfigSettings::*const kConfigKeyFields[kConfigKeyCount];

// The key that decides a line: the first of the table found anywhere in it (case-sensitive),
// or -1. *at receives where it stands.
int FindDecidingKey(const char* line, int* at);
