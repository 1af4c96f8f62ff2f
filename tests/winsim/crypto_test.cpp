// The CryptoAPI calls of a signature check, with the published test keys and signatures
// OpenSSL made: the AES provider's verify-only context, a public-key blob, SHA-256, and
// the signature in CryptoAPI's byte order (least significant byte first).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "tests/support/signed_fixtures.h"

namespace {

using krnhtest::SignedFixture;

// Checks RSA signatures over SHA-256 through the same calls a program would make. SetUp gives each
// test its own context, Import turns a key blob into a handle within it, and Verify hashes the
// data, puts the signature into CryptoAPI's order and returns the verdict with its error. The
// parameterized cases and the length test go through Verify; the tests of hashing in pieces,
// damaged blobs and algorithm ids call the API directly. Keys and hashes must be destroyed before
// TearDown releases the context.
class CryptoTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running with a context of 0.
  void SetUp() override {
    ASSERT_TRUE(CryptAcquireContextA(&prov_, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT))
        << std::hex << GetLastError();
  }
  void TearDown() override { EXPECT_TRUE(CryptReleaseContext(prov_, 0)); }

  // The caller owns the key and destroys it. A failed import is recorded but does not stop the
  // test, and the handle returned is then 0.
  HCRYPTKEY Import(const unsigned char* blob, DWORD size) {
    HCRYPTKEY key = 0;
    EXPECT_TRUE(CryptImportKey(prov_, blob, size, 0, 0, &key)) << std::hex << GetLastError();
    return key;
  }

  // True when the signature (as OpenSSL writes it) verifies over data; *error gets the
  // last error of a refusal.
  bool Verify(HCRYPTKEY key, const std::string& data, std::string signature, DWORD* error) {
    HCRYPTHASH hash = 0;
    EXPECT_TRUE(CryptCreateHash(prov_, CALG_SHA_256, 0, 0, &hash)) << std::hex << GetLastError();
    EXPECT_TRUE(CryptHashData(hash, (const BYTE*)data.data(), (DWORD)data.size(), 0));
    // The signature came by value, so only this copy is reversed and the caller's string can be
    // used again.
    std::reverse(signature.begin(), signature.end());
    SetLastError(0);
    BOOL good = CryptVerifySignatureA(hash, (const BYTE*)signature.data(), (DWORD)signature.size(), key, nullptr, 0);
    *error = good ? 0 : GetLastError();
    // Destroyed only after the error has been saved, since this call may set the last error
    // itself.
    EXPECT_TRUE(CryptDestroyHash(hash));
    return good != FALSE;
  }

  HCRYPTPROV prov_ = 0;
};

// One row of the known-answer table. Each bad row departs from the good one in a single field
// besides the verdict, so a refusal has one possible cause.
struct SignatureCase {
  const char* name;
  bool otherKey;
  int flipByteOfData;       // -1: none
  int flipByteOfSignature;  // -1: none
  bool bigEndian;           // handed over in OpenSSL's order instead of CryptoAPI's
  bool good;
};

