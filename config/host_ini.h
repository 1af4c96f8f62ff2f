// The host software's INI record, the password scrambling and the host lookups.
#pragma once

#include <ctime>

#include "dialup/account_fields.h"
#include "platform/framework/string.h"
#include "platform/win32.h"

struct ConfigSettings;

const char kHostSection[] = "User Information";
const char kHostIniName[] = "hostcfg.ini";

// A profile read given a limit of n keeps at most n - 1 characters.
// The host-software directory: at most 299 characters.
const int kHostDirSize = 300;
// Every value read from the host INI record keeps at most 298 characters; the account
// values are read into a buffer of kHostValueBufferSize bytes.
const int kHostValueLimit = 299;
const int kHostValueBufferSize = 500;

// The host-software directory, as the key "KRNHostDir" of the provider's section of win.ini
// names it; empty when win.ini names none. The browser's App Paths key is the gate: when it
// cannot be opened with full access the directory is not looked up, the directory is empty
// and the answer false.
bool FindHostDirectory(char (&hostDir)[kHostDirSize]);
// The host INI file in a host-software directory; the bare name (the Windows directory)
// when there is none.
CString MakeHostIniPath(const char* hostDir);
// The run's account fields: the access number read from the host INI record, the file's
// account values cut to their fields, the password scrambled (as at the given time).
AccountFields ReadAccountFields(const ConfigSettings& settings, const char* hostIniPath);
AccountFields ReadAccountFieldsAt(const ConfigSettings& settings, const char* hostIniPath, time_t now);
// Writes the account into the host INI record: "REGISTERED" ("FULL" when the file had a
// "POP3=" line, else "YES"), then the account keys from the fields.
void WriteHostIniRecord(const ConfigSettings& settings, const AccountFields& fields, const char* hostIniPath);
// Writes the scrambled form of password into out (at least strlen(password) + 2 bytes);
// returns its length. The form always reads back unchanged from a profile file; a
// password that has no such form gives the empty text and 0.
int ScramblePassword(const char* password, char* out);
int ScramblePasswordAt(const char* password, char* out, time_t now);
void ScrambleBytes(const unsigned char* src, unsigned char* dst, int startIndex, int count);
