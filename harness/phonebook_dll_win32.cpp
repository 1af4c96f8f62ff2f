// One of the test phone book's libraries under Wine, rasapi32.dll or rnaph.dll: the
// exports its .def names (KRNH_PHONEBOOK_DLL is the library's index, KRNH_PHONEBOOK_LAYOUT
// the layout it was built for; see phonebook.cmake).
#include "harness/phonebook_block.h"

using namespace krnhtest::pb;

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
DWORD WINAPI Pb_RasEnumDevices(RASDEVINFO* a, LPDWORD b, LPDWORD c) {
  return DoEnumDevices(KRNH_PHONEBOOK_DLL, a, b, c);
}
DWORD WINAPI Pb_RasSetEntryDialParamsA(LPCSTR a, RASDIALPARAMS* b, BOOL c) {
  return DoSetEntryDialParams(KRNH_PHONEBOOK_DLL, a, b, c);
}
// Which names this build exports, so a test can tell that it runs beside the right pair.
int TestPhoneBook_Layout() { return KRNH_PHONEBOOK_LAYOUT; }

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) Shared()->loads[KRNH_PHONEBOOK_DLL]++;
  if (reason == DLL_PROCESS_DETACH) ReleaseShared();
  return TRUE;
}
}
