// The CryptoAPI subset of a signature check: one verify-only context of the AES provider,
// an RSA public key imported from its blob, a SHA-256 hash and its PKCS#1 v1.5 signature.
// The arithmetic is OpenSSL's.
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "winsim/internal.h"

namespace winsim {
namespace {

// Owns its OpenSSL key: erasing the entry from a Provider's table frees it.
struct Key {
  EVP_PKEY* pkey = nullptr;
  DWORD bytes = 0;  // the modulus' length: every signature is as long
  ~Key() { EVP_PKEY_free(pkey); }
};

// value holds the digest only once finished is true.
struct Hash {
  EVP_MD_CTX* ctx = nullptr;
  bool finished = false;  // the value is taken: no more data
  unsigned char value[32];
  ~Hash() { EVP_MD_CTX_free(ctx); }
};

// Owns the keys and hashes made in it, so erasing a Provider destroys those still open.
struct Provider {
  std::map<ULONG_PTR, std::unique_ptr<Key>> keys;
  std::map<ULONG_PTR, std::unique_ptr<Hash>> hashes;
};

std::map<ULONG_PTR, std::unique_ptr<Provider>> g_providers;
// One counter numbers contexts, keys and hashes alike, so a handle of one kind is not found in the
// tables of another.
ULONG_PTR g_nextHandle = 0x5100;
bool g_aesProviderMissing = false;

// Sets the last error and returns FALSE, so a check can fail in one return statement.
BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

Provider* ProviderOf(HCRYPTPROV h) {
  auto it = g_providers.find(h);
  return it == g_providers.end() ? nullptr : it->second.get();
}

// Keys and hashes belong to the context they were made in, as on Windows.
template <typename T>
T* Find(ULONG_PTR h, std::map<ULONG_PTR, std::unique_ptr<T>> Provider::*table, Provider** owner = nullptr) {
  // Handles are unique across contexts, so the first match is the only one. owner tells the caller
  // which context's table to erase from.
  for (auto& p : g_providers) {
    auto it = (p.second.get()->*table).find(h);
    if (it != (p.second.get()->*table).end()) {
      if (owner) *owner = p.second.get();
      return it->second.get();
    }
  }
  return nullptr;
}

// Reads byte by byte, so neither alignment nor the host's byte order matters: 01 02 00 00 gives
// 0x0201. The cast keeps a top byte of 0x80 or more from overflowing int.
uint32_t Le32(const BYTE* p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }

// Builds an OpenSSL key from the blob's numbers; the caller owns the result, null on failure.
EVP_PKEY* RsaPublicKey(const BYTE* modulusLe, DWORD bytes, DWORD exponent) {
  std::vector<unsigned char> be(modulusLe, modulusLe + bytes);
  // The blob holds the modulus least significant byte first, while BN_bin2bn expects the opposite.
  std::reverse(be.begin(), be.end());
  BIGNUM* n = BN_bin2bn(be.data(), (int)be.size(), nullptr);
  BIGNUM* e = BN_new();
  EVP_PKEY* pkey = nullptr;
  OSSL_PARAM_BLD* bld = OSSL_PARAM_BLD_new();
  OSSL_PARAM* params = nullptr;
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
  // The builder refers to n and e until OSSL_PARAM_BLD_to_param has run, so they are freed only at
  // the end. A failed step skips the rest, and the frees below accept null.
  if (n && e && bld && ctx && BN_set_word(e, exponent) && OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_N, n) &&
      OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_E, e) && (params = OSSL_PARAM_BLD_to_param(bld)) &&
      EVP_PKEY_fromdata_init(ctx) > 0) {
    if (EVP_PKEY_fromdata(ctx, &pkey, EVP_PKEY_PUBLIC_KEY, params) <= 0) pkey = nullptr;
  }
  EVP_PKEY_CTX_free(ctx);
  OSSL_PARAM_free(params);
  OSSL_PARAM_BLD_free(bld);
  BN_free(n);
  BN_free(e);
  return pkey;
}

}  // namespace

void RemoveAesProvider(bool missing) { g_aesProviderMissing = missing; }

// Each context counts as one besides its keys and hashes: a context with one key and one hash
// gives 3. Zero means that everything was released.
int OpenCryptHandles() {
  int n = 0;
  for (auto& p : g_providers) n += 1 + (int)p.second->keys.size() + (int)p.second->hashes.size();
  return n;
}

namespace detail {
// Drops all contexts with their contents. g_nextHandle keeps counting, so a handle from before the
// reset does not become valid again.
void ResetCrypto() {
  g_providers.clear();
  g_aesProviderMissing = false;
}
}  // namespace detail

}  // namespace winsim

using namespace winsim;

