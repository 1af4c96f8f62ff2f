// The test phone book. One source, built three ways: into the support library (the test's
// side, and on the host the libraries themselves, registered with winsim), and under Wine,
// with KRNH_PHONEBOOK_DLL set to the library's index, into rasapi32.dll or rnaph.dll.
#include <cstdio>
#include <cstring>

#ifdef KRNH_PHONEBOOK_DLL
#include "platform/ras95.h"
#else
#include <algorithm>
#include <deque>

#include <gtest/gtest.h>

#include "support/phonebook.h"
#ifndef _WIN32
#include "winsim/winsim.h"
#endif
#endif

namespace {

// ---- The shared block ---------------------------------------------------------------
// Plain data only: under Wine each library and the test program map it by name.

const DWORD kMagic = 0x4b504231;  // set once the block holds its defaults
const int kMaxDevices = 64;
const int kMaxEntries = 64;
const int kMaxCalls = 512;
const int kMaxAnswers = 4;
const int kNameField = 300;
const int kDataField = sizeof(RASENTRY);  // the larger of the two records

// The test phone book's own copy of a device. Both fields are copied out byte for byte by
// DoEnumDevices, so their widths must cover the matching RASDEVINFO fields.
struct RawDevice {
  char type[RAS95_MaxDeviceType + 1];
  char name[RAS95_MaxDeviceName + 2];  // a name that fills its record leaves it without a NUL
};

// A prepared reply to one enumeration. The status, size and count are handed back as told,
// whatever was really written, so a test can make them disagree with the records.
struct RawAnswer {
  int active;
  DWORD status;
  DWORD size;
  DWORD count;
  // An upper limit on the records written. The device count and the caller's room still limit them
  // too.
  DWORD records;
};

struct RawEntry {
  int used;
  // Slots are reused after a deletion, so the position in the array doesn't give the order;
  // Entries sorts by this instead.
  DWORD created;  // order of creation
  char name[kNameField];
  unsigned char entry[sizeof(RASENTRY)];
  int hasDialParams;
  unsigned char dialParams[sizeof(RASDIALPARAMS)];
};

// One recorded call, used for all the functions. Fields a function has no use for keep the values
// Record gives them: zeros, empty text and null flags of 1.
struct RawCall {
  int fn;
  int dll;
  DWORD status;
  int phonebookNull;
  char phonebook[kNameField];
  int nameNull;
  char name[kNameField];
  // The full length of the name as passed, which can exceed what the name field keeps. Calls that
  // don't measure it leave 0.
  DWORD nameLength;
  int newNameNull;
  char newName[kNameField];
  // The size the caller passed in. DoSetEntryDialParams has no size argument and keeps its
  // removePassword flag here instead.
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

// The whole phone book in one block. Under Wine each library and the test program compile this
// layout separately, so a change here needs all of them rebuilt together.
struct State {
  DWORD magic;
  // Indexed by library: 0 for rasapi32.dll, 1 for rnaph.dll.
  int loads[2];
  int deviceCount;
  RawDevice devices[kMaxDevices];
  // Enumerations since the defaults were set, failed ones included. It is also the index of the
  // answer the next one takes.
  int enumCalls;
  RawAnswer answers[kMaxAnswers];
  DWORD entriesCreated;
  RawEntry entries[kMaxEntries];
  int callCount;
  // A flag, not a count: set once a call finds the calls array full.
  int callsLost;
  RawCall calls[kMaxCalls];
  // One call chosen to fail: the failCountdown-th call of failFn from when it was set.
  int failFn;
  // Counts down on calls of failFn alone. Set to 2, the first call brings it to 1 and succeeds,
  // the second brings it to 0 and fails.
  int failCountdown;
  DWORD failStatus;
};

// Copies text with a NUL, cutting it to fit: 400 characters into a 300-byte field keep the first
// 299. Null text gives an empty string.
void PutText(char* field, size_t size, const char* text) {
  size_t n = text ? strlen(text) : 0;
  if (n >= size) n = size - 1;
  if (n) memcpy(field, text, n);
  field[n] = '\0';
}
// Takes the size from the array itself, so it works for the struct fields but not for a plain
// pointer.
template <size_t N>
void PutText(char (&field)[N], const char* text) {
  PutText(field, N, text);
}

void SetDefaults(State* s) {
  // Clears everything a former test left: entries, recorded calls, load counts, prepared answers
  // and a pending failure.
  memset(s, 0, sizeof(State));
  s->magic = kMagic;
  s->deviceCount = 1;
  PutText(s->devices[0].type, "modem");
  PutText(s->devices[0].name, "Standard Modem");
}

#ifdef _WIN32
// Each module has its own copy of these two variables; what they share is the mapping behind them.
State* g_state = nullptr;
HANDLE g_mapping = nullptr;

State* Shared() {
  if (!g_state) {
    char name[64];
    // The process id in the name lets modules of one process find the same block while test
    // programs running side by side keep apart.
    snprintf(name, sizeof name, "krnhtest-phonebook-%lu", (unsigned long)GetCurrentProcessId());
    g_mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(State), name);
    if (g_mapping) g_state = static_cast<State*>(MapViewOfFile(g_mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(State)));
    if (!g_state) {
      // Without a mapping each module falls back to a private block. It then works alone, and the
      // test program doesn't see what a library records.
      static State alone;
      g_state = &alone;
    }
  }
  // A new mapping is filled with zeros, so the magic is missing just until the first module to
  // arrive sets the defaults. Later modules find it and keep the contents.
  if (g_state->magic != kMagic) SetDefaults(g_state);
  return g_state;
}
#else
State* Shared() {
  // The parentheses zero the block, so the magic test below sees a fresh one. It is not deleted,
  // so it stays usable while other statics are destroyed.
  static State* state = new State();
  if (state->magic != kMagic) SetDefaults(state);
  return state;
}
#endif

// ---- The libraries' side --------------------------------------------------------------

enum Fn {
  // Starts at 1 so that 0 in failFn can mean no function. The values must stay equal to those of
  // PbFn, since Convert and FailCall cast between the two without a check.
  kGetEntryProperties = 1,
  kSetEntryProperties,
  kValidateEntryName,
  kRenameEntry,
  kDeleteEntry,
  kGetCountryInfo,
  kEnumDevices,
  kSetEntryDialParams,
};

const DWORD kErrorInvalidSize = 632;
const DWORD kErrorInvalidBuffer = 610;
const DWORD kErrorInvalidName = 123;

// Opens the record of a call; the caller fills it in and ends with Done. Recording comes before
// any check, so refused and failed calls show up too.
RawCall* Record(int dll, int fn) {
  // Once kMaxCalls calls are held, further ones are written here and overwritten. The Do functions
  // thus get a valid record each time and behave the same when the list is full.
  static RawCall spare;
  State* s = Shared();
  RawCall* c = &spare;
  if (s->callCount < kMaxCalls)
    c = &s->calls[s->callCount++];
  else
    s->callsLost = 1;
  memset(c, 0, sizeof(RawCall));
  c->fn = fn;
  c->dll = dll;
  // Parameters count as null until seen, so a call that returns early or has no such parameter
  // reads as null.
  c->phonebookNull = c->nameNull = c->newNameNull = c->dataNull = c->deviceInfoNull = 1;
  return c;
}

// Null and empty text both leave an empty field; the flag tells them apart.
void RecordText(char (&field)[kNameField], int* isNull, const char* text) {
  *isNull = text == nullptr;
  PutText(field, text);
}

// Compares without regard to case for A to Z only, whatever the locale: "Home" equals "HOME",
// while bytes outside ASCII must match exactly.
bool SameName(const char* a, const char* b) {
  for (;; ++a, ++b) {
    char x = (*a >= 'A' && *a <= 'Z') ? char(*a - 'A' + 'a') : *a;
    char y = (*b >= 'A' && *b <= 'Z') ? char(*b - 'A' + 'a') : *b;
    if (x != y) return false;
    if (!x) return true;
  }
}

// Finds a live entry by name, or null. The pointer goes into the shared block and stays with its
// slot, which NewRaw may give to another entry after a deletion.
RawEntry* FindRaw(const char* name) {
  if (!name) return nullptr;
  State* s = Shared();
  for (RawEntry& e : s->entries)
    if (e.used && SameName(e.name, name)) return &e;
  return nullptr;
}

// Takes the first free slot, or returns null when all are used. It doesn't look for duplicates, so
// callers try FindRaw first.
RawEntry* NewRaw(const char* name) {
  State* s = Shared();
  for (RawEntry& e : s->entries) {
    if (e.used) continue;
    // A freed slot still holds the deleted entry's bytes, dial parameters included; clearing them
    // keeps them out of the new entry.
    memset(&e, 0, sizeof e);
    e.used = 1;
    e.created = ++s->entriesCreated;
    PutText(e.name, name);
    return &e;
  }
  return nullptr;
}

// True when this call is the one chosen to fail: it then changes nothing.
bool Failing(int fn) {
  // Call it once per recorded call, as each call for the chosen function uses up one step of the
  // countdown.
  State* s = Shared();
  if (s->failFn != fn || s->failCountdown <= 0) return false;
  if (--s->failCountdown > 0) return false;
  // Disarms the failure, so exactly one call fails and the next goes through. failStatus stays,
  // since the caller reads it after this returns.
  s->failFn = 0;
  return true;
}

bool ValidName(const char* name) { return name && *name && strlen(name) <= RAS95_MaxEntryName; }

[[maybe_unused]] DWORD Done(RawCall* c, DWORD status) {
  c->status = status;
  return status;
}

[[maybe_unused]] DWORD DoGetEntryProperties(int dll, LPCSTR phonebook, LPCSTR entry, RASENTRY* rasEntry, LPDWORD entrySize,
                           LPBYTE, LPDWORD deviceInfoSize) {
  RawCall* c = Record(dll, kGetEntryProperties);
  RecordText(c->phonebook, &c->phonebookNull, phonebook);
  RecordText(c->name, &c->nameNull, entry);
  // Returns before Failing, so a call without a size pointer does not advance the countdown.
  if (!entrySize) return Done(c, kErrorInvalidBuffer);
  c->sizeIn = *entrySize;
  if (Failing(kGetEntryProperties)) return Done(c, Shared()->failStatus);
  RawEntry* e = FindRaw(entry);
  if (!e) return Done(c, RAS_ERROR_CANNOT_FIND_PHONEBOOK_ENTRY);
  // The caller's size must be kept before it is overwritten with the needed one. A null buffer or
  // a short one is refused, yet the caller learns the size to come back with.
  DWORD have = *entrySize;
  *entrySize = sizeof(RASENTRY);
  // The book keeps no device information: DoSetEntryProperties records whether some was passed and
  // its size, but stores none of it.
  if (deviceInfoSize) *deviceInfoSize = 0;
  if (!rasEntry || have < sizeof(RASENTRY)) return Done(c, RAS_ERROR_BUFFER_TOO_SMALL);
  memcpy(rasEntry, e->entry, sizeof(RASENTRY));
  return Done(c, 0);
}

[[maybe_unused]] DWORD DoSetEntryProperties(int dll, LPCSTR phonebook, LPCSTR entry, RASENTRY* rasEntry, DWORD entrySize,
                           LPBYTE deviceInfo, DWORD deviceInfoSize) {
  RawCall* c = Record(dll, kSetEntryProperties);
  RecordText(c->phonebook, &c->phonebookNull, phonebook);
  RecordText(c->name, &c->nameNull, entry);
  c->nameLength = entry ? (DWORD)strlen(entry) : 0;
  c->sizeIn = entrySize;
  c->deviceInfoNull = deviceInfo == nullptr;
  c->deviceInfoSize = deviceInfoSize;
  c->dataNull = rasEntry == nullptr;
  if (rasEntry) {
    // Only the bytes the caller vouches for are read.
    c->dataSize = entrySize < sizeof(RASENTRY) ? entrySize : (DWORD)sizeof(RASENTRY);
    memcpy(c->data, rasEntry, c->dataSize);
  }
  // Placed after the recording and before the argument checks, so a call with bad arguments can be
  // the chosen one as well.
  if (Failing(kSetEntryProperties)) return Done(c, Shared()->failStatus);
  if (!rasEntry) return Done(c, kErrorInvalidBuffer);
  // The order matters: dwSize is read only when the caller's size covers a full record.
  if (entrySize != sizeof(RASENTRY) || rasEntry->dwSize != sizeof(RASENTRY)) return Done(c, kErrorInvalidSize);
  if (!ValidName(entry)) return Done(c, kErrorInvalidName);
  // Creates the entry or overwrites it. An existing one keeps its place in the order, the spelling
  // of its name and its dial parameters.
  RawEntry* e = FindRaw(entry);
  if (!e) e = NewRaw(entry);
  if (!e) return Done(c, ERROR_NOT_ENOUGH_MEMORY);
  memcpy(e->entry, rasEntry, sizeof(RASENTRY));
  return Done(c, 0);
}

[[maybe_unused]] DWORD DoValidateEntryName(int dll, LPCSTR phonebook, LPCSTR entry) {
  RawCall* c = Record(dll, kValidateEntryName);
  RecordText(c->phonebook, &c->phonebookNull, phonebook);
  RecordText(c->name, &c->nameNull, entry);
  if (Failing(kValidateEntryName)) return Done(c, Shared()->failStatus);
  if (!ValidName(entry)) return Done(c, kErrorInvalidName);
  // Already exists is the answer for a valid name in use, with case ignored; 0 means the name is
  // free.
  return Done(c, FindRaw(entry) ? RAS_ERROR_ALREADY_EXISTS : 0);
}

[[maybe_unused]] DWORD DoRenameEntry(int dll, LPCSTR phonebook, LPCSTR oldName, LPCSTR newName) {
  RawCall* c = Record(dll, kRenameEntry);
  RecordText(c->phonebook, &c->phonebookNull, phonebook);
  RecordText(c->name, &c->nameNull, oldName);
  c->nameLength = oldName ? (DWORD)strlen(oldName) : 0;
  RecordText(c->newName, &c->newNameNull, newName);
  if (Failing(kRenameEntry)) return Done(c, Shared()->failStatus);
  // The old name is looked up first, so a missing entry is reported even when the new name is
  // invalid too.
  RawEntry* e = FindRaw(oldName);
  if (!e) return Done(c, RAS_ERROR_CANNOT_FIND_PHONEBOOK_ENTRY);
  if (!ValidName(newName)) return Done(c, kErrorInvalidName);
  RawEntry* other = FindRaw(newName);
  // Finding the entry itself is allowed, so a change of case alone, such as "Home" to "HOME",
  // succeeds.
  if (other && other != e) return Done(c, RAS_ERROR_ALREADY_EXISTS);
  PutText(e->name, newName);
  return Done(c, 0);
}

[[maybe_unused]] DWORD DoDeleteEntry(int dll, LPCSTR phonebook, LPCSTR entry) {
  RawCall* c = Record(dll, kDeleteEntry);
  RecordText(c->phonebook, &c->phonebookNull, phonebook);
  RecordText(c->name, &c->nameNull, entry);
  c->nameLength = entry ? (DWORD)strlen(entry) : 0;
  if (Failing(kDeleteEntry)) return Done(c, Shared()->failStatus);
  RawEntry* e = FindRaw(entry);
  if (!e) return Done(c, RAS_ERROR_CANNOT_FIND_PHONEBOOK_ENTRY);
  e->used = 0;  // its dial parameters go with it
  return Done(c, 0);
}

[[maybe_unused]] DWORD DoGetCountryInfo(int dll, RASCTRYINFO*, LPDWORD size) {
  RawCall* c = Record(dll, kGetCountryInfo);
  if (size) c->sizeIn = *size;
  // Apart from a chosen failure this call is refused each time; neither the caller's size nor its
  // buffer is changed.
  if (Failing(kGetCountryInfo)) return Done(c, Shared()->failStatus);
  return Done(c, ERROR_INVALID_PARAMETER);
}

[[maybe_unused]] DWORD DoEnumDevices(int dll, RASDEVINFO* devices, LPDWORD size, LPDWORD count) {
  RawCall* c = Record(dll, kEnumDevices);
  State* s = Shared();
  // Counted before any check, so refused and failed enumerations use up a prepared answer's turn
  // as well.
  int index = s->enumCalls++;
  c->dataNull = devices == nullptr;
  if (!size || !count) return Done(c, kErrorInvalidBuffer);
  c->sizeIn = *size;
  if (devices && *size >= sizeof(DWORD)) c->firstRecordSize = devices->dwSize;
  // A failed listing writes no record and leaves the size and count as they came.
  if (Failing(kEnumDevices)) {
    c->sizeOut = *size;
    c->countOut = *count;
    return Done(c, s->failStatus);
  }
  // A null buffer has no room, whatever size came with it, so with devices present it becomes a
  // query for the needed size.
  DWORD room = devices ? *size / sizeof(RASDEVINFO) : 0;
  DWORD have = (DWORD)s->deviceCount;
  DWORD write = have < room ? have : room;
  // Null when no answer was prepared for this enumeration; the normal rules then apply.
  const RawAnswer* answer = index < kMaxAnswers && s->answers[index].active ? &s->answers[index] : nullptr;
  if (answer && answer->records < write) write = answer->records;
  // With 3 devices and room for 2, write goes from 2 to 0: the listing is all or nothing. A
  // prepared answer skips this and may write part of the list.
  if (!answer && write < have) write = 0;  // too small: nothing written
  // The caller's dwSize is checked only when the buffer can hold one and no answer was prepared. A
  // mismatch leaves the caller's size and count as they were.
  if (!answer && devices && *size >= sizeof(DWORD) && devices->dwSize != sizeof(RASDEVINFO)) {
    c->sizeOut = *size;
    return Done(c, kErrorInvalidSize);
  }
  for (DWORD i = 0; i < write; ++i) {
    RASDEVINFO& d = devices[i];
    memset(&d, 0, sizeof d);
    d.dwSize = sizeof(RASDEVINFO);
    // Both copies take the full field width rather than a string, so the source fields must be at
    // least as wide.
    memcpy(d.szDeviceType, s->devices[i].type, sizeof d.szDeviceType);
    memcpy(d.szDeviceName, s->devices[i].name, sizeof d.szDeviceName);
    // A name that fills its field leaves the record without a NUL, pad bytes included.
    if (strlen(s->devices[i].name) > RAS95_MaxDeviceName)
      memset(reinterpret_cast<char*>(&d) + offsetof(RASDEVINFO, szDeviceName) + sizeof d.szDeviceName, 0x7f,
             sizeof d - offsetof(RASDEVINFO, szDeviceName) - sizeof d.szDeviceName);
  }
  DWORD status;
  if (answer) {
    *size = answer->size;
    *count = answer->count;
    status = answer->status;
  } else {
    DWORD need = have * (DWORD)sizeof(RASDEVINFO);
    // With 3 devices and no room the status is too small, with the size of 3 records and a count
    // of 3. With no devices at all the call succeeds with 0 and 0.
    status = write < have ? RAS_ERROR_BUFFER_TOO_SMALL : 0;
    *size = need;
    *count = have;
  }
  c->sizeOut = *size;
  c->countOut = *count;
  return Done(c, status);
}

[[maybe_unused]] DWORD DoSetEntryDialParams(int dll, LPCSTR phonebook, RASDIALPARAMS* params, BOOL removePassword) {
  RawCall* c = Record(dll, kSetEntryDialParams);
  RecordText(c->phonebook, &c->phonebookNull, phonebook);
  c->sizeIn = (DWORD)removePassword;
  c->dataNull = params == nullptr;
  // This return comes before Failing, so a null pointer doesn't advance the countdown.
  if (!params) return Done(c, kErrorInvalidBuffer);
  c->dataSize = sizeof(RASDIALPARAMS);
  // The full record is read before its dwSize is looked at, so params must point to a whole
  // RASDIALPARAMS even when its dwSize is wrong.
  memcpy(c->data, params, sizeof(RASDIALPARAMS));
  char name[RAS95_MaxEntryName + 1];
  memcpy(name, params->szEntryName, sizeof name);
  // The field may arrive without a NUL, so the name is taken from a copy that surely ends.
  name[RAS95_MaxEntryName] = '\0';
  RecordText(c->name, &c->nameNull, name);
  c->nameLength = (DWORD)strlen(name);
  if (Failing(kSetEntryDialParams)) return Done(c, Shared()->failStatus);
  if (params->dwSize != sizeof(RASDIALPARAMS)) return Done(c, kErrorInvalidSize);
  RawEntry* e = FindRaw(name);
  if (!e) return Done(c, RAS_ERROR_CANNOT_FIND_PHONEBOOK_ENTRY);
  e->hasDialParams = 1;
  memcpy(e->dialParams, params, sizeof(RASDIALPARAMS));
  // Only the stored copy loses its password; the recorded call keeps the bytes as they were
  // passed.
  if (removePassword) memset(e->dialParams + offsetof(RASDIALPARAMS, szPassword), 0, RAS95_PWLEN + 1);
  return Done(c, 0);
}

}  // namespace

