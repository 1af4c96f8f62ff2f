// The Windows 95 phone-book records (ANSI, 4-byte packing) and the entry points' types.
// The system's own header carries the later, larger forms, so it is not used.
#pragma once

#include <cstddef>

#include "platform/win32.h"

// Describes the records that the Windows 95 Remote Access Service exchanges with its callers, with
// their size limits, option bits and function types. A caller puts the record's size in dwSize
// before passing it, which is how the system tells one form of a record from another. The sizes
// and offsets are therefore part of the interface, and the asserts stop the build if a limit, a
// field or the packing changes them. Apart from one imported function, the entry points are only
// pointer types, to be filled in at run time.
#define RAS95_MaxEntryName 256
#define RAS95_MaxDeviceType 16
#define RAS95_MaxDeviceName 128
#define RAS95_MaxPhoneNumber 128
#define RAS95_MaxCallbackNumber 128
#define RAS95_MaxAreaCode 10
#define RAS95_MaxPadType 32
#define RAS95_MaxX25Address 200
#define RAS95_MaxFacilities 200
#define RAS95_MaxUserData 200
#define RAS95_UNLEN 256
#define RAS95_PWLEN 256
#define RAS95_DNLEN 15

// Bits for RASENTRY's dwfOptions, combined with OR: header compression with the remote default
// gateway is 0x08 | 0x10 = 0x18.
#define RASEO_UseCountryAndAreaCodes 0x00000001
#define RASEO_SpecificIpAddr 0x00000002
#define RASEO_SpecificNameServers 0x00000004
#define RASEO_IpHeaderCompression 0x00000008
#define RASEO_RemoteDefaultGateway 0x00000010
#define RASEO_DisableLcpExtensions 0x00000020
#define RASEO_TerminalBeforeDial 0x00000040
#define RASEO_TerminalAfterDial 0x00000080
#define RASEO_ModemLights 0x00000100
#define RASEO_SwCompression 0x00000200

#define RASNP_NetBEUI 0x00000001
#define RASNP_Ipx 0x00000002
#define RASNP_Ip 0x00000004

// Unlike the protocol bits above, which may be combined in dwfNetProtocols, dwFramingProtocol
// takes one of these values.
#define RASFP_Ppp 0x00000001
#define RASFP_Slip 0x00000002

// What a call returns when the size passed in is too small; the needed size comes back through the
// size pointer, so the caller can allocate and call again.
#define RAS_ERROR_BUFFER_TOO_SMALL 603
#define RAS_ERROR_CANNOT_FIND_PHONEBOOK_ENTRY 623
#define RAS_ERROR_ALREADY_EXISTS 183

#pragma pack(push, 4)

typedef struct RASIPADDR {
  BYTE a;
  BYTE b;
  BYTE c;
  BYTE d;
} RASIPADDR;

// The character arrays have a terminator byte beyond their limit, which leaves odd offsets: 16
// bytes of DWORDs plus 11 for the area code puts the phone number at 27, and its 129 bytes end at
// exactly 156.
typedef struct RASENTRY {
  DWORD dwSize;
  DWORD dwfOptions;
  DWORD dwCountryID;
  DWORD dwCountryCode;
  CHAR szAreaCode[RAS95_MaxAreaCode + 1];
  CHAR szLocalPhoneNumber[RAS95_MaxPhoneNumber + 1];
  // Counted in bytes from the start of the record to a list of further numbers stored behind it, 0
  // when there is none. An entry can thus need more room than sizeof(RASENTRY).
  DWORD dwAlternateOffset;
  RASIPADDR ipaddr;
  RASIPADDR ipaddrDns;
  RASIPADDR ipaddrDnsAlt;
  RASIPADDR ipaddrWins;
  RASIPADDR ipaddrWinsAlt;
  DWORD dwFrameSize;
  DWORD dwfNetProtocols;
  DWORD dwFramingProtocol;
  CHAR szScript[MAX_PATH];
  CHAR szAutodialDll[MAX_PATH];
  CHAR szAutodialFunc[MAX_PATH];
  CHAR szDeviceType[RAS95_MaxDeviceType + 1];
  CHAR szDeviceName[RAS95_MaxDeviceName + 1];
  CHAR szX25PadType[RAS95_MaxPadType + 1];
  CHAR szX25Address[RAS95_MaxX25Address + 1];
  CHAR szX25Facilities[RAS95_MaxFacilities + 1];
  CHAR szX25UserData[RAS95_MaxUserData + 1];
  // The strings end at 1553 + 201 = 1754, so two bytes of padding bring this field to 1756.
  DWORD dwChannels;
  DWORD dwReserved1;
  DWORD dwReserved2;
} RASENTRY;

