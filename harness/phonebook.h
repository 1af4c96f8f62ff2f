// The test phone book: the phone-book libraries the module looks for, with devices the
// test chooses and a record of every call made to them and of the entries they hold.
//
// On the host the two libraries are registered with winsim as "rasapi32.dll" and
// "rnaph.dll", each time a PhoneBook is made (make the Machine first: its reset forgets
// registered modules). Under Wine they are real DLLs built from the same block beside
// the test program; which names they export (the layout) is fixed when they are built,
// so each layout lives in its own folder with its own copy of the program (see
// tests/dialup/CMakeLists.txt). build/win32/tests/bin holds the full layout.
//
// Both libraries keep their devices, entries and record in one block shared with this
// support code, so what a library saw survives its unloading.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/ras95.h"

namespace krnhtest {

// Which library exports which names.
enum class PbLayout : int {
  kFull = 1,       // both export the seven unsuffixed names; rasapi32.dll has the probe
  kRnaphOnly = 2,  // rasapi32.dll lacks "RasGetEntryProperties" (has the other six); rnaph.dll has all seven
  kNeither = 3,    // neither exports "RasGetEntryProperties"; both have the other six
  kSuffixed = 4,   // rasapi32.dll exports only names ending in A or W; rnaph.dll has all seven
};
const char* LayoutName(PbLayout layout);

enum class PbDll : int { kRasapi32 = 0, kRnaph = 1 };
const char* DllName(PbDll dll);

enum class PbFn : int {
  kGetEntryProperties = 1,
  kSetEntryProperties,
  kValidateEntryName,
  kRenameEntry,
  kDeleteEntry,
  kGetCountryInfo,
  kEnumDevices,
  kSetEntryDialParams,
};
const char* FnName(PbFn fn);

struct PbDevice {
  std::string type;
  std::string name;
};

// What one RasEnumDevices call answers instead of the truth: it writes at most
// `records` of the configured devices (never past the buffer it was given), then
// reports `size` and `count` and returns `status`.
struct PbEnumAnswer {
  DWORD status;
  DWORD size;
  DWORD count;
  DWORD records;
};

struct PbCall {
  PbFn fn;
  PbDll dll;  // the library that served it
  DWORD status;
  bool phonebookNull;
  std::string phonebook;
  bool nameNull;
  std::string name;   // entry name, old name, or the dial parameters' entry name
  size_t nameLength;  // its full length as passed (the record keeps 299 characters)
  bool newNameNull;
  std::string newName;
  // RasEnumDevices: the size passed in and left, the count left, the first record's dwSize.
  // RasSetEntryProperties: sizeIn is the entry size. RasSetEntryDialParamsA: sizeIn is
  // the remove-password flag.
  DWORD sizeIn;
  DWORD sizeOut;
  DWORD countOut;
  DWORD firstRecordSize;
  // The RASENTRY or RASDIALPARAMS bytes as received (up to the record's size).
  bool dataNull;
  std::vector<unsigned char> data;
  // RasSetEntryProperties: the device-specific data.
  bool deviceInfoNull;
  DWORD deviceInfoSize;
};

struct PbEntry {
  std::string name;
  std::vector<unsigned char> entry;  // the RASENTRY bytes last written (1768)
  bool hasDialParams;
  std::vector<unsigned char> dialParams;  // the RASDIALPARAMS bytes last stored (1052)
};

class PhoneBook {
 public:
  // An empty phone book with one modem ("modem", "Standard Modem") and nothing recorded.
  explicit PhoneBook(PbLayout layout = PbLayout::kFull);
  ~PhoneBook();
  PhoneBook(const PhoneBook&) = delete;
  PhoneBook& operator=(const PhoneBook&) = delete;

  // True on the host; under Wine, true when the libraries beside the program have this layout.
  static bool Installed(PbLayout layout);

  void SetDevices(const std::vector<PbDevice>& devices);
  // An entry in the phone book before the module runs, with saved dial parameters or none.
  void AddEntry(const std::string& name, const RASENTRY& entry, const RASDIALPARAMS* dialParams = nullptr);
  // Host only: the library no longer exports this name (the others stay as the layout has them).
  void RemoveExport(PbDll dll, const char* name);
  // The n-th RasEnumDevices call from now (0 is the first) answers as told.
  void AnswerEnumeration(int call, const PbEnumAnswer& answer);
  // The nth call of fn from now (1 is the next) fails with this status and changes
  // nothing; it is still recorded. One such call at a time; nth 0 clears it.
  void FailCall(PbFn fn, int nth, DWORD status);

  std::vector<PbCall> Calls() const;
  std::vector<PbCall> Calls(PbFn fn) const;
  bool CallsLost() const;                // more calls than the record holds
  std::vector<PbEntry> Entries() const;  // in the order they were created
  bool FindEntry(const std::string& name, PbEntry* entry) const;
  // Whether the library was brought into the process since this book was made.
  bool WasLoaded(PbDll dll) const;

 private:
  PbLayout layout_;
  std::vector<std::string> removed_[2];
};

// Frees a library until it is no longer loaded; returns how many references that took.
// Only for a library nothing imports (rnaph.dll).
int ReleaseLibrary(const char* name);

}  // namespace krnhtest
