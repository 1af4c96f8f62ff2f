// krnh keygen, sign, verify and make --sign-key, run as a sign-up server runs them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/command.h"
#include "tests/support/signed_fixtures.h"

namespace fs = std::filesystem;

namespace {

// Runs the krnh tool as a shell command and judges it by its exit status, its output and the files
// it leaves. Error output is joined to normal output, so messages can be searched in one string.
// Every test works in a scratch folder of its own making and takes ready keys and signed files
// from the fixtures. Across the tests, 0 means done or verified, 1 a refusal or a failed check,
// and 2 a key or file that cannot be used.
krnhtest::CommandResult Krnh(const std::string& args) {
  return krnhtest::RunCommand(std::string(KRNH_TOOL) + " " + args + " 2>&1");
}

// Binary mode keeps CR LF as it is, which the byte comparisons rely on. A file that cannot be
// opened reads as empty, so the tests first make sure the command that wrote it succeeded.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class KrnhSigningCli : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time apart. The folder is cleared
    // first because an interrupted run with the same id may have left files, and some tests check
    // that a file does not exist.
    dir_ = fs::temp_directory_path() / ("krnh-signing-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string In(const std::string& name) const { return (dir_ / name).string(); }
  // Pub and Key name the two halves of one pair; test-b.pub serves as the key that does not match.
  std::string Pub() const { return krnhtest::SignedFixturePath("test-a.pub"); }
  std::string Key() const { return krnhtest::SignedFixturePath("test-a.key"); }
  fs::path dir_;
};

TEST_F(KrnhSigningCli, KeygenMakesAPrivateKeyAndNeverOverwrites) {
  krnhtest::CommandResult r = Krnh("keygen --out " + In("p") + " --bits 2048");
  ASSERT_EQ(0, r.status) << r.out;
  struct stat st;
  ASSERT_EQ(0, stat(In("p.key").c_str(), &st));
  // The mask drops the file type bits; what remains must be read and write for the owner alone.
  EXPECT_EQ(0600u, st.st_mode & 0777);
  // Kept from before the second keygen, to show that the refused run left the file byte for byte
  // the same.
  const std::string key = Slurp(In("p.key"));
  r = Krnh("keygen --out " + In("p"));
  EXPECT_EQ(1, r.status);
  EXPECT_NE(std::string::npos, r.out.find("never overwritten")) << r.out;
  EXPECT_EQ(key, Slurp(In("p.key")));
  // The pair works: signed with the one, checked with the other.
  std::ofstream(In("f.acf"), std::ios::binary) << "MODE=Cancel\r\n";
  EXPECT_EQ(0, Krnh("sign --key " + In("p.key") + " " + In("f.acf") + " -o " + In("s.acf")).status);
  EXPECT_EQ(0, Krnh("verify --pub " + In("p.pub") + " " + In("s.acf")).status);
  // The same file against another key must fail, which shows that the success above depends on the
  // key.
  EXPECT_EQ(1, Krnh("verify --pub " + Pub() + " " + In("s.acf")).status);
  // A size that is too small is refused before any key file is left behind.
  EXPECT_NE(0, Krnh("keygen --out " + In("q") + " --bits 1024").status);
  EXPECT_FALSE(fs::exists(In("q.key")));
}

// Signed by krnh, checked by OpenSSL's own command: the format is the standard one.
TEST_F(KrnhSigningCli, OpenSslVerifiesWhatSignSigned) {
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before the command reads it.
  std::ofstream(In("f.acf"), std::ios::binary) << "MODE=Configuration\r\nLOGIN=jdoe\r\n";
  ASSERT_EQ(0, Krnh("sign --key " + Key() + " - -o " + In("s.acf") + " < " + In("f.acf")).status);
  const std::string s = Slurp(In("s.acf")), content = Slurp(In("f.acf"));
  ASSERT_EQ(0u, s.find(content));
  // The signature line must start right where the content ends. If it is not found, npos minus the
  // size is not 0 either, so this fails as well.
  ASSERT_EQ(0u, s.find("SIGNATURE=", content.size()) - content.size());
  EXPECT_EQ("\r\n", s.substr(s.size() - 2));
  // Skips the 10 characters of "SIGNATURE=" and leaves off the final CR LF: 10 + 2 = 12 characters
  // that are not hex digits.
  const std::string hex = s.substr(content.size() + 10, s.size() - content.size() - 12);
  std::string signature;
  // Two hex digits make one byte, so "4f" becomes 79; openssl wants the raw signature and not its
  // text.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) signature += (char)std::stoi(hex.substr(i, 2), nullptr, 16);
  std::ofstream(In("sig.bin"), std::ios::binary) << signature;
  krnhtest::CommandResult r = krnhtest::RunCommand("openssl dgst -sha256 -verify " + Pub() + " -signature " +
                                                   In("sig.bin") + " " + In("f.acf") + " 2>&1");
  EXPECT_EQ(0, r.status) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("Verified OK")) << r.out;
}

