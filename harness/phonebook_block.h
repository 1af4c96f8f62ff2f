// The test phone book's shared block and the libraries' side of it: plain data only, as
// under Wine each library and the test program map the block by name. Used by the
// support library and, under Wine, by the phone-book libraries built from the same files
// (see phonebook.cmake). Not for tests.
#pragma once

#include <cstddef>

#include "platform/ras95.h"

namespace krnhtest {
namespace pb {

const DWORD kMagic = 0x4b504231;  // set once the block holds its defaults
const int kMaxDevices = 64;
const int kMaxEntries = 64;
const int kMaxCalls = 512;
const int kMaxAnswers = 4;
const int kNameField = 300;
const int kDataField = sizeof(RASENTRY);  // the larger of the two records

struct RawDevice {
  char type[RAS95_MaxDeviceType + 1];
  char name[RAS95_MaxDeviceName + 2];  // a name that fills its record leaves it without a NUL
};

struct RawAnswer {
  int active;
  DWORD status;
  DWORD size;
  DWORD count;
  DWORD records;
};

struct RawEntry {
  int used;
  DWORD created;  // order of creation
  char name[kNameField];
  unsigned char entry[sizeof(RASENTRY)];
  int hasDialParams;
  unsigned char dialParams[sizeof(RASDIALPARAMS)];
};

struct RawCall {
  int fn;
  int dll;
  DWORD status;
  int phonebookNull;
  char phonebook[kNameField];
  int nameNull;
  char name[kNameField];
  DWORD nameLength;
  int newNameNull;
  char newName[kNameField];
  DWORD sizeIn;
  DWORD sizeOut;
  DWORD countOut;
  DWORD firstRecordSize;
  int dataNull;
  DWORD dataSize;
  unsigned char data[kDataField];
  int deviceInfoNull;
  DWORD deviceInfoSize;
};

struct State {
  DWORD magic;
  int loads[2];
  int deviceCount;
  RawDevice devices[kMaxDevices];
  int enumCalls;
  RawAnswer answers[kMaxAnswers];
  DWORD entriesCreated;
  RawEntry entries[kMaxEntries];
  int callCount;
  int callsLost;
  RawCall calls[kMaxCalls];
  // One call chosen to fail: the failCountdown-th call of failFn from when it was set.
  int failFn;
  int failCountdown;
  DWORD failStatus;
};

void PutText(char* field, size_t size, const char* text);
template <size_t N>
void PutText(char (&field)[N], const char* text) {
  PutText(field, N, text);
}

// Empty and with one modem, as a fresh phone book starts.
void SetDefaults(State* s);
// The block: this process's own on the host; under Wine one mapping by name, which the
// libraries and the test program share (phonebook_block_host.cpp, phonebook_block_win32.cpp).
State* Shared();
// Under Wine, at a library's unloading: its view of the block is given back.
void ReleaseShared();

RawEntry* FindRaw(const char* name);
RawEntry* NewRaw(const char* name);

// The seven phone-book functions and the dial parameters, as library `dll` (0 rasapi32.dll,
// 1 rnaph.dll) serves them: each call is recorded in the block.
DWORD DoGetEntryProperties(int dll, LPCSTR phonebook, LPCSTR entry, RASENTRY* rasEntry, LPDWORD entrySize, LPBYTE,
                           LPDWORD deviceInfoSize);
DWORD DoSetEntryProperties(int dll, LPCSTR phonebook, LPCSTR entry, RASENTRY* rasEntry, DWORD entrySize,
                           LPBYTE deviceInfo, DWORD deviceInfoSize);
DWORD DoValidateEntryName(int dll, LPCSTR phonebook, LPCSTR entry);
DWORD DoRenameEntry(int dll, LPCSTR phonebook, LPCSTR oldName, LPCSTR newName);
DWORD DoDeleteEntry(int dll, LPCSTR phonebook, LPCSTR entry);
DWORD DoGetCountryInfo(int dll, RASCTRYINFO*, LPDWORD size);
DWORD DoEnumDevices(int dll, RASDEVINFO* devices, LPDWORD size, LPDWORD count);
DWORD DoSetEntryDialParams(int dll, LPCSTR phonebook, RASDIALPARAMS* params, BOOL removePassword);

}  // namespace pb
}  // namespace krnhtest
