// The phone-book functions found at run time, and the provider's dial-up entry.
#pragma once

#include "platform/ras95.h"

struct RasApiTable {
  HMODULE library;
  PFN_RasGetEntryProperties RasGetEntryProperties;
  PFN_RasSetEntryProperties RasSetEntryProperties;
  PFN_RasValidateEntryName RasValidateEntryName;
  PFN_RasRenameEntry RasRenameEntry;
  PFN_RasDeleteEntry RasDeleteEntry;
  PFN_RasGetCountryInfo RasGetCountryInfo;
  PFN_RasEnumDevices RasEnumDevices;
};

extern RasApiTable g_rasApi;

// 1 when the phone-book functions were found, 0 (after the message box) when not.
int LoadRasApi();
DWORD CreateDialUpEntry(const char* entryName, const char* userName, const char* password, const char* areaCode,
                        const char* localNumber, const char* primaryDns, const char* secondaryDns);
