#include <cstdlib>
#include <cstring>

#include "dialup/dialup.h"
#include "platform/framework/string.h"
#include "platform/print.h"

namespace {

// The provider's entry: PPP over a modem, TCP/IP only, the caller's name servers. Filled
// in at run time: as an initialised record, almost all zeros, it would take its whole
// size in the module file. Each call fills in the area code, number and name servers,
// each pass the device name, in place.
RASENTRY g_entryTemplate;

void MakeEntryTemplate(RASENTRY& entry) {
  memset(&entry, 0, sizeof entry);
  entry.dwSize = sizeof(RASENTRY);
  entry.dwfOptions = RASEO_UseCountryAndAreaCodes | RASEO_SpecificNameServers | RASEO_IpHeaderCompression |
                     RASEO_RemoteDefaultGateway | RASEO_ModemLights | RASEO_SwCompression;
  entry.dwCountryID = 1;
  entry.dwfNetProtocols = RASNP_Ip;
  entry.dwFramingProtocol = RASFP_Ppp;
  CopyField(entry.szDeviceType, "modem");  // whatever the device
}

// In a frame of its own: beside the device list, the record would take the caller's
// frame past what one function may claim at once (the module has no stack probes).
__attribute__((noinline)) void SaveDialParams(const char* name, const char* userName, const char* password) {
  RASDIALPARAMS params;
  memset(&params, 0, sizeof(params));
  params.dwSize = sizeof(RASDIALPARAMS);
  CopyField(params.szEntryName, name);
  CopyField(params.szUserName, userName);
  CopyField(params.szPassword, password);
  RasSetEntryDialParamsA(nullptr, &params, FALSE);
}

const DWORD kInPlaceDevices = 20;

// atoi's reading of a number (white space, a sign, digits), kept to its low bits so
// that an overlong part gives the same byte on every runtime instead of overflowing.
BYTE AddressPart(const char* text) {
  while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  unsigned value = 0;
  while (*text >= '0' && *text <= '9') value = value * 10u + unsigned(*text++ - '0');
  return BYTE(negative ? 0u - value : value);
}

// Device names come from the phone book and need not end inside their field.
void CopyDeviceName(char (&field)[RAS95_MaxDeviceName + 1], const RASDEVINFO& device) {
  size_t n = 0;
  while (n < RAS95_MaxDeviceName && device.szDeviceName[n]) ++n;
  memcpy(field, device.szDeviceName, n);
  field[n] = '\0';
}

// Phone-book names are compared without regard to case. Folding by 0x20 pairs a few
// marks as well ("@" and "`", "[" and "{"): such a name is then taken as the same and
// only keeps the old entry.
bool SameEntryName(const char* a, const char* b) {
  for (; (*a | 0x20) == (*b | 0x20); ++a, ++b)
    if (!*a || !*b) return *a == *b;
  return false;
}

// Whether the phone book holds an entry of this name, asked with no buffer: "too small"
// for one that exists. Only a plain "no such entry" counts as free; any other answer may
// be an entry of the subscriber's.
bool EntryExists(const char* name) {
  DWORD size = 0;
  return g_rasApi.RasGetEntryProperties(nullptr, name, nullptr, &size, nullptr, nullptr) !=
         RAS_ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
}

// The name a pass writes under; module-wide, like the template, to keep the frame small.
char g_workingName[RAS95_MaxEntryName + 1];

// The device's own name when no entry holds it, or it names the provider's entry before
// this call has replaced it; otherwise "<device> (n)" for the first n from 2 to 9 no entry holds. Never
// a name the subscriber's entries use. False when no such name is found.
bool ChooseWorkingName(const char* device, const char* entryName, bool named) {
  const bool provider = SameEntryName(device, entryName);
  if (provider ? !named : !EntryExists(device)) {
    CopyField(g_workingName, device);
    return true;
  }
  for (unsigned n = 2; n <= 9; ++n) {
    char suffix[8];
    FormatToBuffer(suffix, sizeof suffix, " (%u)", n);
    const size_t keep = RAS95_MaxEntryName - strlen(suffix);
    size_t length = strlen(device);
    if (length > keep) length = keep;
    memcpy(g_workingName, device, length);
    CopyField(g_workingName + length, sizeof g_workingName - length, suffix);
    if (!SameEntryName(g_workingName, entryName) && !EntryExists(g_workingName)) return true;
  }
  return false;
}

}  // namespace