#ifdef KRNH_PHONEBOOK_DLL
// ---- Under Wine: one library's exports, named by its .def ----------------------------

extern "C" {
DWORD WINAPI Pb_RasGetEntryProperties(LPCSTR a, LPCSTR b, RASENTRY* c, LPDWORD d, LPBYTE e, LPDWORD f) {
  return DoGetEntryProperties(KRNH_PHONEBOOK_DLL, a, b, c, d, e, f);
}
DWORD WINAPI Pb_RasSetEntryProperties(LPCSTR a, LPCSTR b, RASENTRY* c, DWORD d, LPBYTE e, DWORD f) {
  return DoSetEntryProperties(KRNH_PHONEBOOK_DLL, a, b, c, d, e, f);
}
DWORD WINAPI Pb_RasValidateEntryName(LPCSTR a, LPCSTR b) { return DoValidateEntryName(KRNH_PHONEBOOK_DLL, a, b); }
DWORD WINAPI Pb_RasRenameEntry(LPCSTR a, LPCSTR b, LPCSTR c) { return DoRenameEntry(KRNH_PHONEBOOK_DLL, a, b, c); }
DWORD WINAPI Pb_RasDeleteEntry(LPCSTR a, LPCSTR b) { return DoDeleteEntry(KRNH_PHONEBOOK_DLL, a, b); }
DWORD WINAPI Pb_RasGetCountryInfo(RASCTRYINFO* a, LPDWORD b) { return DoGetCountryInfo(KRNH_PHONEBOOK_DLL, a, b); }
DWORD WINAPI Pb_RasEnumDevices(RASDEVINFO* a, LPDWORD b, LPDWORD c) { return DoEnumDevices(KRNH_PHONEBOOK_DLL, a, b, c); }
DWORD WINAPI Pb_RasSetEntryDialParamsA(LPCSTR a, RASDIALPARAMS* b, BOOL c) {
  return DoSetEntryDialParams(KRNH_PHONEBOOK_DLL, a, b, c);
}
// Which names this build exports, so a test can tell that it runs beside the right pair.
int TestPhoneBook_Layout() { return KRNH_PHONEBOOK_LAYOUT; }

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  // Process attach happens when the library is really loaded, not when a further LoadLibrary
  // raises its reference count.
  if (reason == DLL_PROCESS_ATTACH) Shared()->loads[KRNH_PHONEBOOK_DLL]++;
  if (reason == DLL_PROCESS_DETACH && g_state) {
    // Gives up this module's view and handle only. The named block lives on while another module
    // in the process still holds it.
    UnmapViewOfFile(g_state);
    CloseHandle(g_mapping);
    g_state = nullptr;
  }
  return TRUE;
}
}

