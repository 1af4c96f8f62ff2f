#include "config/run.h"

#include <cstring>

#include "config/bookmarks.h"
#include "config/browser_settings.h"
#include "config/host_ini.h"
#include "config/provider_settings.h"
#include "config/settings.h"
#include "dialup/autodial.h"
#include "dialup/dialup.h"
#include "platform/win32.h"

const char kModeCancel[] = "Cancel";
const char kModeConfiguration[] = "Configuration";
const char kModeAddUser[] = "Add User";

namespace {

void WriteUserChoice(const char* hostIniPath, const char* choice) {
  WritePrivateProfileStringA(KRNH_HOST_SECTION, "USERCHOICE", choice, hostIniPath);
}

}  // namespace

void ApplyAutoConfigFile(NPP instance, const char* path) {
  if (!instance) return;

  BookmarkState bookmarks;
  LoadExistingBookmarks(bookmarks);

  char browserPath[1000];
  char hostDir[1000];
  GetHostPaths(browserPath, hostDir);

  ConfigSettings settings;
  if (!ReadAutoConfigFile(path, settings, bookmarks)) return;
  FinishBookmarks(bookmarks);

  CString hostIniPath = MakeHostIniPath(hostDir);

  if (settings.configMode == kModeCancel) {
    DisableDialUpAutodial();
    WriteUserChoice(hostIniPath, "reject");
    CloseBrowserWindow();
    return;
  }

  char registered[500];
  registered[0] = '\0';
  GetPrivateProfileStringA(KRNH_HOST_SECTION, "REGISTERED", "", registered, 299, hostIniPath);

  // A full account already registered is not set up again.
  if (strcmp(registered, "NO") == 0 || strcmp(registered, "YES") == 0 || !settings.pop3Given) {
    AccountFields fields;
    WriteHostIniRecord(settings, hostIniPath, fields);
    CreateDialUpEntry(ProviderDialUpEntry, fields.userName, fields.password, fields.areaCode, fields.localNumber,
                      fields.primaryDns, fields.secondaryDns);
    WriteBrowserSettings(settings);
    if (!settings.pop3Server.IsEmpty()) WriteMailNewsSettings(settings, fields.password);
  }

  if (settings.configMode == kModeConfiguration) {
    if (!settings.pop3Given) WriteUserChoice(hostIniPath, "accept");
    EnableDialUpAutodial();
    CloseBrowserWindow();
  } else if (settings.configMode == kModeAddUser) {
    WriteUserChoice(hostIniPath, "acceptfull");
    EnableDialUpAutodial();
    CloseBrowserWindow();
  }
}

void CloseBrowserWindow() {
  HWND window = FindWindowByTitle("Netscape -");
  if (window) PostMessageA(window, WM_CLOSE, 0, 0);
}
