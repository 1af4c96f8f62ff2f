// The libraries' side of the test phone book: every call recorded in the shared block,
// answered from the entries and devices it holds.
#include "harness/phonebook_block.h"

#include <cstring>

#include "harness/phonebook.h"

namespace krnhtest {
namespace pb {

namespace {

// Plays the phone-book functions against the entries and devices held in the shared State. Each Do
// function first claims a call slot with Record and notes its arguments, then asks Failing whether
// this call was picked to fail, and only then looks at or changes an entry through FindRaw and
// NewRaw. Done closes the slot with the status that goes back to the caller, so refused calls show
// up in the record too. State must hold its defaults before any of this runs, which Shared sees to
// by calling SetDefaults while the magic is missing.
const DWORD kErrorInvalidSize = 632;
const DWORD kErrorInvalidBuffer = 610;
const DWORD kErrorInvalidName = 123;

// Once kMaxCalls slots are taken, later calls get the static spare, so callers can write their
// details without checking; those details are never listed and callsLost tells the test.
RawCall* Record(int dll, PbFn fn) {
  static RawCall spare;
  State* s = Shared();
  RawCall* c = &spare;
  if (s->callCount < kMaxCalls) c = &s->calls[s->callCount++];
  else s->callsLost = 1;
  memset(c, 0, sizeof(RawCall));
  c->fn = (int)fn;
  c->dll = dll;
  // The null flags start out set, so an argument that a function does not take, or does not reach
  // before returning, reads as null.
  c->phonebookNull = c->nameNull = c->newNameNull = c->dataNull = c->deviceInfoNull = 1;
  return c;
}

void RecordText(char (&field)[kNameField], int* isNull, const char* text) {
  *isNull = text == nullptr;
  PutText(field, text);
}

// Compares without regard to case for A to Z only; other bytes must match exactly. "Work" and
// "WORK" are therefore one entry.
bool SameName(const char* a, const char* b) {
  for (;; ++a, ++b) {
    char x = (*a >= 'A' && *a <= 'Z') ? char(*a - 'A' + 'a') : *a;
    char y = (*b >= 'A' && *b <= 'Z') ? char(*b - 'A' + 'a') : *b;
    if (x != y) return false;
    if (!x) return true;
  }
}

// True when this call is the one chosen to fail: it then changes nothing.
bool Failing(PbFn fn) {
  // Counts down only on calls of the chosen function that get this far. With a countdown of 2 the
  // first call lowers it to 1 and proceeds, the second reaches 0 and fails, and clearing failFn
  // lets the third proceed. failStatus stays in place because callers read it after this returns.
  State* s = Shared();
  if (s->failFn != (int)fn || s->failCountdown <= 0) return false;
  if (--s->failCountdown > 0) return false;
  s->failFn = 0;
  return true;
}

bool ValidName(const char* name) { return name && *name && strlen(name) <= RAS95_MaxEntryName; }

DWORD Done(RawCall* c, DWORD status) {
  c->status = status;
  return status;
}

}  // namespace

// Cuts the text to fit and always ends it with a NUL, so 350 characters in a 300-byte field keep
// the first 299. Null is stored as an empty string. The size must be at least 1.
void PutText(char* field, size_t size, const char* text) {
  size_t n = text ? strlen(text) : 0;
  if (n >= size) n = size - 1;
  if (n) memcpy(field, text, n);
  field[n] = '\0';
}

// Wipes the entries, recorded calls, told answers, pending failure and load counts together. It
// works on the block it is given and must not call Shared, which calls it.
void SetDefaults(State* s) {
  memset(s, 0, sizeof(State));
  s->magic = kMagic;
  s->deviceCount = 1;
  PutText(s->devices[0].type, "modem");
  PutText(s->devices[0].name, "Standard Modem");
}

RawEntry* FindRaw(const char* name) {
  if (!name) return nullptr;
  State* s = Shared();
  for (RawEntry& e : s->entries)
    if (e.used && SameName(e.name, name)) return &e;
  return nullptr;
}

// Takes the first free slot, or returns null when all are used. It does not look for a duplicate,
// so callers try FindRaw first.
RawEntry* NewRaw(const char* name) {
  State* s = Shared();
  for (RawEntry& e : s->entries) {
    if (e.used) continue;
    // A deleted entry only loses its used flag; clearing the slot here keeps its old dial
    // parameters from showing up in the new entry.
    memset(&e, 0, sizeof e);
    e.used = 1;
    // Slots are reused, so this growing number, not the position in the array, gives the order of
    // creation.
    e.created = ++s->entriesCreated;
    PutText(e.name, name);
    return &e;
  }
  return nullptr;
}

DWORD DoGetEntryProperties(int dll, LPCSTR phonebook, LPCSTR entry, RASENTRY* rasEntry, LPDWORD entrySize, LPBYTE,
                           LPDWORD deviceInfoSize) {
  RawCall* c = Record(dll, PbFn::kGetEntryProperties);
  RecordText(c->phonebook, &c->phonebookNull, phonebook);
  RecordText(c->name, &c->nameNull, entry);
  // Returning before Failing means that a call without a size pointer does not use up the
  // countdown.
  if (!entrySize) return Done(c, kErrorInvalidBuffer);
  c->sizeIn = *entrySize;
  if (Failing(PbFn::kGetEntryProperties)) return Done(c, Shared()->failStatus);
  RawEntry* e = FindRaw(entry);
  if (!e) return Done(c, RAS_ERROR_CANNOT_FIND_PHONEBOOK_ENTRY);
  // The size is both input and output, so the caller's value is saved before the needed size
  // replaces it. A call with a null buffer thus learns sizeof(RASENTRY) and gets "buffer too
  // small". For an unknown entry the size is left as it came.
  DWORD have = *entrySize;
  *entrySize = sizeof(RASENTRY);
  if (deviceInfoSize) *deviceInfoSize = 0;
  if (!rasEntry || have < sizeof(RASENTRY)) return Done(c, RAS_ERROR_BUFFER_TOO_SMALL);
  memcpy(rasEntry, e->entry, sizeof(RASENTRY));
  return Done(c, 0);
}

DWORD DoSetEntryProperties(int dll, LPCSTR phonebook, LPCSTR entry, RASENTRY* rasEntry, DWORD entrySize,
                           LPBYTE deviceInfo, DWORD deviceInfoSize) {
  RawCall* c = Record(dll, PbFn::kSetEntryProperties);
  RecordText(c->phonebook, &c->phonebookNull, phonebook);
  RecordText(c->name, &c->nameNull, entry);
  // Taken from the argument itself, since the recorded name is cut to its field.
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
  if (Failing(PbFn::kSetEntryProperties)) return Done(c, Shared()->failStatus);
  if (!rasEntry) return Done(c, kErrorInvalidBuffer);
  // The entry size is compared first, so dwSize is read only when the caller has vouched for a
  // whole record.
  if (entrySize != sizeof(RASENTRY) || rasEntry->dwSize != sizeof(RASENTRY)) return Done(c, kErrorInvalidSize);
  if (!ValidName(entry)) return Done(c, kErrorInvalidName);
  // Writing to an existing name replaces the RASENTRY bytes but keeps the slot, its creation
  // number and its saved dial parameters.
  RawEntry* e = FindRaw(entry);
  if (!e) e = NewRaw(entry);
  if (!e) return Done(c, ERROR_NOT_ENOUGH_MEMORY);
  memcpy(e->entry, rasEntry, sizeof(RASENTRY));
  return Done(c, 0);
}

DWORD DoValidateEntryName(int dll, LPCSTR phonebook, LPCSTR entry) {
  RawCall* c = Record(dll, PbFn::kValidateEntryName);
  RecordText(c->phonebook, &c->phonebookNull, phonebook);
  RecordText(c->name, &c->nameNull, entry);
  if (Failing(PbFn::kValidateEntryName)) return Done(c, Shared()->failStatus);
  if (!ValidName(entry)) return Done(c, kErrorInvalidName);
  // Zero means the name is well formed and still free.
  return Done(c, FindRaw(entry) ? RAS_ERROR_ALREADY_EXISTS : 0);
}

DWORD DoRenameEntry(int dll, LPCSTR phonebook, LPCSTR oldName, LPCSTR newName) {
  RawCall* c = Record(dll, PbFn::kRenameEntry);
  RecordText(c->phonebook, &c->phonebookNull, phonebook);
  RecordText(c->name, &c->nameNull, oldName);
  c->nameLength = oldName ? (DWORD)strlen(oldName) : 0;
  RecordText(c->newName, &c->newNameNull, newName);
  if (Failing(PbFn::kRenameEntry)) return Done(c, Shared()->failStatus);
  RawEntry* e = FindRaw(oldName);
  if (!e) return Done(c, RAS_ERROR_CANNOT_FIND_PHONEBOOK_ENTRY);
  if (!ValidName(newName)) return Done(c, kErrorInvalidName);
  RawEntry* other = FindRaw(newName);
  // Finding the same entry is allowed, so a rename that only changes case, "Work" to "WORK", goes
  // through.
  if (other && other != e) return Done(c, RAS_ERROR_ALREADY_EXISTS);
  PutText(e->name, newName);
  return Done(c, 0);
}

DWORD DoDeleteEntry(int dll, LPCSTR phonebook, LPCSTR entry) {
  RawCall* c = Record(dll, PbFn::kDeleteEntry);
  RecordText(c->phonebook, &c->phonebookNull, phonebook);
  RecordText(c->name, &c->nameNull, entry);
  c->nameLength = entry ? (DWORD)strlen(entry) : 0;
  if (Failing(PbFn::kDeleteEntry)) return Done(c, Shared()->failStatus);
  RawEntry* e = FindRaw(entry);
  if (!e) return Done(c, RAS_ERROR_CANNOT_FIND_PHONEBOOK_ENTRY);
  e->used = 0;  // its dial parameters go with it
  return Done(c, 0);
}

DWORD DoGetCountryInfo(int dll, RASCTRYINFO*, LPDWORD size) {
  RawCall* c = Record(dll, PbFn::kGetCountryInfo);
  if (size) c->sizeIn = *size;
  if (Failing(PbFn::kGetCountryInfo)) return Done(c, Shared()->failStatus);
  // No country data is held: apart from a chosen failure the answer is the same for every input,
  // and the size is left alone.
  return Done(c, ERROR_INVALID_PARAMETER);
}

DWORD DoEnumDevices(int dll, RASDEVINFO* devices, LPDWORD size, LPDWORD count) {
  RawCall* c = Record(dll, PbFn::kEnumDevices);
  State* s = Shared();
  // Advances on each call, even one that fails below, because AnswerEnumeration picks its slot by
  // this count.
  int index = s->enumCalls++;
  c->dataNull = devices == nullptr;
  if (!size || !count) return Done(c, kErrorInvalidBuffer);
  c->sizeIn = *size;
  if (devices && *size >= sizeof(DWORD)) c->firstRecordSize = devices->dwSize;
  // A failed listing writes no record and leaves the size and count as they came.
  if (Failing(PbFn::kEnumDevices)) {
    c->sizeOut = *size;
    c->countOut = *count;
    return Done(c, s->failStatus);
  }
  DWORD room = devices ? *size / sizeof(RASDEVINFO) : 0;
  DWORD have = (DWORD)s->deviceCount;
  // With three devices and room for two, an untold call writes nothing and reports 3 with "buffer
  // too small", while one told to give one record writes just the first. A null buffer has room
  // for none, which makes it a size query.
  DWORD write = have < room ? have : room;
  const RawAnswer* answer = index < kMaxAnswers && s->answers[index].active ? &s->answers[index] : nullptr;
  if (answer && answer->records < write) write = answer->records;
  if (!answer && write < have) write = 0;  // too small: nothing written
  // A told answer skips this check, so it is given whatever dwSize the caller set.
  if (!answer && devices && *size >= sizeof(DWORD) && devices->dwSize != sizeof(RASDEVINFO)) {
    c->sizeOut = *size;
    return Done(c, kErrorInvalidSize);
  }
  for (DWORD i = 0; i < write; ++i) {
    RASDEVINFO& d = devices[i];
    memset(&d, 0, sizeof d);
    d.dwSize = sizeof(RASDEVINFO);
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
    status = write < have ? RAS_ERROR_BUFFER_TOO_SMALL : 0;
    *size = need;
    *count = have;
  }
  c->sizeOut = *size;
  c->countOut = *count;
  return Done(c, status);
}

DWORD DoSetEntryDialParams(int dll, LPCSTR phonebook, RASDIALPARAMS* params, BOOL removePassword) {
  RawCall* c = Record(dll, PbFn::kSetEntryDialParams);
  RecordText(c->phonebook, &c->phonebookNull, phonebook);
  c->sizeIn = (DWORD)removePassword;
  c->dataNull = params == nullptr;
  if (!params) return Done(c, kErrorInvalidBuffer);
  c->dataSize = sizeof(RASDIALPARAMS);
  memcpy(c->data, params, sizeof(RASDIALPARAMS));
  // A name that fills its field may lack a NUL, so it is copied and ended here before strlen and
  // FindRaw read it.
  char name[RAS95_MaxEntryName + 1];
  memcpy(name, params->szEntryName, sizeof name);
  name[RAS95_MaxEntryName] = '\0';
  RecordText(c->name, &c->nameNull, name);
  c->nameLength = (DWORD)strlen(name);
  if (Failing(PbFn::kSetEntryDialParams)) return Done(c, Shared()->failStatus);
  if (params->dwSize != sizeof(RASDIALPARAMS)) return Done(c, kErrorInvalidSize);
  RawEntry* e = FindRaw(name);
  if (!e) return Done(c, RAS_ERROR_CANNOT_FIND_PHONEBOOK_ENTRY);
  e->hasDialParams = 1;
  memcpy(e->dialParams, params, sizeof(RASDIALPARAMS));
  // Only the stored copy loses its password; the recorded call keeps the bytes as they were
  // received.
  if (removePassword) memset(e->dialParams + offsetof(RASDIALPARAMS, szPassword), 0, RAS95_PWLEN + 1);
  return Done(c, 0);
}

}  // namespace pb
}  // namespace krnhtest
