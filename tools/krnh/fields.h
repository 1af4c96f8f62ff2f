// Where each key's value goes in the run, and how much of it the place keeps: the key
// table and each key's field are the module's (config_keys.h), the sizes are those of its
// AccountFields.
#pragma once

#include <cstddef>
#include <string>

#include "config/config_keys.h"
#include "config/config_settings.h"

namespace krnh {

enum FieldKind {
  kModeField,     // "MODE=": one of the run's mode names
  kUserName,      // lands in the host INI record, the dial-up entry and the mail settings
  kSecretField,   // the password
  kNameServer,    // a dotted-decimal address for the dial-up entry
  kServerName,    // a host name in the host INI record and the mail and news settings
  kWebAddress,    // the home page
  kUnusedField,   // "NextURL=": stored, nothing uses it
  kBookmarkLine,  // "FOLDER=", "BOOK=", "BOOKEND=": applied while the file is read
};

struct FieldInfo {
  const char* name;                 // the ConfigSettings field, or what the line does
  CString ConfigSettings::*member;  // null for the bookmark keys
  size_t size;                      // the narrowest AccountFields field, NUL included; 0: any length
  const char* where;                // that field, for messages
  FieldKind kind;
};

// By ConfigKeyId.
const FieldInfo& FieldOf(int key);
// Characters the narrowest place keeps; 0 when any length is kept.
size_t FieldLimit(int key);

// The modes the run knows, in the order people read them.
extern const char* const kRunModes[3];
bool IsRunMode(const std::string& mode);

// Four decimal numbers 0 to 255 joined by dots, nothing else.
bool IsDottedQuad(const std::string& text);
// What the dial-up entry makes of an address text (the module's own reading).
std::string DialUpAddress(const std::string& text);

// A password's scrambled form at no start index reads back from the host INI file.
bool PasswordHasNoStorableForm(const std::string& password);

}  // namespace krnh
