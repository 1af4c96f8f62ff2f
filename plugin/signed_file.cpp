#include "plugin/signed_file.h"

#include "plugin/signature.h"

FILE* OpenCheckedFile(const char* path, const BYTE* key, DWORD keySize, const char** refusal) {
  // Both texts in one array, so the box's text is one address and an offset.
  static const char kMessages[] = KRNH_UNSIGNED_FILE_MESSAGE "\0" KRNH_NO_SIGNATURE_CHECK_MESSAGE;
  FILE* stream;
  SignatureVerdict verdict = OpenSignedFile(path, key, keySize, &stream);
  *refusal = kMessages + (verdict == kSignatureNoProvider ? sizeof KRNH_UNSIGNED_FILE_MESSAGE : 0);
  return stream;
}
