// What only the simulated machine can make: a Windows whose CryptoAPI has no AES provider.
// A build with a key refuses every file there, saying why; one without applies the file
// and never calls CryptoAPI at all.
#include <gtest/gtest.h>

#include <string>

#include "config/provider_values.h"
#include "harness/machine.h"
#include "harness/phonebook.h"
#include "harness/sample_machine.h"
#include "harness/test_browser.h"
#include "plugin/signed_file.h"
#include "tests/support/signed_fixtures.h"
#include "winsim/winsim.h"

namespace {

TEST(SignedSignUpHost, WithoutTheAesProvider) {
  krnhtest::Machine machine;
  const krnh::SampleMachine layout = krnh::SampleMachineUnder("C:\\krnhtest");
  ASSERT_TRUE(krnh::PrepareMachine(layout));
  ASSERT_TRUE(krnhtest::Machine::MakeDirs("C:\\krnhtest\\download"));
  krnhtest::PhoneBook book;
  const char* delivered = "C:\\krnhtest\\download\\KRNH0001.acf";
  const std::string bytes = krnhtest::SignedFixture("quillfen-signup.acf");
  ASSERT_TRUE(krnhtest::Machine::WriteFile(delivered, bytes));
  winsim::RemoveAesProvider(true);
  const long before = winsim::CallCount();

  krnhtest::TestBrowser browser;
  browser.UseEntryPoints(krnhtest::LinkedEntryPoints());
  ASSERT_EQ(NPERR_NO_ERROR, browser.Start());
  browser.OpenFrame("Sign-up");
  ASSERT_TRUE(browser.RunInstance(delivered));

  bool cryptoCalled = false;
  for (long n = before + 1; n <= winsim::CallCount(); ++n) cryptoCalled |= winsim::CallName(n).rfind("Crypt", 0) == 0;
  std::vector<krnhtest::BoxRecord> boxes = machine.MessageBoxes();
  if (kSignupPublicKeySize) {
    EXPECT_TRUE(cryptoCalled);
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(KRNH_NO_SIGNATURE_CHECK_MESSAGE, boxes[0].text);
    std::string after;
    ASSERT_TRUE(krnhtest::Machine::ReadFile(delivered, &after));
    EXPECT_EQ(bytes, after);
  } else {
    EXPECT_FALSE(cryptoCalled) << "a build without a key checks nothing";
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(krnhtest::Machine::Exists(delivered));
  }
  EXPECT_EQ(0, winsim::OpenCryptHandles());
}

}  // namespace
