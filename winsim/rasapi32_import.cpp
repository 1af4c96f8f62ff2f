// The module imports RasSetEntryDialParamsA from rasapi32.dll when it loads. A program
// linked with the test support binds it to the test phone book's export; any other host
// program (a tool, a benchmark) gets this fallback, which finds the export in the
// rasapi32.dll registered at the time of the call.
#include "platform/ras95.h"

extern "C" __attribute__((weak)) DWORD WINAPI RasSetEntryDialParamsA(LPCSTR phonebook, RASDIALPARAMS* params,
                                                                     BOOL removePassword) {
  HMODULE library = LoadLibraryA("rasapi32.dll");
  if (!library) return ERROR_MOD_NOT_FOUND;
  typedef DWORD(WINAPI * Fn)(LPCSTR, RASDIALPARAMS*, BOOL);
  Fn fn = reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(library, "RasSetEntryDialParamsA")));
  DWORD status = fn ? fn(phonebook, params, removePassword) : ERROR_PROC_NOT_FOUND;
  FreeLibrary(library);
  return status;
}
