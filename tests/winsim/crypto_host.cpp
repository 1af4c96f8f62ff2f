// winsim's own CryptoAPI controls: a machine without the AES provider, handles counted,
// and the fault sweep's failures of the counted calls.
#include <gtest/gtest.h>

#include "signed_keys.h"
#include "winsim_host.h"

namespace {

// The tests make ordinary CryptoAPI calls on the simulated machine, two of them after turning a
// simulator switch, and judge the calls by return value, last error and the count of open handles.
// A context comes first; the key and the hash are made from it and so are released before it. A
// test that turns a switch turns it back itself.
class CryptoHostTest : public winsimtest::WinsimTest {};

TEST_F(CryptoHostTest, WithoutTheAesProviderNoContextIsAcquired) {
  winsim::RemoveAesProvider(true);
  HCRYPTPROV prov = 0;
  SetLastError(0);
  EXPECT_FALSE(CryptAcquireContextA(&prov, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT));
  EXPECT_EQ((DWORD)NTE_PROV_TYPE_NOT_DEF, GetLastError());
  EXPECT_EQ(0, winsim::OpenCryptHandles());
  winsim::RemoveAesProvider(false);
  EXPECT_TRUE(CryptAcquireContextA(&prov, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT));
  EXPECT_TRUE(CryptReleaseContext(prov, 0));
}

TEST_F(CryptoHostTest, HandlesAreCountedUntilReleased) {
  HCRYPTPROV prov = 0;
  HCRYPTKEY key = 0;
  HCRYPTHASH hash = 0;
  ASSERT_TRUE(CryptAcquireContextA(&prov, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT));
  ASSERT_TRUE(CryptImportKey(prov, kTestKeyA, sizeof kTestKeyA, 0, 0, &key));
  ASSERT_TRUE(CryptCreateHash(prov, CALG_SHA_256, 0, 0, &hash));
  // One context, one key and one hash make 3.
  EXPECT_EQ(3, winsim::OpenCryptHandles());
  EXPECT_TRUE(CryptDestroyHash(hash));
  // A second destroy of the same handle must be refused and not counted again, or the final count
  // would fall below 0.
  EXPECT_FALSE(CryptDestroyHash(hash));
  EXPECT_EQ((DWORD)NTE_BAD_HASH, GetLastError());
  EXPECT_TRUE(CryptDestroyKey(key));
  EXPECT_TRUE(CryptReleaseContext(prov, 0));
  EXPECT_FALSE(CryptReleaseContext(prov, 0));
  EXPECT_EQ((DWORD)NTE_BAD_UID, GetLastError());
  EXPECT_EQ(0, winsim::OpenCryptHandles());
}

TEST_F(CryptoHostTest, EachCountedCallCanBeMadeToFail) {
  const char* const names[] = {"CryptAcquireContextA", "CryptImportKey", "CryptCreateHash", "CryptHashData",
                               "CryptVerifySignatureA"};
  // n is the number of the call to fail and, less one, its index in names. The && chain stops
  // there: with n = 3 the context and key exist and hash is still 0.
  for (long n = 1; n <= 5; ++n) {
    winsim::FailCall(n);
    HCRYPTPROV prov = 0;
    HCRYPTKEY key = 0;
    HCRYPTHASH hash = 0;
    bool ok = CryptAcquireContextA(&prov, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT) &&
              CryptImportKey(prov, kTestKeyA, sizeof kTestKeyA, 0, 0, &key) &&
              CryptCreateHash(prov, CALG_SHA_256, 0, 0, &hash) && CryptHashData(hash, (const BYTE*)"x", 1, 0) &&
              CryptVerifySignatureA(hash, (const BYTE*)"", 0, key, nullptr, 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ((DWORD)NTE_NO_MEMORY, GetLastError()) << names[n - 1];
    EXPECT_EQ(names[n - 1], winsim::CallName(n)) << n;
    if (hash) CryptDestroyHash(hash);
    if (key) CryptDestroyKey(key);
    if (prov) CryptReleaseContext(prov, 0);
    winsim::FailCall(0);
    // The count starts again at 0, so the next round's acquire is call 1 once more.
    winsim::Reset(winsim::Root());
  }
}

}  // namespace
