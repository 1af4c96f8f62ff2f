// The krnh command line, run as a provider's engineer runs it (host build).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "config/provider_settings.h"
#include "plugin/origin.h"
#include "support/command.h"
#include "support/sample_machine.h"
#include "winsim/winsim.h"

namespace fs = std::filesystem;

namespace {

using Result = krnhtest::CommandResult;

Result Krnh(const std::string& args) { return krnhtest::RunCommand(std::string(KRNH_TOOL) + " " + args); }

std::string Examples() { return KRNH_EXAMPLES_DIR; }

// One shell word, whatever the text holds (a scrambled form may hold a quote).
std::string Word(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(KrnhCli, LintExitStatusTellsCleanWarningsUnreadable) {
  EXPECT_EQ(0, Krnh("lint " + Examples() + "/lint/clean.acf").status);
  Result warned = Krnh("lint " + Examples() + "/lint/key-case.acf");
  EXPECT_EQ(1, warned.status) << warned.out;
  Result missing = Krnh("lint " + Examples() + "/lint/none.acf");
  EXPECT_EQ(2, missing.status);
  EXPECT_NE(std::string::npos, missing.out.find("cannot read")) << missing.out;
}

TEST(KrnhCli, UnknownCommandsAndOptionsAreRefusedWithUsage) {
  struct {
    const char* args;
    const char* says;
  } cases[] = {{"frobnicate", "unknown command frobnicate"},
               {"lint --fast x.acf", "unknown option --fast"},
               {"preview --fast x.acf", "unknown option --fast"},
               {"preview", "usage: krnh preview"},
               {"", "usage: krnh <command>"},
               {"preview x.acf --save", "--save needs --machine"},
               {"preview x.acf --from", "--from needs a URL"},
               {"--version extra", "usage: krnh <command>"}};
  for (const auto& c : cases) {
    Result r = Krnh(c.args);
    EXPECT_EQ(2, r.status) << c.args;
    EXPECT_NE(std::string::npos, r.out.find(c.says)) << c.args << "\n" << r.out;
  }
  for (const char* help : {"--help", "lint --help", "preview --help", "scramble --help", "unscramble --help"}) {
    Result r = Krnh(help);
    EXPECT_EQ(0, r.status) << help;
    EXPECT_NE(std::string::npos, r.out.find("usage: krnh")) << help;
  }
}

TEST(KrnhCli, ScrambleThenUnscrambleGivesThePasswordBack) {
  for (const char* password : {"s3cret", "a", "Pass word_79", "it's"}) {
    Result s = Krnh("scramble " + Word(password));
    ASSERT_EQ(0, s.status) << s.out;
    std::string value = s.out.substr(0, s.out.find('\n'));
    ASSERT_EQ(strlen(password) + 1, value.size());
    Result u = Krnh("unscramble " + Word(value));
    ASSERT_EQ(0, u.status) << u.out;
    EXPECT_EQ(std::string(password) + "\n", u.out);
  }
  EXPECT_EQ(2, Krnh("unscramble ''").status);
  EXPECT_EQ(2, Krnh("unscramble ' x'").status);
}

TEST(KrnhCli, PreviewOfTheSampleShowsEveryChangeWithSecretsMasked) {
  Result r = Krnh("preview " + Examples() + "/signup.acf");
  ASSERT_EQ(0, r.status) << r.out;
  for (const char* text : {"Host INI file C:\\Kestrune\\hostcfg.ini", "REGISTERED = ", "ENCRYPT_REGPASSWORD = ********",
                           "Registry", "Start Page", "\"POP Password\" = REG_SZ ********", "InternetProfile",
                           "EnableAutodial", "Dial-up networking", "entry \"" ProviderDialUpEntry "\"",
                           "password ********", "Delivered file: deleted", "Browser window: closed (WM_CLOSE)"})
    EXPECT_NE(std::string::npos, r.out.find(text)) << text << "\n" << r.out;
  // The sample's password never shows in the clear.
  std::string signup = Slurp(Examples() + "/signup.acf");
  size_t at = signup.find("PASSWORD=");
  ASSERT_NE(std::string::npos, at);
  std::string password = signup.substr(at + 9, signup.find_first_of("\r\n", at) - at - 9);
  ASSERT_FALSE(password.empty());
  EXPECT_EQ(std::string::npos, r.out.find(password)) << r.out;
  // The user's file is only copied, never deleted.
  EXPECT_TRUE(fs::exists(Examples() + "/signup.acf"));
}

// The engineer sees what a subscriber would: the file refused, and nothing else.
TEST(KrnhCli, PreviewFromAnotherOriginShowsTheRefusal) {
  if (!kSignupOrigins[0]) GTEST_SKIP() << "this provider file lets files from any origin through";
  Result r = Krnh("preview " + Examples() + "/signup.acf");
  ASSERT_EQ(0, r.status) << r.out;
  EXPECT_EQ(0u, r.out.find("Sign-up file " + Examples() + "/signup.acf from " + kSignupOrigins[0] + "/")) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("Messages shown: none")) << r.out;

  for (const std::string& from : {std::string("http://evil.example/KRNH0001.acf"),
                                  std::string(kSignupOrigins[0]) + "@evil.example/KRNH0001.acf", std::string()}) {
    r = Krnh("preview " + Examples() + "/signup.acf --from " + Word(from));
    ASSERT_EQ(0, r.status) << r.out;
    for (const char* text : {"No file, INI key or registry value changed.", "no entry in the phone book",
                             "Messages shown: \"" KRNH_FOREIGN_FILE_MESSAGE "\"", "Delivered file: deleted",
                             "Browser window: left open"})
      EXPECT_NE(std::string::npos, r.out.find(text)) << from << ": " << text << "\n" << r.out;
  }
}

// Every value of the provider file, the table only as a fingerprint.
TEST(KrnhCli, VersionListsTheProviderValues) {
  Result r = Krnh("--version");
  ASSERT_EQ(0, r.status) << r.out;
  EXPECT_EQ(0u, r.out.find(std::string("krnh ") + KrnhVersion + "\n")) << r.out;
  for (const char* value : {ProviderMailDomain, ProviderPop3Host, ProviderDialUpEntry, ProviderHostSoftwareSection,
                            ProviderSenderOrganization, ProviderMimeType, ProviderFileExtension, ProviderFileOpenName,
                            ProviderFileDescription, ProviderProductName, ProviderCompanyName, ProviderLegalCopyright})
    EXPECT_NE(std::string::npos, r.out.find(value)) << value << "\n" << r.out;
  for (const char* const* o = kSignupOrigins; *o; ++o) EXPECT_NE(std::string::npos, r.out.find(*o)) << *o;
  EXPECT_NE(std::string::npos, r.out.find("KRNH_SCRAMBLE_TABLE          fingerprint ")) << r.out;
  std::string hex, literals;
  for (unsigned char b : kScrambleTable) {
    char buf[8];
    snprintf(buf, sizeof buf, "%02x", b);
    hex += buf;
    literals += std::string("0x") + buf + ", ";
  }
  EXPECT_EQ(std::string::npos, r.out.find(hex.substr(0, 8))) << r.out;
  EXPECT_EQ(std::string::npos, r.out.find(literals.substr(0, 12))) << r.out;
}

TEST(KrnhCli, PreviewRefusesMissingFilesAndBadMachines) {
  Result r = Krnh("preview /nonexistent/x.acf");
  EXPECT_EQ(2, r.status);
  EXPECT_NE(std::string::npos, r.out.find("no such file")) << r.out;
  fs::path empty = fs::temp_directory_path() / ("krnh-empty-" + std::to_string(getpid()));
  fs::create_directories(empty);
  r = Krnh("preview " + Examples() + "/signup.acf --machine " + empty.string());
  EXPECT_EQ(2, r.status);
  EXPECT_NE(std::string::npos, r.out.find("bad machine directory")) << r.out;
  std::ofstream(empty / "registry.reg") << "not a registry file\n";
  fs::create_directories(empty / "c");
  r = Krnh("preview " + Examples() + "/signup.acf --machine " + empty.string());
  EXPECT_EQ(2, r.status);
  EXPECT_NE(std::string::npos, r.out.find("REGEDIT4")) << r.out;
  fs::remove_all(empty);
}

TEST(KrnhCli, PreviewOnAKeptMachineSavesTheResultBack) {
  fs::path dir = fs::temp_directory_path() / ("krnh-kept-" + std::to_string(getpid()));
  fs::path root = fs::temp_directory_path() / ("krnh-kept-root-" + std::to_string(getpid()));
  fs::remove_all(dir);
  winsim::Reset(root.string());
  ASSERT_TRUE(krnh::PrepareSampleMachine());
  fs::create_directories(dir);
  ASSERT_TRUE(winsim::SaveRegistry((dir / "registry.reg").string()));
  fs::copy(root / "c", dir / "c", fs::copy_options::recursive);

  Result first = Krnh("preview " + Examples() + "/signup.acf --machine " + dir.string() + " --save");
  ASSERT_EQ(0, first.status) << first.out;
  EXPECT_NE(std::string::npos, first.out.find("Machine saved to")) << first.out;
  EXPECT_NE(std::string::npos, Slurp(dir / "registry.reg").find(ProviderDialUpEntry));
  std::string ini = Slurp(dir / "c" / "Kestrune" / "hostcfg.ini");
  EXPECT_NE(std::string::npos, ini.find("REGUSERID=")) << ini;
  EXPECT_NE(std::string::npos, ini.find("[Host]")) << ini;  // other sections kept

  // The second run starts from what the first saved: its bookmarks are found again.
  Result second = Krnh("preview " + Examples() + "/signup.acf --machine " + dir.string());
  ASSERT_EQ(0, second.status) << second.out;
  EXPECT_EQ(std::string::npos, second.out.find("lines appended")) << second.out;
  fs::remove_all(dir);
  fs::remove_all(root);
}

}  // namespace