RASIPADDR ParseDottedQuad(const char* text) {
  RASIPADDR address = {0, 0, 0, 0};
  if (!text) return address;
  // A part is converted only once the dot that closes it is found; the last part is
  // everything after the third dot.
  const char* dot = strchr(text, '.');
  if (!dot) return address;
  address.a = AddressPart(text);
  text = dot + 1;
  dot = strchr(text, '.');
  if (!dot) return address;
  address.b = AddressPart(text);
  text = dot + 1;
  dot = strchr(text, '.');
  if (!dot) return address;
  address.c = AddressPart(text);
  address.d = AddressPart(dot + 1);
  return address;
}

DWORD CreateDialUpEntry(const char* entryName, const AccountFields& account) {
  if (!LoadRasApi() || !g_rasApi.RasDeleteEntry || !g_rasApi.RasEnumDevices || !g_rasApi.RasSetEntryProperties ||
      !g_rasApi.RasRenameEntry)
    return kDialUpNoPhoneBook;

  // Every call names the entry as the dial parameters can hold it.
  char name[RAS95_MaxEntryName + 1];
  CopyField(name, entryName);

  RASDEVINFO inPlace[kInPlaceDevices];
  RASDEVINFO* devices = inPlace;
  void* allocated = nullptr;
  DWORD capacity = sizeof(inPlace);
  DWORD size = capacity;
  DWORD count = 0;
  inPlace[0].dwSize = sizeof(RASDEVINFO);
  DWORD status = g_rasApi.RasEnumDevices(devices, &size, &count);
  if (status == RAS_ERROR_BUFFER_TOO_SMALL) {
    // That count was for a list that did not fit: only the second listing's counts.
    count = 0;
    // Too small a size to hold even one record is no list at all.
    if (size < sizeof(RASDEVINFO)) return kDialUpNoDevice;
    allocated = realloc(nullptr, size);
    if (!allocated) return kDialUpNoMemory;
    devices = static_cast<RASDEVINFO*>(allocated);
    capacity = size;
    devices[0].dwSize = sizeof(RASDEVINFO);
    status = g_rasApi.RasEnumDevices(devices, &size, &count);
  }
  // A listing that failed, or a count beyond what the buffer holds, says nothing about
  // the devices: the old entry stays as it is.
  if (status != 0 || count > capacity / sizeof(RASDEVINFO)) {
    free(allocated);
    return kDialUpNoDevice;
  }
  if (count == 0) {
    // No device at all: the old entry goes, and nothing takes its place.
    g_rasApi.RasDeleteEntry("", name);
    free(allocated);
    return kDialUpNoDevice;
  }

  RASENTRY& entry = g_entryTemplate;
  MakeEntryTemplate(entry);
  // The same on every pass; only the device differs.
  CopyField(entry.szAreaCode, account.areaCode);
  CopyField(entry.szLocalPhoneNumber, account.localNumber);
  entry.ipaddrDns = ParseDottedQuad(account.primaryDns);
  entry.ipaddrDnsAlt = ParseDottedQuad(account.secondaryDns);
  DWORD result = 0;
  bool named = false;  // the entry name holds this call's entry
  for (DWORD i = count; i-- > 0;) {
    // The entry is written under a name of its own, then renamed; once the name is
    // taken, later renames fail and leave an entry named after their device (or, when
    // the subscriber has an entry of that name, after the device with a number).
    CopyDeviceName(entry.szDeviceName, devices[i]);
    if (!ChooseWorkingName(entry.szDeviceName, name, named)) {
      result = RAS_ERROR_ALREADY_EXISTS;
      continue;
    }
    result = g_rasApi.RasSetEntryProperties(nullptr, g_workingName, &entry, sizeof(RASENTRY), nullptr, 0);
    // Nothing written, nothing to rename: a rename now would move some other entry
    // that happens to carry the working name.
    if (result != 0) continue;
    // The old entry goes only once a successor exists, until the name is this call's; a
    // device of the entry's own name has just been written over it.
    if (!named && !SameEntryName(g_workingName, name)) g_rasApi.RasDeleteEntry("", name);
    result = g_rasApi.RasRenameEntry(nullptr, g_workingName, name);
    // Saved only with an entry of this call's under the name: never onto an old entry
    // that could not be deleted.
    named = named || result == 0;
    if (named) SaveDialParams(name, account.userName, account.password);
  }
  free(allocated);
  return result;
}
