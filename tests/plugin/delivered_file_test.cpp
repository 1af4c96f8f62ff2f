// The delivered file as this build treats it: a build without a key applies signed and
// unsigned files alike, as it always has; a build with one applies only what the
// provider's key signed. The file is the sample provider's signed one, holding no line the
// run applies, so what shows is whether the run read it (and deleted it).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "config/provider_values.h"
#include "harness/machine.h"
#include "plugin/signed_file.h"
#include "tests/support/signed_fixtures.h"

namespace {

struct DeliveredCase {
  const char* name;
  bool tampered;
  bool signedByTheKey;  // a file the sample provider's key signed, as delivered
};

void PrintTo(const DeliveredCase& c, std::ostream* os) { *os << c.name; }

class DeliveredFileTest : public ::testing::TestWithParam<DeliveredCase> {};

TEST_P(DeliveredFileTest, AppliedAsThisBuildSays) {
  krnhtest::Machine machine;
  const std::string path = std::string(krnhtest::Machine::Scratch()) + "\\signup.acf";
  std::string bytes = krnhtest::SignedFixture("quillfen-nothing.acf");
  if (GetParam().tampered) bytes[5] ^= 0x20;
  ASSERT_TRUE(krnhtest::Machine::WriteFile(path, bytes));
  NPP_t npp = {};
  ApplyDeliveredFile(&npp, path.c_str());
  // Only this key signed the fixture: a build with another key refuses it too.
  const bool sampleKey =
      kSignupPublicKeySize == sizeof kSampleKey && memcmp(kSignupPublicKey, kSampleKey, sizeof kSampleKey) == 0;
  const bool applied = kSignupPublicKeySize == 0 || (sampleKey && GetParam().signedByTheKey);
  EXPECT_EQ(applied, !krnhtest::Machine::Exists(path)) << (applied ? "applied, so deleted" : "refused, so kept");
  std::vector<krnhtest::BoxRecord> boxes = machine.MessageBoxes();
  ASSERT_EQ(applied ? 0u : 1u, boxes.size());
  if (!applied) {
    EXPECT_EQ(KRNH_UNSIGNED_FILE_MESSAGE, boxes[0].text);
  }
}

INSTANTIATE_TEST_SUITE_P(ThisBuild, DeliveredFileTest,
                         ::testing::Values(DeliveredCase{"AsSigned", false, true},
                                           DeliveredCase{"OneByteChanged", true, false}),
                         [](const ::testing::TestParamInfo<DeliveredCase>& i) { return std::string(i.param.name); });

}  // namespace
