/*
 * Judges signatures for krnh and puts the verdicts into words. CheckBytes gives the verdict,
 * SignatureState condenses it to a short state and VerdictText to a sentence. SignRefusal stands
 * before signing: it must pass before Sign appends its line.
 */
#include "tools/krnh/signing.h"

#include "config/provider_values.h"

namespace krnh {

PublicKey BuildPublicKey() {
  PublicKey key;
  key.ok = true;
  key.blob.assign(kSignupPublicKey, kSignupPublicKey + kSignupPublicKeySize);
  return key;
}

// Without a key only the form of the signature line can be judged. A well-formed one then becomes
// kSignatureNoProvider, so that "good" is never reported unverified; other findings pass through.
SignatureVerdict CheckBytes(const std::string& bytes, const PublicKey& key) {
  if (key.blob.empty()) {
    SignatureLine line;
    SignatureVerdict found = FindSignatureLine(bytes.data(), (DWORD)bytes.size(), &line);
    return found == kSignatureGood ? kSignatureNoProvider : found;
  }
  return CheckSignature(key.blob.data(), (DWORD)key.blob.size(), bytes.data(), (DWORD)bytes.size());
}

std::string SignatureState(const std::string& bytes, const PublicKey& key) {
  switch (CheckBytes(bytes, key)) {
    case kSignatureGood: return "good";
    case kSignatureNone: return "none";
    case kSignatureContentAfter: return "content-after";
    case kSignatureNoProvider:
    case kSignatureUnreadable: return "unchecked";
    // A second signature line, bad hex and a failed verification all end here.
    default: return "bad";
  }
}

const char* VerdictText(SignatureVerdict verdict) {
  switch (verdict) {
    case kSignatureGood: return "the provider's signature is good";
    case kSignatureNone: return "no SIGNATURE= line";
    case kSignatureContentAfter: return "lines after the SIGNATURE= line";
    case kSignatureTwice: return "more than one SIGNATURE= line";
    case kSignatureBadHex: return "the signature is not lowercase hex as long as the key";
    case kSignatureWrong:
      return "the signature does not verify with the key: the file was changed or signed by another";
    case kSignatureNoProvider: return "not checked: no key, or no CryptoAPI that checks SHA-256 signatures";
    case kSignatureUnreadable: return "the file cannot be read";
  }
  return "";
}

// The empty check comes first because back() needs at least one byte. The line end matters to Sign
// too: it appends directly, so "A=1" would become "A=1SIGNATURE=...".
std::string SignRefusal(const std::string& bytes) {
  if (bytes.empty()) return "the file is empty: nothing to sign";
  SignatureLine line;
  // Anything but kSignatureNone refuses, so a malformed or misplaced signature line also stops a
  // second signing.
  if (FindSignatureLine(bytes.data(), (DWORD)bytes.size(), &line) != kSignatureNone)
    return "the file already holds a SIGNATURE= line";
  if (bytes.back() != '\n') return "its last line has no line end: the module would not apply it";
  return "";
}

}  // namespace krnh
