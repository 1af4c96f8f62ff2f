// krnh.exe checks signatures with the module's code and Windows' own CryptoAPI; it makes
// no keys and signs nothing (that is the sign-up server's krnh, which has OpenSSL).
#include <windows.h>

// After <windows.h>, which it needs.
#include <wincrypt.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "tools/krnh/signing.h"

namespace krnh {

// False keeps AddSigningCommands from registering keygen and sign.
bool CanSign() { return false; }

// Decodes in steps: PEM text to DER, DER to the public key info, and the RSA key inside that to a
// PUBLICKEYBLOB. A failure in any step gives one common message.
PublicKey ReadPublicKeyFile(const std::string& path) {
  PublicKey key;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  const std::string pem = text.str();
  DWORD derSize = 0;
  std::vector<BYTE> der;
  CERT_PUBLIC_KEY_INFO* info = nullptr;
  DWORD infoSize = 0;
  BYTE* blob = nullptr;
  DWORD blobSize = 0;
  // The first CryptStringToBinaryA call gets only the size; the comma expression then resizes der
  // before the second call fills it. && stops at the first failure, so no step works on missing
  // data.
  bool read = in.is_open() &&
              CryptStringToBinaryA(pem.c_str(), (DWORD)pem.size(), CRYPT_STRING_BASE64HEADER, nullptr, &derSize,
                                   nullptr, nullptr) &&
              (der.resize(derSize), CryptStringToBinaryA(pem.c_str(), (DWORD)pem.size(), CRYPT_STRING_BASE64HEADER,
                                                         der.data(), &derSize, nullptr, nullptr)) &&
              CryptDecodeObjectEx(X509_ASN_ENCODING, X509_PUBLIC_KEY_INFO, der.data(), derSize, CRYPT_DECODE_ALLOC_FLAG,
                                  nullptr, &info, &infoSize);
  // The info is valid only if read is true, hence the order of the test. Keys of other algorithms
  // are refused here, before their bits are decoded as RSA.
  if (read && strcmp(info->Algorithm.pszObjId, szOID_RSA_RSA) == 0) {
    read = CryptDecodeObjectEx(X509_ASN_ENCODING, RSA_CSP_PUBLICKEYBLOB, info->PublicKey.pbData, info->PublicKey.cbData,
                               CRYPT_DECODE_ALLOC_FLAG, nullptr, &blob, &blobSize);
  } else {
    read = false;
  }
  // CRYPT_DECODE_ALLOC_FLAG has CryptoAPI allocate the result, to be freed with LocalFree. It must
  // wait until here because the decoding above still reads info->PublicKey.
  if (info) LocalFree(info);
  if (!read) {
    key.error = path + " is not an RSA public key in PEM form";
    return key;
  }
  key.blob.assign(blob, blob + blobSize);
  LocalFree(blob);
  // The size stands in the RSAPUBKEY behind the BLOBHEADER. A blob too short to hold both leaves
  // bits at 0, which the range check refuses.
  DWORD bits = 0;
  if (blobSize >= sizeof(BLOBHEADER) + sizeof(RSAPUBKEY))
    memcpy(&bits, key.blob.data() + sizeof(BLOBHEADER) + offsetof(RSAPUBKEY, bitlen), sizeof bits);
  if (bits < 2048 || bits > 4096) {
    key.error = path + " is a " + std::to_string(bits) + "-bit key, not one of 2048 to 4096 bits";
    // A refused key must not leave a blob that looks usable.
    key.blob.clear();
    return key;
  }
  key.ok = true;
  return key;
}

bool Sign(const std::string&, const std::string&, std::string*, std::string* error) {
  *error = "krnh.exe does not sign: krnh on the sign-up server does";
  return false;
}

bool GenerateKeyPair(const std::string&, int, std::string* error) {
  *error = "krnh.exe makes no keys: krnh on the sign-up server does";
  return false;
}

}  // namespace krnh
