// krnh's signature side on both targets: a PEM public key read into the blob the module
// imports (OpenSSL on the host, Windows' certificate functions in krnh.exe), and the
// states lint reports.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/signed_fixtures.h"
#include "tools/krnh/signing.h"

namespace {

using krnhtest::SignedFixture;
// Checks the signing helpers directly, without running the tool: a PEM file becomes the expected
// key blob, a signed text and a key give a state, and a text is accepted or refused for signing.
// The signed fixture crlf.acf is the starting point, and the other texts are mostly cut from it or
// added to it.
std::string Signed(const char* name) { return krnhtest::SignedFixturePath(name); }

TEST(KrnhSigning, PemKeyBecomesTheBuildsBlob) {
  krnh::PublicKey a = krnh::ReadPublicKeyFile(Signed("test-a.pub"));
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(std::vector<unsigned char>(kTestKeyA, kTestKeyA + sizeof kTestKeyA), a.blob);
  // A missing file and two files of other content must each fail with a message.
  for (const char* notAKey : {"test-a.key-missing", "message.txt", "crlf.acf"}) {
    krnh::PublicKey k = krnh::ReadPublicKeyFile(Signed(notAKey));
    EXPECT_FALSE(k.ok) << notAKey;
    EXPECT_FALSE(k.error.empty()) << notAKey;
  }
}

TEST(KrnhSigning, StatesAsLintReportsThem) {
  krnh::PublicKey a, b, none;
  // The keys are filled by hand, without reading a file; none stays ok with an empty blob, which
  // stands for no key given.
  a.ok = b.ok = none.ok = true;
  a.blob.assign(kTestKeyA, kTestKeyA + sizeof kTestKeyA);
  b.blob.assign(kTestKeyB, kTestKeyB + sizeof kTestKeyB);
  const std::string good = SignedFixture("crlf.acf");
  // Cuts at the last signature line, so good.substr(content.size()) is that line alone.
  const std::string content = good.substr(0, good.rfind("SIGNATURE="));
  struct Case {
    const char* name;
    std::string bytes;
    const krnh::PublicKey* key;
    const char* state;
  } cases[] = {
      {"good", good, &a, "good"},
      {"other key", good, &b, "bad"},
      {"changed", "X" + good, &a, "bad"},
      {"repeated", good + good.substr(content.size()), &a, "bad"},
      {"line after", good + "LOGIN=x\r\n", &a, "content-after"},
      {"unsigned", content, &a, "none"},
      {"no key", good, &none, "unchecked"},
      {"no key, unsigned", content, &none, "none"},
      {"no key, line after", good + "LOGIN=x\r\n", &none, "content-after"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.state, krnh::SignatureState(c.bytes, *c.key)) << c.name;
}

TEST(KrnhSigning, WhatCannotBeSigned) {
  const std::string good = SignedFixture("crlf.acf");
  // An empty answer means the text can be signed.
  EXPECT_EQ("", krnh::SignRefusal("MODE=Cancel\r\n"));
  EXPECT_NE("", krnh::SignRefusal("MODE=Cancel"));
  EXPECT_NE("", krnh::SignRefusal(""));
  EXPECT_NE("", krnh::SignRefusal(good));
  EXPECT_NE("", krnh::SignRefusal(good + "LOGIN=x\r\n"));
}

}  // namespace
