#include "plugin/signature.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"

namespace {

const DWORD kSignatureKeyLength = 10;  // "SIGNATURE="
// A 4096-bit key's signature, the longest a provider file takes.
const DWORD kMaxSignatureBytes = 512;

// "SIGNATURE=" compared as numbers, little-endian as on every Windows: no literal to point to.
bool IsSignatureLine(const char* line, DWORD length) {
  if (length < kSignatureKeyLength) return false;
  DWORD sign, atur;
  WORD end;
  memcpy(&sign, line, 4);
  memcpy(&atur, line + 4, 4);
  memcpy(&end, line + 8, 2);
  return sign == 0x4e474953 && atur == 0x52555441 && end == 0x3d45;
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
  // Read whole, growing as it goes; a file the memory cannot hold is not checked.
  SignatureVerdict verdict = kSignatureGood;
  char* bytes = nullptr;
  DWORD size = 0, room = 0;
  for (int c; verdict == kSignatureGood && (c = getc(file)) != EOF;) {
    if (size == room) {
      char* grown = (char*)realloc(bytes, room = room ? 2 * room : 4096);
      if (!grown) verdict = kSignatureUnreadable;
      else bytes = grown;
    }
    if (verdict == kSignatureGood) bytes[size++] = (char)c;
  }
  if (verdict == kSignatureGood) verdict = CheckSignature(key, keySize, bytes, size);
  free(bytes);
  if (verdict == kSignatureGood && RewindAsText(file)) {
    *stream = file;
    return verdict;
  }
  fclose(file);
  return verdict == kSignatureGood ? kSignatureUnreadable : verdict;
}