BOOL WINAPI CryptAcquireContextA(HCRYPTPROV* phProv, LPCSTR szContainer, LPCSTR, DWORD dwProvType, DWORD dwFlags) {
  if (!phProv) return Fail(ERROR_INVALID_PARAMETER);
  // A true answer from detail::Fails for the call's name ends the call before it has changed
  // anything; the other calls that ask it do the same.
  if (detail::Fails("CryptAcquireContextA")) return Fail(NTE_NO_MEMORY);
  if (dwProvType != PROV_RSA_AES && dwProvType != PROV_RSA_FULL) return Fail(NTE_PROV_TYPE_NOT_DEF);
  // A system before Windows XP SP3: the AES provider's type is not defined.
  if (dwProvType == PROV_RSA_AES && g_aesProviderMissing) return Fail(NTE_PROV_TYPE_NOT_DEF);
  // Only a context without key containers: this machine keeps no keys.
  if (dwFlags != CRYPT_VERIFYCONTEXT || (szContainer && *szContainer)) return Fail(NTE_BAD_KEYSET);
  HCRYPTPROV h = g_nextHandle++;
  g_providers[h] = std::make_unique<Provider>();
  *phProv = h;
  return TRUE;
}

// Keys and hashes still in the context go with it. Destroying one of them afterwards fails with
// NTE_BAD_KEY or NTE_BAD_HASH.
BOOL WINAPI CryptReleaseContext(HCRYPTPROV hProv, DWORD dwFlags) {
  if (!ProviderOf(hProv)) return Fail(NTE_BAD_UID);
  if (dwFlags) return Fail(NTE_BAD_FLAGS);
  g_providers.erase(hProv);
  return TRUE;
}

// Takes a blob made of a BLOBHEADER, an RSAPUBKEY and the modulus. The key gets a handle only
// after OpenSSL has accepted it, so a failed import leaves no entry.
BOOL WINAPI CryptImportKey(HCRYPTPROV hProv, const BYTE* pbData, DWORD dwDataLen, HCRYPTKEY hPubKey, DWORD dwFlags,
                           HCRYPTKEY* phKey) {
  Provider* prov = ProviderOf(hProv);
  if (!prov) return Fail(NTE_BAD_UID);
  if (!pbData || !phKey) return Fail(ERROR_INVALID_PARAMETER);
  if (detail::Fails("CryptImportKey")) return Fail(NTE_NO_MEMORY);
  if (hPubKey || dwFlags) return Fail(NTE_BAD_FLAGS);
  // The fixed part must be there before any field is read; the modulus can be measured only once
  // the bit length is known.
  if (dwDataLen < sizeof(BLOBHEADER) + sizeof(RSAPUBKEY)) return Fail(NTE_BAD_DATA);
  // Key blobs of other kinds are no public keys either; a type that is none at all:
  if (pbData[0] != PUBLICKEYBLOB) return Fail(pbData[0] >= 1 && pbData[0] <= 0xb ? NTE_BAD_DATA : NTE_BAD_TYPE);
  if (pbData[1] != CUR_BLOB_VERSION) return Fail(NTE_BAD_DATA);
  const ALG_ID alg = Le32(pbData + 4);
  if (alg != CALG_RSA_KEYX && alg != CALG_RSA_SIGN) return Fail(NTE_BAD_ALGID);
  // The RSAPUBKEY holds its magic at offset 0, the bit length at 4 and the exponent at 8.
  const BYTE* rsa = pbData + sizeof(BLOBHEADER);
  const DWORD bits = Le32(rsa + 4);
  // Rounded up to whole bytes: 2048 bits give 256, 2049 give 257. A bit length near the top of
  // DWORD would wrap here, but the range check below refuses it.
  const DWORD bytes = (bits + 7) / 8;
  if (Le32(rsa) != 0x31415352 || bits < 384 || bits > 16384 ||
      dwDataLen < sizeof(BLOBHEADER) + sizeof(RSAPUBKEY) + bytes)
    return Fail(NTE_BAD_DATA);
  auto key = std::make_unique<Key>();
  key->bytes = bytes;
  key->pkey = RsaPublicKey(rsa + sizeof(RSAPUBKEY), bytes, Le32(rsa + 8));
  if (!key->pkey) return Fail(NTE_BAD_DATA);
  HCRYPTKEY h = g_nextHandle++;
  prov->keys[h] = std::move(key);
  *phKey = h;
  return TRUE;
}

BOOL WINAPI CryptDestroyKey(HCRYPTKEY hKey) {
  // The handle alone does not name its context, so Find has to supply the owner.
  Provider* owner = nullptr;
  if (!Find(hKey, &Provider::keys, &owner)) return Fail(NTE_BAD_KEY);
  owner->keys.erase(hKey);
  return TRUE;
}

