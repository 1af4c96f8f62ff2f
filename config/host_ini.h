// The host software's INI record, the password scrambling and the host lookups.
#pragma once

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
  char scrambledPassword[80];
};

// Fills both buffers (1000 bytes each) or leaves both empty.
void GetHostPaths(char* browserPath, char* hostDir);
void WriteHostIniRecord(const ConfigSettings& settings, const char* hostIniPath, AccountFields& fields);
// Writes the scrambled form of password into out (at least strlen(password) + 2 bytes);
// returns its length.
int ScramblePassword(const char* password, char* out);
void ScrambleBytes(const unsigned char* src, unsigned char* dst, int startIndex, int count);
HWND FindWindowByTitle(const char* text);
