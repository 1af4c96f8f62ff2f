// The signature check where only winsim can make the machine: a CryptoAPI without the AES
// provider, and each CryptoAPI call failing in turn.
#include <gtest/gtest.h>

#include <string>

#include "harness/machine.h"
#include "plugin/signature.h"
#include "tests/support/signed_fixtures.h"
#include "winsim/winsim.h"

namespace {

std::string Signed() { return krnhtest::SignedFixture("crlf.acf"); }

TEST(SignatureHost, WithoutTheAesProviderNothingIsGood) {
  krnhtest::Machine machine;
  winsim::RemoveAesProvider(true);
  std::string f = Signed();
  EXPECT_EQ(kSignatureNoProvider, CheckSignature(kTestKeyA, sizeof kTestKeyA, f.data(), (DWORD)f.size()));
  EXPECT_EQ(0, winsim::OpenCryptHandles());
}

// Whichever call fails, the file is not taken for signed, and nothing is left open.
TEST(SignatureHost, AFailingCallRefusesTheFile) {
  krnhtest::Machine machine;
  std::string f = Signed();
  long calls = 0;
  {
    long before = winsim::CallCount();
    ASSERT_EQ(kSignatureGood, CheckSignature(kTestKeyA, sizeof kTestKeyA, f.data(), (DWORD)f.size()));
    calls = winsim::CallCount() - before;
  }
  EXPECT_EQ(5, calls);
  for (long n = 1; n <= calls; ++n) {
    winsim::FailCall(winsim::CallCount() + n);
    SignatureVerdict v = CheckSignature(kTestKeyA, sizeof kTestKeyA, f.data(), (DWORD)f.size());
    EXPECT_NE(kSignatureGood, v) << n;
    EXPECT_EQ(n == 1 || n == 3 ? kSignatureNoProvider : kSignatureWrong, v) << n;
    EXPECT_EQ(0, winsim::OpenCryptHandles()) << n;
    winsim::FailCall(0);
  }
}

}  // namespace
