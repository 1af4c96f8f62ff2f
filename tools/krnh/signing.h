// Signed sign-up files in krnh: the module's own check (plugin/signature.h) with the
// build's key or another, and, where OpenSSL is at hand (krnh on Linux), keys and signing.
#pragma once

#include <string>
#include <vector>

#include "plugin/signature.h"

namespace krnh {

struct PublicKey {
  bool ok = false;
  std::vector<unsigned char> blob;  // CryptoAPI's PUBLICKEYBLOB
  std::string error;
};

// The key this build was made with; ok and empty when it has none.
PublicKey BuildPublicKey();
// An RSA public key in PEM form, 2048 to 4096 bits, as the provider file takes it.
PublicKey ReadPublicKeyFile(const std::string& path);

// The module's verdict on the bytes; kSignatureNone also without a key.
SignatureVerdict CheckBytes(const std::string& bytes, const PublicKey& key);
// The state lint reports: "none", "good", "bad", "content-after", or "unchecked" for a
// signature line that no key (or no CryptoAPI able to) checked.
std::string SignatureState(const std::string& bytes, const PublicKey& key);
// What a verdict means, for a message.
const char* VerdictText(SignatureVerdict verdict);

// Why the bytes cannot be signed as they stand ("" when they can): a signature line in
// them already, or a last line without its line end.
std::string SignRefusal(const std::string& bytes);
// The bytes with their signature line, signed with the private key in keyPath (PEM).
// False with *error when the key cannot be used or signing is not available here.
bool Sign(const std::string& keyPath, const std::string& bytes, std::string* signedBytes, std::string* error);
// PREFIX.key (private, mode 0600) and PREFIX.pub, neither overwritten.
bool GenerateKeyPair(const std::string& prefix, int bits, std::string* error);
// Whether this krnh can make keys and sign (it has OpenSSL).
bool CanSign();

}  // namespace krnh
