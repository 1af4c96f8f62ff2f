#include "dialup/autodial.h"

#include "config/provider_values.h"
#include "platform/win32.h"
#include "registry/registry.h"

namespace {

const char kAutodialKey[] = "System\\CurrentControlSet\\Services\\Winsock\\Autodial";
const char kInternetSettingsKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

// Both switches make the same steps; only the profile name and the flag differ.
void SetAutodial(const char* profile, const char* enabled) {
  // The remote-access keys belong to dial-up networking: written only where it made them.
  SetRegistryValue("HKEY_CURRENT_USER", "RemoteAccess", "REG_SZ", "InternetProfile", profile);
  SetRegistryValue("HKEY_USERS", ".Default\\RemoteAccess", "REG_SZ", "InternetProfile", profile);
  CreateRegistryKey(HKEY_LOCAL_MACHINE, kAutodialKey);
  SetRegistryValue("HKEY_LOCAL_MACHINE", kAutodialKey, "REG_SZ", "AutodialDllName32", "url.dll");
  SetRegistryValue("HKEY_LOCAL_MACHINE", kAutodialKey, "REG_SZ", "AutodialFcnName32", "AutodialHookCallback");
  CreateRegistryKey(HKEY_CURRENT_USER, kInternetSettingsKey);
  SetRegistryValue("HKEY_CURRENT_USER", kInternetSettingsKey, "REG_BINARY", "EnableAutodial", enabled);
}

}  // namespace

void EnableDialUpAutodial() { SetAutodial(ProviderDialUpEntry, "1"); }

// The hook stays registered; only the profile and the switch go.
void DisableDialUpAutodial() { SetAutodial("", "0"); }
