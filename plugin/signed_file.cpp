#include "plugin/signed_file.h"

#include "platform/framework/app.h"
#include "plugin/signature.h"

FILE* OpenCheckedFile(const char* path, const BYTE* key, DWORD keySize) {
  if (!path || !*path) return nullptr;
  FILE* stream;
  SignatureVerdict verdict = OpenSignedFile(path, key, keySize, &stream);
  // Both texts in one array, so the box's text is one address and an offset.
  static const char kMessages[] = KRNH_UNSIGNED_FILE_MESSAGE "\0" KRNH_NO_SIGNATURE_CHECK_MESSAGE;
  if (verdict != kSignatureGood)
    AfxMessageBox(kMessages + (verdict == kSignatureNoProvider ? sizeof KRNH_UNSIGNED_FILE_MESSAGE : 0),
                  MB_OK | MB_ICONEXCLAMATION);
  return stream;
}
