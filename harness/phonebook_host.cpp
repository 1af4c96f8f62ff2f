// The test phone book on the host: the two libraries are functions of this program,
// registered with winsim as "rasapi32.dll" and "rnaph.dll" with the exports of the layout.
#include <cstring>
#include <deque>

#include "harness/phonebook.h"
#include "harness/phonebook_block.h"
#include "winsim/winsim.h"

namespace krnhtest {

using namespace pb;

namespace {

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

template <typename F>
FARPROC Proc(F f) {
  return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(f));
}

// The registered rasapi32.dll's "RasSetEntryDialParamsA": what the module's import binds to.
FARPROC g_dialParamsExport = nullptr;
int g_attemptsAtStart[2];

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
  bool probe = rasapi32 ? layout == PbLayout::kFull : layout != PbLayout::kNeither;
  bool suffixed = rasapi32 && layout == PbLayout::kSuffixed;
  std::vector<winsim::Export> out;
  static std::deque<std::string> names;  // the suffixed names, alive until registered
  names.clear();
  for (const Named& n : all) {
    if (suffixed) {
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
  for (size_t i = 0; i < exports.size(); ++i)
    if (strcmp(exports[i].name, name) == 0) exports.erase(exports.begin() + i--);
  return exports;
}
}  // namespace

}  // namespace krnhtest

// The module imports this from rasapi32.dll; on the host the import binds to the export
// of the rasapi32.dll the test phone book registered, as the loader would bind it.
extern "C" DWORD WINAPI RasSetEntryDialParamsA(LPCSTR phonebook, RASDIALPARAMS* params, BOOL removePassword) {
  if (!krnhtest::g_dialParamsExport) return ERROR_PROC_NOT_FOUND;
  auto fn = reinterpret_cast<DWORD(WINAPI*)(LPCSTR, RASDIALPARAMS*, BOOL)>(
      reinterpret_cast<void (*)()>(krnhtest::g_dialParamsExport));
  return fn(phonebook, params, removePassword);
}

namespace krnhtest {

PhoneBook::PhoneBook(PbLayout layout) : layout_(layout) {
  SetDefaults(Shared());
  winsim::RegisterModule("rasapi32.dll", Exports<0>(layout));
  winsim::RegisterModule("rnaph.dll", Exports<1>(layout));
  g_dialParamsExport = Proc(&HostSetEntryDialParams<0>);
  g_attemptsAtStart[0] = winsim::LoadAttempts("rasapi32.dll");
  g_attemptsAtStart[1] = winsim::LoadAttempts("rnaph.dll");
}

PhoneBook::~PhoneBook() { g_dialParamsExport = nullptr; }

void PhoneBook::RemoveExport(PbDll dll, const char* name) {
  removed_[(int)dll].push_back(name);
  std::vector<winsim::Export> exports = dll == PbDll::kRasapi32 ? Exports<0>(layout_) : Exports<1>(layout_);
  for (const std::string& gone : removed_[(int)dll]) exports = Without(exports, gone.c_str());
  winsim::RegisterModule(DllName(dll), exports);
}

bool PhoneBook::Installed(PbLayout) { return true; }

bool PhoneBook::WasLoaded(PbDll dll) const { return winsim::LoadAttempts(DllName(dll)) > g_attemptsAtStart[(int)dll]; }

}  // namespace krnhtest