BOOL WINAPI CryptCreateHash(HCRYPTPROV hProv, ALG_ID Algid, HCRYPTKEY hKey, DWORD dwFlags, HCRYPTHASH* phHash) {
  Provider* prov = ProviderOf(hProv);
  if (!prov) return Fail(NTE_BAD_UID);
  if (!phHash) return Fail(ERROR_INVALID_PARAMETER);
  if (detail::Fails("CryptCreateHash")) return Fail(NTE_NO_MEMORY);
  if (dwFlags) return Fail(NTE_BAD_FLAGS);
  // Only an unkeyed SHA-256 hash can be made.
  if (Algid != CALG_SHA_256 || hKey) return Fail(NTE_BAD_ALGID);
  auto hash = std::make_unique<Hash>();
  hash->ctx = EVP_MD_CTX_new();
  // On failure the unique_ptr frees the context; no handle has been given out yet.
  if (!hash->ctx || EVP_DigestInit_ex(hash->ctx, EVP_sha256(), nullptr) != 1) return Fail(NTE_NO_MEMORY);
  HCRYPTHASH h = g_nextHandle++;
  prov->hashes[h] = std::move(hash);
  *phHash = h;
  return TRUE;
}

BOOL WINAPI CryptHashData(HCRYPTHASH hHash, const BYTE* pbData, DWORD dwDataLen, DWORD dwFlags) {
  Hash* hash = Find(hHash, &Provider::hashes);
  if (!hash) return Fail(NTE_BAD_HASH);
  // A null pointer is accepted with length 0, which then adds nothing.
  if (!pbData && dwDataLen) return Fail(ERROR_INVALID_PARAMETER);
  if (detail::Fails("CryptHashData")) return Fail(NTE_NO_MEMORY);
  if (dwFlags) return Fail(NTE_BAD_FLAGS);
  // Once a verification has taken the value, the digest context is finalized and cannot take more
  // data.
  if (hash->finished) return Fail(NTE_BAD_HASH_STATE);
  if (dwDataLen && EVP_DigestUpdate(hash->ctx, pbData, dwDataLen) != 1) return Fail(NTE_NO_MEMORY);
  return TRUE;
}

BOOL WINAPI CryptDestroyHash(HCRYPTHASH hHash) {
  Provider* owner = nullptr;
  if (!Find(hHash, &Provider::hashes, &owner)) return Fail(NTE_BAD_HASH);
  owner->hashes.erase(hHash);
  return TRUE;
}

BOOL WINAPI CryptVerifySignatureA(HCRYPTHASH hHash, const BYTE* pbSignature, DWORD dwSigLen, HCRYPTKEY hPubKey, LPCSTR,
                                  DWORD dwFlags) {
  Hash* hash = Find(hHash, &Provider::hashes);
  if (!hash) return Fail(NTE_BAD_HASH);
  Key* key = Find(hPubKey, &Provider::keys);
  if (!key) return Fail(NTE_BAD_KEY);
  if (!pbSignature && dwSigLen) return Fail(ERROR_INVALID_PARAMETER);
  if (detail::Fails("CryptVerifySignatureA")) return Fail(NTE_NO_MEMORY);
  if (dwFlags) return Fail(NTE_BAD_FLAGS);
  // The hash's value is taken by its first use; it can be checked again, not added to.
  if (!hash->finished) {
    unsigned int n = 0;
    // Finalizing comes before the length check, so even a signature of the wrong length closes the
    // hash to further data.
    if (EVP_DigestFinal_ex(hash->ctx, hash->value, &n) != 1 || n != sizeof hash->value) return Fail(NTE_NO_MEMORY);
    hash->finished = true;
  }
  // An RSA signature is exactly as long as the modulus: 256 bytes for a 2048-bit key.
  if (dwSigLen != key->bytes) return Fail(NTE_BAD_SIGNATURE);
  // CryptoAPI passes signatures least significant byte first; OpenSSL wants them the other way
  // round.
  std::vector<unsigned char> be(pbSignature, pbSignature + dwSigLen);
  std::reverse(be.begin(), be.end());
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key->pkey, nullptr);
  // EVP_PKEY_verify takes the finished digest, not the data. Naming SHA-256 has it also check the
  // algorithm recorded inside the padding. Only 1 means a match, as errors can be negative.
  bool good = ctx && EVP_PKEY_verify_init(ctx) > 0 && EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) > 0 &&
              EVP_PKEY_CTX_set_signature_md(ctx, EVP_sha256()) > 0 &&
              EVP_PKEY_verify(ctx, be.data(), be.size(), hash->value, sizeof hash->value) == 1;
  EVP_PKEY_CTX_free(ctx);
  // A mismatch and an OpenSSL error both come out as NTE_BAD_SIGNATURE.
  return good ? TRUE : Fail(NTE_BAD_SIGNATURE);
}
