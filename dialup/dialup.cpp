#include "dialup/dialup.h"

// Filled in with the phone-book work.
RasApiTable g_rasApi;
int LoadRasApi() { return 0; }
DWORD CreateDialUpEntry(const char*, const char*, const char*, const char*, const char*, const char*, const char*) {
  return 1;
}