// 4 + 17 + 129 = 150, rounded up to 152; in an array of devices the padding counts.
typedef struct RASDEVINFO {
  DWORD dwSize;
  CHAR szDeviceType[RAS95_MaxDeviceType + 1];
  CHAR szDeviceName[RAS95_MaxDeviceName + 1];
} RASDEVINFO;

typedef struct RASDIALPARAMS {
  DWORD dwSize;
  CHAR szEntryName[RAS95_MaxEntryName + 1];
  CHAR szPhoneNumber[RAS95_MaxPhoneNumber + 1];
  CHAR szCallbackNumber[RAS95_MaxCallbackNumber + 1];
  CHAR szUserName[RAS95_UNLEN + 1];
  CHAR szPassword[RAS95_PWLEN + 1];
  CHAR szDomain[RAS95_DNLEN + 1];
} RASDIALPARAMS;

// Countries form a chain by identifier: dwNextCountryID is the one to ask for next, and 0 ends it.
// The name lies behind the record, at dwCountryNameOffset bytes from its start.
typedef struct RASCTRYINFO {
  DWORD dwSize;
  DWORD dwCountryID;
  DWORD dwNextCountryID;
  DWORD dwCountryCode;
  DWORD dwCountryNameOffset;
} RASCTRYINFO;

#pragma pack(pop)

// These hold on the host as well, because the records contain no pointers and DWORD is 32 bits
// there too.
static_assert(sizeof(RASIPADDR) == 4, "RASIPADDR layout");
static_assert(sizeof(RASENTRY) == 1768, "RASENTRY (Windows 95) layout");
static_assert(sizeof(RASDEVINFO) == 152, "RASDEVINFO (Windows 95) layout");
static_assert(sizeof(RASDIALPARAMS) == 1052, "RASDIALPARAMS (Windows 95) layout");
static_assert(offsetof(RASENTRY, szLocalPhoneNumber) == 27, "RASENTRY layout");
static_assert(offsetof(RASENTRY, dwAlternateOffset) == 156, "RASENTRY layout");
static_assert(offsetof(RASENTRY, dwFrameSize) == 180, "RASENTRY layout");
static_assert(offsetof(RASENTRY, szScript) == 192, "RASENTRY layout");
static_assert(offsetof(RASENTRY, szDeviceType) == 972, "RASENTRY layout");
static_assert(offsetof(RASENTRY, szDeviceName) == 989, "RASENTRY layout");
static_assert(offsetof(RASENTRY, szX25UserData) == 1553, "RASENTRY layout");
static_assert(offsetof(RASENTRY, dwChannels) == 1756, "RASENTRY layout");
static_assert(offsetof(RASDIALPARAMS, szUserName) == 519, "RASDIALPARAMS layout");
static_assert(offsetof(RASDIALPARAMS, szDomain) == 1033, "RASDIALPARAMS layout");

// Entry points found at run time, by their unsuffixed names.
typedef DWORD(WINAPI* PFN_RasGetEntryProperties)(LPCSTR phonebook, LPCSTR entry, RASENTRY* rasEntry, LPDWORD entrySize,
                                                 LPBYTE deviceInfo, LPDWORD deviceInfoSize);
// Sizes go in by value here, while the getter above takes pointers, because it also reports the
// sizes it needs.
typedef DWORD(WINAPI* PFN_RasSetEntryProperties)(LPCSTR phonebook, LPCSTR entry, RASENTRY* rasEntry, DWORD entrySize,
                                                 LPBYTE deviceInfo, DWORD deviceInfoSize);
typedef DWORD(WINAPI* PFN_RasValidateEntryName)(LPCSTR phonebook, LPCSTR entry);
typedef DWORD(WINAPI* PFN_RasRenameEntry)(LPCSTR phonebook, LPCSTR oldName, LPCSTR newName);
typedef DWORD(WINAPI* PFN_RasDeleteEntry)(LPCSTR phonebook, LPCSTR entry);
typedef DWORD(WINAPI* PFN_RasGetCountryInfo)(RASCTRYINFO* countryInfo, LPDWORD size);
typedef DWORD(WINAPI* PFN_RasEnumDevices)(RASDEVINFO* devices, LPDWORD size, LPDWORD count);

// Imported from rasapi32.dll when the module loads.
extern "C" DWORD WINAPI RasSetEntryDialParamsA(LPCSTR phonebook, RASDIALPARAMS* params, BOOL removePassword);