#else
// ---- The test's side ------------------------------------------------------------------

namespace krnhtest {

namespace {

#ifndef _WIN32
// On the host the two libraries are these functions, one set per library.
template <int D>
DWORD WINAPI HostGetEntryProperties(LPCSTR a, LPCSTR b, RASENTRY* c, LPDWORD d, LPBYTE e, LPDWORD f) {
  return DoGetEntryProperties(D, a, b, c, d, e, f);
}
template <int D>
DWORD WINAPI HostSetEntryProperties(LPCSTR a, LPCSTR b, RASENTRY* c, DWORD d, LPBYTE e, DWORD f) {
  return DoSetEntryProperties(D, a, b, c, d, e, f);
}
template <int D>
DWORD WINAPI HostValidateEntryName(LPCSTR a, LPCSTR b) {
  return DoValidateEntryName(D, a, b);
}
template <int D>
DWORD WINAPI HostRenameEntry(LPCSTR a, LPCSTR b, LPCSTR c) {
  return DoRenameEntry(D, a, b, c);
}
template <int D>
DWORD WINAPI HostDeleteEntry(LPCSTR a, LPCSTR b) {
  return DoDeleteEntry(D, a, b);
}
template <int D>
DWORD WINAPI HostGetCountryInfo(RASCTRYINFO* a, LPDWORD b) {
  return DoGetCountryInfo(D, a, b);
}
template <int D>
DWORD WINAPI HostEnumDevices(RASDEVINFO* a, LPDWORD b, LPDWORD c) {
  return DoEnumDevices(D, a, b, c);
}
template <int D>
DWORD WINAPI HostSetEntryDialParams(LPCSTR a, RASDIALPARAMS* b, BOOL c) {
  return DoSetEntryDialParams(D, a, b, c);
}

// Gives the differently typed host functions the one type an export list takes. A pointer must be
// cast back to its true type before it is called, as RasSetEntryDialParamsA does.
template <typename F>
FARPROC Proc(F f) {
  return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(f));
}

// The registered rasapi32.dll's "RasSetEntryDialParamsA": what the module's import binds to.
FARPROC g_dialParamsExport = nullptr;
// Load attempts counted before the current PhoneBook was made; WasLoaded compares with them.
int g_attemptsAtStart[2];

// Builds the export list of one library, D being 0 for rasapi32.dll and 1 for rnaph.dll.
template <int D>
std::vector<winsim::Export> Exports(PbLayout layout) {
  struct Named {
    const char* name;
    FARPROC proc;
  };
  const Named all[] = {
      {"RasGetEntryProperties", Proc(&HostGetEntryProperties<D>)},
      {"RasSetEntryProperties", Proc(&HostSetEntryProperties<D>)},
      {"RasValidateEntryName", Proc(&HostValidateEntryName<D>)},
      {"RasRenameEntry", Proc(&HostRenameEntry<D>)},
      {"RasDeleteEntry", Proc(&HostDeleteEntry<D>)},
      {"RasGetCountryInfo", Proc(&HostGetCountryInfo<D>)},
      {"RasEnumDevices", Proc(&HostEnumDevices<D>)},
  };
  bool rasapi32 = D == (int)PbDll::kRasapi32;
  // Decides whether plain RasGetEntryProperties is exported: kFull has it in both libraries,
  // kRnaphOnly in rnaph.dll alone, kNeither in neither. Under kSuffixed rnaph.dll has it, and
  // rasapi32.dll has only the suffixed forms.
  bool probe = rasapi32 ? layout == PbLayout::kFull : layout != PbLayout::kNeither;
  bool suffixed = rasapi32 && layout == PbLayout::kSuffixed;
  std::vector<winsim::Export> out;
  // The export list holds bare pointers into these strings. A deque doesn't move its elements when
  // it grows at the end, whereas a vector could leave earlier pointers dangling. The next call
  // with the same D clears them.
  static std::deque<std::string> names;  // the suffixed names, alive until registered
  names.clear();
  for (const Named& n : all) {
    if (suffixed) {
      // Both suffixed names lead to the same function, so the 7 functions give 14 exports.
      for (const char* suffix : {"A", "W"}) {
        names.push_back(std::string(n.name) + suffix);
        out.push_back({names.back().c_str(), n.proc});
      }
      continue;
    }
    if (!probe && strcmp(n.name, "RasGetEntryProperties") == 0) continue;
    out.push_back({n.name, n.proc});
  }
  if (rasapi32) out.push_back({"RasSetEntryDialParamsA", Proc(&HostSetEntryDialParams<D>)});
  return out;
}

std::vector<winsim::Export> Without(std::vector<winsim::Export> exports, const char* name) {
  // After an erase the index steps back so the element that moved up is looked at too. At 0 it
  // wraps round, and the loop's increment brings it back to 0.
  for (size_t i = 0; i < exports.size(); ++i)
    if (strcmp(exports[i].name, name) == 0) exports.erase(exports.begin() + i--);
  return exports;
}
#endif

std::string Text(const char* field) { return std::string(field); }

PbCall Convert(const RawCall& r) {
  PbCall c;
  c.fn = (PbFn)r.fn;
  c.dll = (PbDll)r.dll;
  c.status = r.status;
  c.phonebookNull = r.phonebookNull != 0;
  c.phonebook = Text(r.phonebook);
  c.nameNull = r.nameNull != 0;
  c.name = Text(r.name);
  c.nameLength = r.nameLength;
  c.newNameNull = r.newNameNull != 0;
  c.newName = Text(r.newName);
  c.sizeIn = r.sizeIn;
  c.sizeOut = r.sizeOut;
  c.countOut = r.countOut;
  c.firstRecordSize = r.firstRecordSize;
  c.dataNull = r.dataNull != 0;
  // Takes just the bytes that were recorded; dataSize is 0 when no data was passed.
  c.data.assign(r.data, r.data + r.dataSize);
  c.deviceInfoNull = r.deviceInfoNull != 0;
  c.deviceInfoSize = r.deviceInfoSize;
  return c;
}

PbEntry Convert(const RawEntry& r) {
  PbEntry e;
  e.name = Text(r.name);
  e.entry.assign(r.entry, r.entry + sizeof r.entry);
  e.hasDialParams = r.hasDialParams != 0;
  // Left empty when there are none, so stale bytes in the slot don't reach the test.
  if (e.hasDialParams) e.dialParams.assign(r.dialParams, r.dialParams + sizeof r.dialParams);
  return e;
}

}  // namespace

