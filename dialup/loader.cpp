#include "dialup/dialup.h"
#include "platform/framework/app.h"
#include "platform/framework/string.h"

RasApiTable g_rasApi;

namespace {

// GetProcAddress gives a generic pointer; each entry point has its own type.
template <typename Fn>
Fn Lookup(HMODULE library, const char* name) {
  if (!library) return nullptr;  // a null handle would search the process's own image
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

// rnaph.dll from the system directory only: by its bare name the search would take a
// copy beside the browser or in the current folder first.
HMODULE LoadSystemLibrary(const char* name) {
  char path[MAX_PATH + 16];
  const UINT length = GetSystemDirectoryA(path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return nullptr;
  path[length] = '\\';
  CopyField(path + length + 1, 15, name);
  return LoadLibraryA(path);
}

}  // namespace

int LoadRasApi() {
  // Names without a character-set suffix: the Windows 95 libraries export them so. The
  // bare name finds the rasapi32.dll this module's import already bound: a loaded
  // library of that name is taken before any search.
  g_rasApi.library = LoadLibraryA("rasapi32.dll");
  g_rasApi.RasGetEntryProperties = Lookup<PFN_RasGetEntryProperties>(g_rasApi.library, "RasGetEntryProperties");
  if (!g_rasApi.RasGetEntryProperties) {
    if (g_rasApi.library) FreeLibrary(g_rasApi.library);
    g_rasApi.library = LoadSystemLibrary("rnaph.dll");
    g_rasApi.RasGetEntryProperties = Lookup<PFN_RasGetEntryProperties>(g_rasApi.library, "RasGetEntryProperties");
  }
  if (!g_rasApi.RasGetEntryProperties) {
    // Through the application object, which has no name: the system's caption, no owner.
    AfxMessageBox("Can't find Phone Book APIs\n", MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  // The library that has the probe supplies the rest, found or not; it stays loaded.
  g_rasApi.RasSetEntryProperties = Lookup<PFN_RasSetEntryProperties>(g_rasApi.library, "RasSetEntryProperties");
  g_rasApi.RasValidateEntryName = Lookup<PFN_RasValidateEntryName>(g_rasApi.library, "RasValidateEntryName");
  g_rasApi.RasRenameEntry = Lookup<PFN_RasRenameEntry>(g_rasApi.library, "RasRenameEntry");
  g_rasApi.RasDeleteEntry = Lookup<PFN_RasDeleteEntry>(g_rasApi.library, "RasDeleteEntry");
  g_rasApi.RasGetCountryInfo = Lookup<PFN_RasGetCountryInfo>(g_rasApi.library, "RasGetCountryInfo");
  g_rasApi.RasEnumDevices = Lookup<PFN_RasEnumDevices>(g_rasApi.library, "RasEnumDevices");
  return 1;
}
