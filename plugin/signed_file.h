// A delivered file through the provider's signature check, when the build has a key.
#pragma once

#include <cstdio>

#include "platform/win32.h"

// The boxes a file the check refuses gets, one of them.
#define KRNH_UNSIGNED_FILE_MESSAGE "This sign-up file is not signed by the provider. It was not applied."
#define KRNH_NO_SIGNATURE_CHECK_MESSAGE                                                                    \
  "This version of Windows cannot check the provider's signature on sign-up files (that needs Windows XP " \
  "SP3 or later). The file was not applied."

// Checks the delivered file's signature with the key (a PUBLICKEYBLOB): the very file
// checked, held and back at its start as text, for the run to read; null for a file it
// refuses, which is left as it is (not deleted), with *refusal the one box's text.
FILE* OpenCheckedFile(const char* path, const BYTE* key, DWORD keySize, const char** refusal);
