// A delivered file through the provider's signature check, when the build has a key.
#pragma once

#include "config/provider_values.h"
#include "config/run.h"
#include "platform/win32.h"

// The boxes a file the check refuses gets, one of them.
#define KRNH_UNSIGNED_FILE_MESSAGE "This sign-up file is not signed by the provider. It was not applied."
#define KRNH_NO_SIGNATURE_CHECK_MESSAGE                                                                    \
  "This version of Windows cannot check the provider's signature on sign-up files (that needs Windows XP " \
  "SP3 or later). The file was not applied."

typedef void (*AutoConfigRun)(NPP instance, const char* path, FILE* opened);

// Checks the file's signature with the key (a PUBLICKEYBLOB) and hands the very file
// checked to the run (config/run.h, passed in: this check is linked only into a build with
// a key); a file it refuses is left as it is (not deleted), with one box.
void ApplySignedFile(NPP instance, const char* path, const BYTE* key, DWORD keySize, AutoConfigRun run);

// The run on a delivered file: a build without a key applies it as it always has.
inline void ApplyDeliveredFile(NPP instance, const char* path) {
  if (kSignupPublicKeySize == 0) {
    ApplyAutoConfigFile(instance, path);
  } else {
    ApplySignedFile(instance, path, kSignupPublicKey, kSignupPublicKeySize, ApplyAutoConfigFile);
  }
}
