#include "config/run.h"

#include <cstring>

#include "config/bookmarks.h"
#include "config/browser_mail.h"
#include "config/browser_window.h"
#include "config/host_ini.h"
#include "config/parser.h"
#include "config/provider_values.h"
#include "dialup/autodial.h"
#include "dialup/dialup.h"
#include "platform/framework/string.h"
#include "platform/win32.h"

const char kModeCancel[] = "Cancel";
const char kModeConfiguration[] = "Configuration";
const char kModeAddUser[] = "Add User";

namespace {

void WriteUserChoice(const char* hostIniPath, const char* choice) {
  WritePrivateProfileStringA(kHostSection, "USERCHOICE", choice, hostIniPath);
}

// The account steps run when the record's "REGISTERED" reads "NO" or "YES" (no account
// yet, or one without mail), or when the file has no "POP3=" line. Any other state, such
// as "FULL", an empty or a missing value, together with a "POP3=" line leaves the account
// as it is. The state is read in a frame of its own, which keeps the run's frame within
// one page (the module has no stack probes).
__attribute__((noinline)) bool AccountWanted(const char* hostIniPath, const ConfigSettings& settings) {
  char registered[kHostValueLimit];
  registered[0] = '\0';
  GetPrivateProfileStringA(kHostSection, "REGISTERED", "", registered, sizeof registered, hostIniPath);
  return SameText(registered, "NO") || SameText(registered, "YES") || !settings.pop3Given;
}

}  // namespace

void ApplyAutoConfigFile(NPP instance, const char* path, HWND instanceWindow, FILE* opened) {
  if (!instance) {
    if (opened) fclose(opened);
    return;
  }

  BookmarkState bookmarks;
  LoadExistingBookmarks(bookmarks);

  char hostDir[kHostDirSize];
  FindHostDirectory(hostDir);

  ConfigSettings settings;
  if (!ReadAutoConfigFile(path, settings, bookmarks, opened)) return;
  FinishBookmarks(bookmarks);
  // Not one line taken for a key: a cut-off download or no sign-up file at all, which
  // must not wipe the account the machine has.
  if (!settings.anyLineApplied) return;

  CString hostIniPath = MakeHostIniPath(hostDir);

  if (settings.configMode == kModeCancel) {
    DisableDialUpAutodial();
    WriteUserChoice(hostIniPath, "reject");
    CloseBrowserWindow(instanceWindow);
    return;
  }

  if (AccountWanted(hostIniPath, settings)) {
    const AccountFields fields = ReadAccountFields(settings, hostIniPath);
    WriteHostIniRecord(settings, fields, hostIniPath);
    CreateDialUpEntry(ProviderDialUpEntry, fields);
    WriteBrowserSettings(settings);
    if (!settings.pop3Server.IsEmpty()) WriteMailNewsSettings(settings, fields.password);
  }

  if (settings.configMode == kModeConfiguration) {
    if (!settings.pop3Given) WriteUserChoice(hostIniPath, "accept");
    EnableDialUpAutodial();
    CloseBrowserWindow(instanceWindow);
  } else if (settings.configMode == kModeAddUser) {
    WriteUserChoice(hostIniPath, "acceptfull");
    EnableDialUpAutodial();
    CloseBrowserWindow(instanceWindow);
  }
}