// GoogleTest finds this by its name and uses it to print a failing parameter, which would
// otherwise appear as raw bytes.
void PrintTo(const SignatureCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds only the parameter; TestWithParam would bring in a second
// ::testing::Test base beside CryptoTest's.
class CryptoSignatureTest : public CryptoTest, public ::testing::WithParamInterface<SignatureCase> {};

TEST_P(CryptoSignatureTest, KnownAnswer) {
  const SignatureCase& c = GetParam();
  std::string data = SignedFixture("message.txt"), signature = SignedFixture("message.sig");
  // A missing fixture reads as empty, so this stops the test before the flips below index into it.
  // 256 bytes is the signature length of a 2048-bit RSA key.
  ASSERT_EQ(256u, signature.size());
  if (c.flipByteOfData >= 0) data[c.flipByteOfData] ^= 0x01;
  if (c.flipByteOfSignature >= 0) signature[c.flipByteOfSignature] ^= 0x80;
  // Verify reverses whatever it gets, so reversing here first cancels that out and the API sees
  // OpenSSL's order.
  if (c.bigEndian) std::reverse(signature.begin(), signature.end());
  HCRYPTKEY key = c.otherKey ? Import(kTestKeyB, sizeof kTestKeyB) : Import(kTestKeyA, sizeof kTestKeyA);
  DWORD error = 0;
  EXPECT_EQ(c.good, Verify(key, data, signature, &error));
  EXPECT_EQ(c.good ? 0 : (DWORD)NTE_BAD_SIGNATURE, error) << std::hex << error;
  EXPECT_TRUE(CryptDestroyKey(key));
}

INSTANTIATE_TEST_SUITE_P(Cases, CryptoSignatureTest,
                         ::testing::Values(SignatureCase{"Good", false, -1, -1, false, true},
                                           SignatureCase{"OneDataByteChanged", false, 10, -1, false, false},
                                           SignatureCase{"OneSignatureByteChanged", false, -1, 100, false, false},
                                           SignatureCase{"InOpenSslsByteOrder", false, -1, -1, true, false},
                                           SignatureCase{"OtherKey", true, -1, -1, false, false}),
                         [](const ::testing::TestParamInfo<SignatureCase>& i) { return std::string(i.param.name); });

TEST_F(CryptoTest, SignatureOfAnotherLengthIsBad) {
  HCRYPTKEY key = Import(kTestKeyA, sizeof kTestKeyA);
  std::string data = SignedFixture("message.txt"), signature = SignedFixture("message.sig");
  DWORD error = 0;
  // One byte short, 255, and below one byte long, 257. Verify reverses both, so the added zero
  // arrives as the first byte.
  EXPECT_FALSE(Verify(key, data, signature.substr(1), &error));
  EXPECT_EQ((DWORD)NTE_BAD_SIGNATURE, error) << std::hex << error;
  EXPECT_FALSE(Verify(key, data, signature + '\0', &error));
  EXPECT_EQ((DWORD)NTE_BAD_SIGNATURE, error) << std::hex << error;
  EXPECT_TRUE(CryptDestroyKey(key));
}

// The data may come in pieces; once checked, the hash takes no more.
TEST_F(CryptoTest, DataInPiecesThenTheHashIsFinished) {
  HCRYPTKEY key = Import(kTestKeyA, sizeof kTestKeyA);
  std::string data = SignedFixture("message.txt"), signature = SignedFixture("message.sig");
  std::reverse(signature.begin(), signature.end());
  HCRYPTHASH hash = 0;
  ASSERT_TRUE(CryptCreateHash(prov_, CALG_SHA_256, 0, 0, &hash));
  EXPECT_TRUE(CryptHashData(hash, (const BYTE*)data.data(), 7, 0));
  // An empty piece between the two real ones must succeed and leave the hash as it was.
  EXPECT_TRUE(CryptHashData(hash, (const BYTE*)data.data() + 7, 0, 0));
  EXPECT_TRUE(CryptHashData(hash, (const BYTE*)data.data() + 7, (DWORD)data.size() - 7, 0));
  EXPECT_TRUE(CryptVerifySignatureA(hash, (const BYTE*)signature.data(), (DWORD)signature.size(), key, nullptr, 0));
  // Checked again, the same value.
  EXPECT_TRUE(CryptVerifySignatureA(hash, (const BYTE*)signature.data(), (DWORD)signature.size(), key, nullptr, 0));
  SetLastError(0);
  EXPECT_FALSE(CryptHashData(hash, (const BYTE*)"x", 1, 0));
  EXPECT_EQ((DWORD)NTE_BAD_HASH_STATE, GetLastError()) << std::hex << GetLastError();
  EXPECT_TRUE(CryptDestroyHash(hash));
  EXPECT_TRUE(CryptDestroyKey(key));
}

// A blob that is not a public key of this form is refused, whatever is wrong with it.
TEST_F(CryptoTest, MalformedBlobsAreRefused) {
  // Built with an explicit length, because the blob is binary and may hold zero bytes.
  const std::string good(reinterpret_cast<const char*>(kTestKeyA), sizeof kTestKeyA);
  struct Damage {
    const char* name;
    size_t at;  // the length cut to when `cut`, else the byte set to `value`
    bool cut;
    char value;
    DWORD error;
  };
  // The offsets follow the public-key blob's layout: type at 0, version at 1, and the four magic
  // characters at 8 to 11, so setting byte 11 to '2' changes RSA1 into RSA2. A cut to 10 bytes
  // ends inside the magic.
  const Damage damages[] = {
      {"cut in the header", 10, true, 0, (DWORD)NTE_BAD_DATA},
      {"cut in the modulus", sizeof kTestKeyA - 1, true, 0, (DWORD)NTE_BAD_DATA},
      {"a blob type that does not exist", 0, false, 0x42, (DWORD)NTE_BAD_TYPE},
      {"another version", 1, false, 3, (DWORD)NTE_BAD_DATA},
      {"magic RSA2", 11, false, '2', (DWORD)NTE_BAD_DATA},
  };
  for (const Damage& d : damages) {
    // A fresh copy each round, so that damage does not add up.
    std::string blob = good;
    if (d.cut) {
      blob.resize(d.at);
    } else {
      blob[d.at] = d.value;
    }
    HCRYPTKEY key = 0;
    SetLastError(0);
    EXPECT_FALSE(CryptImportKey(prov_, (const BYTE*)blob.data(), (DWORD)blob.size(), 0, 0, &key)) << d.name;
    EXPECT_EQ(d.error, GetLastError()) << d.name << ": " << std::hex << GetLastError();
  }
}

TEST_F(CryptoTest, OnlySha256IsMadeHere) {
  HCRYPTHASH hash = 0;
  SetLastError(0);
  EXPECT_FALSE(CryptCreateHash(prov_, 0x1234, 0, 0, &hash));
  EXPECT_EQ((DWORD)NTE_BAD_ALGID, GetLastError()) << std::hex << GetLastError();
}

}  // namespace
