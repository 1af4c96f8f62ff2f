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

struct ConfigKey {
  const char* text;
  int length;
};

extern const ConfigKey kConfigKeys[kConfigKeyCount];

// The key that decides a line: the first of the table found anywhere in it (case-sensitive),
// or -1. *at receives where it stands.
int FindDecidingKey(const char* line, int* at);