TEST_F(KrnhSigningCli, SignRefusesWhatTheModuleWouldNotTakeSigned) {
  struct Case {
    const char* bytes;
    const char* says;
  } cases[] = {
      {"MODE=Cancel", "no line end"},
      {"MODE=Cancel\r\nSIGNATURE=00\r\n", "already holds"},
      {"", "empty"},
  };
  for (const Case& c : cases) {
    std::ofstream(In("f.acf"), std::ios::binary) << c.bytes;
    krnhtest::CommandResult r = Krnh("sign --key " + Key() + " " + In("f.acf") + " -o " + In("s.acf"));
    EXPECT_EQ(1, r.status) << c.bytes;
    EXPECT_NE(std::string::npos, r.out.find(c.says)) << r.out;
    // Holds for each case only because none before it wrote s.acf.
    EXPECT_FALSE(fs::exists(In("s.acf")));
  }
  std::ofstream(In("f.acf"), std::ios::binary) << "MODE=Cancel\r\n";
  // The content can be signed this time, so status 2 comes from the key and not from the file.
  EXPECT_EQ(2, Krnh("sign --key " + Pub() + " " + In("f.acf")).status) << "a public key signs nothing";
}

TEST_F(KrnhSigningCli, MakeSignsAndThePipelineGivesTheSameFile) {
  // Each field left without a value is named with --allow-empty.
  const std::string record =
      "make --mode Configuration --login jdoe --pop3 pop.kestrune.net --allow-empty HOME --allow-empty PASSWORD "
      "--allow-empty PRIMARY --allow-empty SECONDARY --allow-empty DOMAIN --allow-empty SMTP --allow-empty NNTP";
  ASSERT_EQ(0, Krnh(record + " --sign-key " + Key() + " -o " + In("a.acf")).status);
  // A pipeline reports the status of its last command, here sign; a fault in what make passed on
  // shows in the comparison of the two files.
  ASSERT_EQ(0, krnhtest::RunCommand(std::string(KRNH_TOOL) + " " + record + " | " + KRNH_TOOL + " sign --key " + Key() +
                                    " - > " + In("b.acf"))
                   .status);
  EXPECT_EQ(Slurp(In("a.acf")), Slurp(In("b.acf")));  // PKCS#1 v1.5 signatures are deterministic
  EXPECT_EQ(0, Krnh("verify --pub " + Pub() + " " + In("a.acf")).status);
  krnhtest::CommandResult lint = Krnh("lint --json " + In("a.acf"));
  EXPECT_NE(std::string::npos, lint.out.find("\"signature\":")) << lint.out;
}

TEST_F(KrnhSigningCli, VerifyExitStatus) {
  const std::string dir = KRNH_SIGNED_DIR;
  EXPECT_EQ(0, Krnh("verify --pub " + Pub() + " " + dir + "/crlf.acf").status);
  EXPECT_EQ(0, Krnh("verify --pub " + Pub() + " - < " + dir + "/lf.acf").status);
  EXPECT_EQ(1, Krnh("verify --pub " + dir + "/test-b.pub " + dir + "/crlf.acf").status);
  // message.txt gives 1 as the file to check, but 2 further down as the key.
  EXPECT_EQ(1, Krnh("verify --pub " + Pub() + " " + dir + "/message.txt").status);
  EXPECT_EQ(2, Krnh("verify --pub " + Pub() + " " + In("missing.acf")).status);
  EXPECT_EQ(2, Krnh("verify --pub " + dir + "/message.txt " + dir + "/crlf.acf").status);
}

}  // namespace
