#include "plugin/signed_file.h"

#include "platform/framework/app.h"
#include "plugin/signature.h"

void ApplySignedFile(NPP instance, const char* path, const BYTE* key, DWORD keySize, AutoConfigRun run) {
  if (!path || !*path) return;
  FILE* stream;
  SignatureVerdict verdict = OpenSignedFile(path, key, keySize, &stream);
  if (verdict == kSignatureGood) {
    run(instance, path, stream);
    return;
  }
  AfxMessageBox(verdict == kSignatureNoProvider ? KRNH_NO_SIGNATURE_CHECK_MESSAGE : KRNH_UNSIGNED_FILE_MESSAGE,
                MB_OK | MB_ICONEXCLAMATION);
}
