// Signed sign-up files end to end, in whatever build this is: under Wine through the built
// NPKRNH.DLL, on the host through the same module linked in. A build without a key
// applies every file as before; one with the sample provider's key applies only what that
// key signed, and leaves any other file as it came, with one box and nothing changed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "config/provider_values.h"
#include "harness/machine.h"
#include "harness/phonebook.h"
#include "harness/sample_machine.h"
#include "harness/test_browser.h"
#include "plugin/signed_file.h"
#include "tests/support/module_under_test.h"
#include "tests/support/signed_fixtures.h"

using krnhtest::Machine;

namespace {

const char* kRoot = "C:\\krnhtest";
const char* kDelivered = "C:\\krnhtest\\download\\KRNH0001.acf";

krnh::SampleMachine Layout() { return krnh::SampleMachineUnder(kRoot); }

// The build's key is the sample provider's, which signed the fixtures.
bool SampleKey() {
  return kSignupPublicKeySize == sizeof kSampleKey && memcmp(kSignupPublicKey, kSampleKey, sizeof kSampleKey) == 0;
}

struct SignedCase {
  const char* name;
  const char* fixture;
  bool tampered;  // the login's last letter changed after signing
  bool signedByTheSampleKey;
  const char* login;  // what the record gets when the file is applied
};

void PrintTo(const SignedCase& c, std::ostream* os) { *os << c.name; }

class SignedSignUp : public ::testing::TestWithParam<SignedCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(krnh::PrepareMachine(Layout()));
    ASSERT_TRUE(Machine::MakeDirs(std::string(kRoot) + "\\download"));
    phoneBook_.reset(new krnhtest::PhoneBook());
  }
  std::string Ini(const std::string& key) { return Machine::ReadIni(Layout().hostIni, "User Information", key); }

  Machine machine_;
  std::unique_ptr<krnhtest::PhoneBook> phoneBook_;
};

TEST_P(SignedSignUp, AppliedOnlyAsTheBuildsKeySays) {
  const SignedCase& c = GetParam();
  std::string bytes = krnhtest::SignedFixture(c.fixture);
  ASSERT_FALSE(bytes.empty()) << c.fixture;
  if (c.tampered) {
    size_t at = bytes.find("LOGIN=jsample\n");
    ASSERT_NE(std::string::npos, at);
    bytes[at + 12] = 'f';
  }
  ASSERT_TRUE(Machine::WriteFile(kDelivered, bytes));
  const std::string loginBefore = Ini("REGUSERID");

  krnhtest::TestBrowser browser;
  std::string error;
  ASSERT_TRUE(krnhtest::UseModuleUnderTest(browser, &error)) << error;
  ASSERT_EQ(NPERR_NO_ERROR, browser.Start());
  browser.OpenFrame("Sign-up");
  ASSERT_TRUE(browser.RunInstance(kDelivered));
  const bool closed = browser.PumpMessages();

  const bool applied = kSignupPublicKeySize == 0 || (SampleKey() && c.signedByTheSampleKey);
  std::vector<krnhtest::BoxRecord> boxes = machine_.MessageBoxes();
  if (applied) {
    EXPECT_EQ(c.login, Ini("REGUSERID"));
    EXPECT_FALSE(Machine::Exists(kDelivered)) << "applied, so deleted";
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(closed) << "a Configuration file closes the browser's frame";
  } else {
    EXPECT_EQ(loginBefore, Ini("REGUSERID")) << "nothing applied";
    EXPECT_FALSE(phoneBook_->FindEntry(ProviderDialUpEntry, nullptr));
    std::string after;
    ASSERT_TRUE(Machine::ReadFile(kDelivered, &after)) << "refused, so left where it was";
    EXPECT_EQ(bytes, after);
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(KRNH_UNSIGNED_FILE_MESSAGE, boxes[0].text);
    EXPECT_FALSE(closed);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, SignedSignUp,
    ::testing::Values(SignedCase{"SignedByTheSampleKey", "quillfen-signup.acf", false, true, "jsample"},
                      SignedCase{"OneByteChangedAfterSigning", "quillfen-signup.acf", true, false, "jsamplf"},
                      SignedCase{"SignedByAnotherKey", "crlf.acf", false, false, "jsmith"},
                      SignedCase{"NotSigned", "../../../examples/signup.acf", false, false, "jsample"}),
    [](const ::testing::TestParamInfo<SignedCase>& i) { return std::string(i.param.name); });

}  // namespace
