// dialup/: the phone-book functions found at run time and the provider's dial-up entry
// written from the account fields (autodial is autodial.h).
#pragma once

#include "dialup/account_fields.h"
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

// CreateDialUpEntry's results when it made no entry. Application-defined codes (bit 29),
// so that none of them can be a status the phone book itself gives back.
const DWORD kDialUpNoPhoneBook = 0x20000001u;  // the phone-book functions are missing
const DWORD kDialUpNoDevice = 0x20000002u;     // no dial-up device listed (or no usable list)
const DWORD kDialUpNoMemory = 0x20000003u;     // a long device list needed a buffer that could not be had

// Otherwise the status of the last pass: its rename's, 0 when the entry was made with the
// one device, non-zero with several (the entries named after the other devices stay); or
// its failed write's. The old entry of the name is deleted only once a new one has been
// written (and again by later passes while the name is not yet theirs), so a failed
// listing or write leaves it as it was; a listing of no device at all deletes it. The
// dial parameters are saved only once the name holds the new entry. A pass writes under
// its device's name only when no entry holds it; otherwise under "<device> (n)", free as
// well, which a leftover then keeps: the subscriber's own entries are never touched.
// The entry takes the account's user name, password, area code, local number and first
// and second name server.
DWORD CreateDialUpEntry(const char* entryName, const AccountFields& account);

// "a.b.c.d" read as the entry wants it: atoi of each part, its low 8 bits; a part whose
// closing dot is missing, and every part after it, stays 0.
RASIPADDR ParseDottedQuad(const char* text);