#ifndef _WIN32
}  // namespace krnhtest

// The module imports this from rasapi32.dll; on the host the import binds to the export
// of the rasapi32.dll the test phone book registered, as the loader would bind it.
extern "C" DWORD WINAPI RasSetEntryDialParamsA(LPCSTR phonebook, RASDIALPARAMS* params, BOOL removePassword) {
  // Set only while a PhoneBook exists; before and after that the import fails as a missing export
  // would.
  if (!krnhtest::g_dialParamsExport) return ERROR_PROC_NOT_FOUND;
  auto fn = reinterpret_cast<DWORD(WINAPI*)(LPCSTR, RASDIALPARAMS*, BOOL)>(
      reinterpret_cast<void (*)()>(krnhtest::g_dialParamsExport));
  return fn(phonebook, params, removePassword);
}

namespace krnhtest {
#endif

const char* LayoutName(PbLayout layout) {
  switch (layout) {
    case PbLayout::kFull: return "full";
    case PbLayout::kRnaphOnly: return "rnaph";
    case PbLayout::kNeither: return "neither";
    case PbLayout::kSuffixed: return "suffixed";
  }
  return "?";
}

const char* DllName(PbDll dll) { return dll == PbDll::kRasapi32 ? "rasapi32.dll" : "rnaph.dll"; }

const char* FnName(PbFn fn) {
  switch (fn) {
    case PbFn::kGetEntryProperties: return "RasGetEntryProperties";
    case PbFn::kSetEntryProperties: return "RasSetEntryProperties";
    case PbFn::kValidateEntryName: return "RasValidateEntryName";
    case PbFn::kRenameEntry: return "RasRenameEntry";
    case PbFn::kDeleteEntry: return "RasDeleteEntry";
    case PbFn::kGetCountryInfo: return "RasGetCountryInfo";
    case PbFn::kEnumDevices: return "RasEnumDevices";
    case PbFn::kSetEntryDialParams: return "RasSetEntryDialParamsA";
  }
  return "?";
}

PhoneBook::PhoneBook(PbLayout layout) : layout_(layout) {
  // The state is shared by the whole process, so making a PhoneBook resets it. Two at once would
  // work on the same entries and calls.
  SetDefaults(Shared());
#ifdef _WIN32
  if (!Installed(layout))
    ADD_FAILURE() << "the phone book beside this program is not the " << LayoutName(layout) << " layout";
#else
  winsim::RegisterModule("rasapi32.dll", Exports<0>(layout));
  winsim::RegisterModule("rnaph.dll", Exports<1>(layout));
  g_dialParamsExport = Proc(&HostSetEntryDialParams<0>);
  g_attemptsAtStart[0] = winsim::LoadAttempts("rasapi32.dll");
  g_attemptsAtStart[1] = winsim::LoadAttempts("rnaph.dll");
#endif
}

PhoneBook::~PhoneBook() {
#ifndef _WIN32
  g_dialParamsExport = nullptr;
#endif
}

void PhoneBook::RemoveExport(PbDll dll, const char* name) {
#ifdef _WIN32
  (void)dll;
  ADD_FAILURE() << "a built library's exports are fixed; " << name << " stays";
#else
  // Each removal rebuilds the list from the layout, so earlier removals are remembered and applied
  // again; otherwise they would come back.
  removed_[(int)dll].push_back(name);
  std::vector<winsim::Export> exports = dll == PbDll::kRasapi32 ? Exports<0>(layout_) : Exports<1>(layout_);
  for (const std::string& gone : removed_[(int)dll]) exports = Without(exports, gone.c_str());
  winsim::RegisterModule(DllName(dll), exports);
#endif
}

bool PhoneBook::Installed(PbLayout layout) {
#ifdef _WIN32
  // A library already loaded is asked directly, without raising its reference count.
  HMODULE h = GetModuleHandleA("rasapi32.dll");
  if (!h) h = LoadLibraryA("rasapi32.dll");  // kept: the book's block lives while it does
  typedef int (*LayoutFn)();
  LayoutFn fn = h ? reinterpret_cast<LayoutFn>(reinterpret_cast<void (*)()>(GetProcAddress(h, "TestPhoneBook_Layout")))
                  : nullptr;
  // A rasapi32.dll without the layout export, such as the system's own, gives a null function and
  // so counts as not installed.
  return fn && fn() == (int)layout;
#else
  (void)layout;
  return true;
#endif
}

void PhoneBook::SetDevices(const std::vector<PbDevice>& devices) {
  State* s = Shared();
  EXPECT_LE(devices.size(), (size_t)kMaxDevices) << "the test phone book holds " << kMaxDevices << " devices";
  // Too many devices fail the test, but the first kMaxDevices are still set, so the array isn't
  // overrun.
  s->deviceCount = (int)std::min(devices.size(), (size_t)kMaxDevices);
  for (int i = 0; i < s->deviceCount; ++i) {
    PutText(s->devices[i].type, devices[i].type.c_str());
    PutText(s->devices[i].name, devices[i].name.c_str());
  }
}

void PhoneBook::AddEntry(const std::string& name, const RASENTRY& entry, const RASDIALPARAMS* dialParams) {
  // Works on the block directly: the entry doesn't appear among the recorded calls, and its name
  // isn't checked as DoSetEntryProperties would check it.
  RawEntry* e = FindRaw(name.c_str());
  if (!e) e = NewRaw(name.c_str());
  ASSERT_NE(e, nullptr) << "the test phone book is full";
  memcpy(e->entry, &entry, sizeof(RASENTRY));
  // Replacing an entry without dial parameters drops those it had, unlike DoSetEntryProperties,
  // which leaves them.
  e->hasDialParams = dialParams != nullptr;
  if (dialParams) memcpy(e->dialParams, dialParams, sizeof(RASDIALPARAMS));
}

void PhoneBook::FailCall(PbFn fn, int nth, DWORD status) {
  State* s = Shared();
  // An nth of 0 or less cancels a pending failure. A new choice replaces the former one, as there
  // is room for one only.
  s->failFn = nth > 0 ? (int)fn : 0;
  s->failCountdown = nth;
  s->failStatus = status;
}

void PhoneBook::AnswerEnumeration(int call, const PbEnumAnswer& answer) {
  State* s = Shared();
  // Counts from the next enumeration, which is 0. After one enumeration, call 2 gives index 3, the
  // last slot; call 3 gives 4 and fails the test.
  int index = s->enumCalls + call;
  ASSERT_TRUE(index >= 0 && index < kMaxAnswers) << "only the first " << kMaxAnswers << " enumerations can be told";
  RawAnswer& a = s->answers[index];
  a.active = 1;
  a.status = answer.status;
  a.size = answer.size;
  a.count = answer.count;
  a.records = answer.records;
}

// Returns copies in call order, so calls made later don't change a list already taken.
std::vector<PbCall> PhoneBook::Calls() const {
  State* s = Shared();
  std::vector<PbCall> out;
  for (int i = 0; i < s->callCount; ++i) out.push_back(Convert(s->calls[i]));
  return out;
}

std::vector<PbCall> PhoneBook::Calls(PbFn fn) const {
  std::vector<PbCall> out;
  for (PbCall& c : Calls())
    if (c.fn == fn) out.push_back(c);
  return out;
}

bool PhoneBook::CallsLost() const { return Shared()->callsLost != 0; }

std::vector<PbEntry> PhoneBook::Entries() const {
  State* s = Shared();
  std::vector<const RawEntry*> used;
  for (const RawEntry& e : s->entries)
    if (e.used) used.push_back(&e);
  // Slot order can differ from creation order: with A and B made and A deleted, C takes A's slot
  // but has number 3, so the result is B, C.
  std::sort(used.begin(), used.end(), [](const RawEntry* a, const RawEntry* b) { return a->created < b->created; });
  std::vector<PbEntry> out;
  for (const RawEntry* e : used) out.push_back(Convert(*e));
  return out;
}

bool PhoneBook::FindEntry(const std::string& name, PbEntry* entry) const {
  const RawEntry* e = FindRaw(name.c_str());
  if (!e) return false;
  // A null entry pointer makes this a plain test for existence.
  if (entry) *entry = Convert(*e);
  return true;
}

bool PhoneBook::WasLoaded(PbDll dll) const {
#ifdef _WIN32
  return Shared()->loads[(int)dll] > 0;
#else
  // Attempts are counted, not successes, and only those made since the PhoneBook was constructed.
  return winsim::LoadAttempts(DllName(dll)) > g_attemptsAtStart[(int)dll];
#endif
}

// Drops references until the module is gone and returns how many were dropped. Handles and
// function pointers into the library are invalid afterwards.
int ReleaseLibrary(const char* name) {
  int released = 0;
  while (HMODULE h = GetModuleHandleA(name)) {
    // The limit ends the loop for a module that stays loaded however often it is freed.
    if (!FreeLibrary(h) || ++released > 10000) break;
  }
  return released;
}

}  // namespace krnhtest
#endif
