#include "plugin/signature.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"

namespace {

const char kSignatureKey[] = "SIGNATURE=";
const DWORD kSignatureKeyLength = sizeof kSignatureKey - 1;
// A 4096-bit key's signature, the longest a provider file takes.
const DWORD kMaxSignatureBytes = 512;

bool IsSignatureLine(const char* line, DWORD length) {
  return length >= kSignatureKeyLength && memcmp(line, kSignatureKey, kSignatureKeyLength) == 0;
}

// 0-15, or more for anything but a lowercase hex digit.
unsigned HexDigit(char c) {
  unsigned d = (unsigned char)c - 48u;  // '0'
  if (d <= 9) return d;
  d = (unsigned char)c - 97u;  // 'a'
  return d <= 5 ? d + 10 : 16;
}

SignatureVerdict Verify(const BYTE* key, DWORD keySize, const char* bytes, DWORD length, const BYTE* signature,
                        DWORD signatureLength) {
  HCRYPTPROV provider;
  if (!CryptAcquireContextA(&provider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT))
    return kSignatureNoProvider;
  SignatureVerdict verdict = kSignatureWrong;
  HCRYPTKEY publicKey;
  if (CryptImportKey(provider, key, keySize, 0, 0, &publicKey)) {
    HCRYPTHASH hash;
    // An AES provider without SHA-256 (the prototype before XP SP3) cannot check it.
    if (!CryptCreateHash(provider, CALG_SHA_256, 0, 0, &hash)) {
      verdict = kSignatureNoProvider;
    } else {
      if (CryptHashData(hash, (const BYTE*)bytes, length, 0) &&
          CryptVerifySignatureA(hash, signature, signatureLength, publicKey, nullptr, 0))
        verdict = kSignatureGood;
      CryptDestroyHash(hash);
    }
    CryptDestroyKey(publicKey);
  }
  CryptReleaseContext(provider, 0);
  return verdict;
}

}  // namespace

SignatureVerdict FindSignatureLine(const char* bytes, DWORD length, SignatureLine* line) {
  if (!bytes) length = 0;
  DWORD end = length;
  if (end && bytes[end - 1] == '\n') {
    --end;
    if (end && bytes[end - 1] == '\r') --end;
  }
  // One pass over the line starts: how many signature lines, the last of them, the last line.
  int found = 0;
  DWORD last = 0, at = 0, signatureAt = 0;
  for (;;) {
    if (IsSignatureLine(bytes + at, end - at)) {
      ++found;
      signatureAt = at;
    }
    last = at;
    while (at < end && bytes[at] != '\n') ++at;
    if (at++ >= end) break;
  }
  if (!found) return kSignatureNone;
  if (signatureAt != last) return kSignatureContentAfter;
  if (found > 1) return kSignatureTwice;
  line->signedLength = last;
  line->hex = bytes + last + kSignatureKeyLength;
  line->hexLength = end - last - kSignatureKeyLength;
  return kSignatureGood;
}

SignatureVerdict CheckSignature(const BYTE* key, DWORD keySize, const char* bytes, DWORD length) {
  SignatureLine line;
  SignatureVerdict found = FindSignatureLine(bytes, length, &line);
  if (found != kSignatureGood) return found;
  // The modulus' length, from the blob's RSAPUBKEY: a signature is exactly as long.
  if (!key || keySize < sizeof(BLOBHEADER) + sizeof(RSAPUBKEY)) return kSignatureWrong;
  DWORD bits;
  memcpy(&bits, key + sizeof(BLOBHEADER) + offsetof(RSAPUBKEY, bitlen), sizeof bits);
  const DWORD size = (bits + 7) / 8;
  if (size > kMaxSignatureBytes) return kSignatureWrong;
  if (line.hexLength != 2 * size) return kSignatureBadHex;
  // CryptoAPI takes the signature least significant byte first, the reverse of the hex.
  BYTE signature[kMaxSignatureBytes];
  const char* hex = line.hex + line.hexLength;
  for (DWORD i = 0; i < size; ++i) {
    hex -= 2;
    const unsigned high = HexDigit(hex[0]), low = HexDigit(hex[1]);
    if ((high | low) > 15) return kSignatureBadHex;
    signature[i] = (BYTE)(high << 4 | low);
  }
  return Verify(key, keySize, bytes, line.signedLength, signature, size);
}

SignatureVerdict OpenSignedFile(const char* path, const BYTE* key, DWORD keySize, FILE** stream) {
  *stream = nullptr;
  FILE* file = path && *path ? OpenHeldStream(path) : nullptr;
  if (!file) return kSignatureUnreadable;
  SignatureVerdict verdict = kSignatureUnreadable;
  long size = fseek(file, 0, SEEK_END) == 0 ? ftell(file) : -1;
  char* bytes = size >= 0 && fseek(file, 0, SEEK_SET) == 0 ? (char*)malloc(size ? (size_t)size : 1) : nullptr;
  if (bytes) {
    if (fread(bytes, 1, (size_t)size, file) == (size_t)size) verdict = CheckSignature(key, keySize, bytes, (DWORD)size);
    free(bytes);
  }
  if (verdict == kSignatureGood && RewindAsText(file)) {
    *stream = file;
    return verdict;
  }
  fclose(file);
  return verdict == kSignatureGood ? kSignatureUnreadable : verdict;
}
