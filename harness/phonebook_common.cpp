// The test's side of the test phone book, the same on both targets: what the libraries
// recorded in the shared block, as the test reads it.
#include <algorithm>
#include <cstring>

#include "harness/failure.h"
#include "harness/phonebook.h"
#include "harness/phonebook_block.h"

namespace krnhtest {

using namespace pb;

namespace {

// Lets a test set up the shared block and read it back as ordinary C++ values. SetDevices,
// AddEntry, FailCall and AnswerEnumeration write what the libraries will consult on later calls,
// so they must run before the call they are meant to affect. Calls, Entries and FindEntry go the
// other way, turning raw records into strings and vectors through Convert. Those results are
// copies, which later library calls do not change.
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
  // Only the bytes actually captured are copied, so the vector is empty for functions that record
  // no data.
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
  // Without saved parameters the vector stays empty, even if the slot still holds old bytes.
  if (e.hasDialParams) e.dialParams.assign(r.dialParams, r.dialParams + sizeof r.dialParams);
  return e;
}

}  // namespace

const char* LayoutName(PbLayout layout) {
  switch (layout) {
    case PbLayout::kFull: return "full";
    case PbLayout::kRnaphOnly: return "rnaph";
    case PbLayout::kNeither: return "neither";
    case PbLayout::kSuffixed: return "suffixed";
  }
  return "?";
}

// Must give the names the libraries are registered under, since load counts are looked up by them
// on the host.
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

// Replaces the whole list; an empty one leaves no devices. Too many are reported as a harness
// failure and the list is cut to kMaxDevices, which keeps the loop inside the array.
void PhoneBook::SetDevices(const std::vector<PbDevice>& devices) {
  State* s = Shared();
  if (devices.size() > (size_t)kMaxDevices)
    KRNH_HARNESS_FAILURE("the test phone book holds " + std::to_string(kMaxDevices) + " devices");
  s->deviceCount = (int)std::min(devices.size(), (size_t)kMaxDevices);
  for (int i = 0; i < s->deviceCount; ++i) {
    PutText(s->devices[i].type, devices[i].type.c_str());
    PutText(s->devices[i].name, devices[i].name.c_str());
  }
}

// Writes straight to the block, so nothing is recorded as a call and the name is not checked for
// validity. A name already present, in any case, is overwritten in place and keeps its creation
// order.
void PhoneBook::AddEntry(const std::string& name, const RASENTRY& entry, const RASDIALPARAMS* dialParams) {
  RawEntry* e = FindRaw(name.c_str());
  if (!e) e = NewRaw(name.c_str());
  if (!e) {
    KRNH_HARNESS_FAILURE("the test phone book is full");
    return;
  }
  memcpy(e->entry, &entry, sizeof(RASENTRY));
  e->hasDialParams = dialParams != nullptr;
  if (dialParams) memcpy(e->dialParams, dialParams, sizeof(RASDIALPARAMS));
}

void PhoneBook::FailCall(PbFn fn, int nth, DWORD status) {
  State* s = Shared();
  // PbFn values start at 1, so 0 matches no function and disarms the failure. A new choice
  // replaces one still pending.
  s->failFn = nth > 0 ? (int)fn : 0;
  s->failCountdown = nth;
  s->failStatus = status;
}

void PhoneBook::AnswerEnumeration(int call, const PbEnumAnswer& answer) {
  State* s = Shared();
  // Counts from the enumerations already made: after one call, 0 means slot 1, and 3 means slot 4,
  // which is refused because kMaxAnswers is 4.
  int index = s->enumCalls + call;
  if (index < 0 || index >= kMaxAnswers) {
    KRNH_HARNESS_FAILURE("only the first " + std::to_string(kMaxAnswers) + " enumerations can be told");
    return;
  }
  RawAnswer& a = s->answers[index];
  a.active = 1;
  a.status = answer.status;
  a.size = answer.size;
  a.count = answer.count;
  a.records = answer.records;
}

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
  // A freed slot is reused, so array order can mislead: create A and B, delete A, add C, and C
  // sits in the first slot with number 3. Sorting by number gives B, then C.
  std::sort(used.begin(), used.end(), [](const RawEntry* a, const RawEntry* b) { return a->created < b->created; });
  std::vector<PbEntry> out;
  for (const RawEntry* e : used) out.push_back(Convert(*e));
  return out;
}

// A null entry pointer just asks whether the name exists; when it does not, the caller's PbEntry
// is left untouched.
bool PhoneBook::FindEntry(const std::string& name, PbEntry* entry) const {
  const RawEntry* e = FindRaw(name.c_str());
  if (!e) return false;
  if (entry) *entry = Convert(*e);
  return true;
}

int ReleaseLibrary(const char* name) {
  int released = 0;
  while (HMODULE h = GetModuleHandleA(name)) {
    // A failed FreeLibrary ends the loop uncounted, and the cap stops it for a module that never
    // unloads.
    if (!FreeLibrary(h) || ++released > 10000) break;
  }
  return released;
}

}  // namespace krnhtest
