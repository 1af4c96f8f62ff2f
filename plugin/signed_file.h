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

// Checks the delivered file's signature with the key (a PUBLICKEYBLOB): the very file
// checked, held and back at its start as text, for the run to read; null, after one box,
// for a file it refuses, which is left as it is (not deleted). Nothing for no path.
FILE* OpenCheckedFile(const char* path, const BYTE* key, DWORD keySize);

// The run on a delivered file: a build without a key applies it as it always has, one
// with a key only what the key signed.
inline void ApplyDeliveredFile(NPP instance, const char* path) {
  if (kSignupPublicKeySize == 0) {
    ApplyAutoConfigFile(instance, path);
  } else if (FILE* checked = OpenCheckedFile(path, kSignupPublicKey, kSignupPublicKeySize)) {
    ApplyAutoConfigFile(instance, path, checked);
  }
}
