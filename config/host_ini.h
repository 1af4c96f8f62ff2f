// The host software's INI record, the password scrambling and the host lookups.
#pragma once

#include <ctime>

#include "platform/framework/string.h"
#include "platform/win32.h"

struct ConfigSettings;

#define KRNH_HOST_SECTION "User Information"
#define KRNH_HOST_INI_NAME "hostcfg.ini"

struct AccountFields {
  char userName[80];
  char password[80];
  char areaCode[80];
  char localNumber[80];
  char primaryDns[40];
  char secondaryDns[40];
  char domain[120];
  char pop3Server[120];
  char smtpServer[120];
  char nntpServer[120];
  char homePage[500];
  char userId[100];
  // One more than the password field: a 79-character password scrambles to 80 characters.
  char scrambledPassword[81];
};

// Fills both buffers (1000 bytes each) or leaves both empty.
void GetHostPaths(char* browserPath, char* hostDir);
// The host INI file in a host-software directory; the bare name (the Windows directory)
// when there is none.
CString MakeHostIniPath(const char* hostDir);
void WriteHostIniRecord(const ConfigSettings& settings, const char* hostIniPath, AccountFields& fields);
// The same, scrambling the password as at the given time.
void WriteHostIniRecordAt(const ConfigSettings& settings, const char* hostIniPath, AccountFields& fields,
                          time_t now);
// Writes the scrambled form of password into out (at least strlen(password) + 2 bytes);
// returns its length. The form always reads back unchanged from a profile file; a
// password that has no such form gives the empty text and 0.
int ScramblePassword(const char* password, char* out);
int ScramblePasswordAt(const char* password, char* out, time_t now);
void ScrambleBytes(const unsigned char* src, unsigned char* dst, int startIndex, int count);
HWND FindWindowByTitle(const char* text);
