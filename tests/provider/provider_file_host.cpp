// A provider file is checked when the build is configured: what stops the build, what
// only warns. Each case is the sample provider's file with one change.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/command.h"

namespace fs = std::filesystem;

namespace {

using Checked = krnhtest::CommandResult;

// The provider file checked by cmake/ProviderFile.cmake, or by another script that
// includes it.
Checked CheckProviderFile(const fs::path& file,
                          const std::string& script = std::string(KRNH_SOURCE_DIR) + "/cmake/ProviderFile.cmake") {
  // CMake wants a -D definition before the -P script that uses it. The single quotes keep a path
  // with spaces as one argument for the shell.
  Checked r =
      krnhtest::RunCommand(std::string(KRNH_CMAKE) + " -DKRNH_PROVIDER_FILE='" + file.string() + "' -P " + script);
  // CMake wraps its messages: one space for every run of white space.
  std::string flat;
  // White space is added only after a character that is not a space, so leading white space
  // vanishes and a run at the end leaves one space. "\n  it holds\n  19\n" becomes "it holds 19 ",
  // and a phrase can be found wherever CMake broke the line.
  for (char c : r.out)
    if (!isspace((unsigned char)c) || (!flat.empty() && flat.back() != ' '))
      flat += isspace((unsigned char)c) ? ' ' : c;
  r.out = flat;
  return r;
}

// A file that cannot be opened gives an empty string and no error here.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A row that is accepted and has an empty text in says must also pass without a warning; an
// accepted row with a text is one that warns.
struct FileCase {
  const char* name;
  const char* change;  // CMake lines appended to the sample provider's file
  bool accepted;
  const char* says;  // in CMake's output ("" when nothing must be said)
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

// The plain TESTs further down use the same suite name with another base class. The prefix "Cases"
// given at the instantiation keeps the two suites apart.
class ProviderFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(ProviderFile, IsCheckedWhenTheBuildIsConfigured) {
  const FileCase& c = GetParam();
  // The process id and the case name keep tests that run at the same time from writing the same
  // file.
  fs::path file = fs::temp_directory_path() / ("krnh-provider-" + std::to_string(getpid()) + "-" + c.name + ".cmake");
  // The change comes last, so its set() or unset() overrides the sample's value. The stream is a
  // temporary that closes at the end of the statement, so the file is complete before CMake reads
  // it.
  std::ofstream(file) << Slurp(fs::path(KRNH_SOURCE_DIR) / "provider" / "kestrune.cmake") << "\n" << c.change << "\n";
  Checked r = CheckProviderFile(file);
  fs::remove(file);
  EXPECT_EQ(c.accepted, r.status == 0) << r.out;
  // An empty text is found at position 0, so this line passes for rows that expect no message; the
  // check below covers those.
  EXPECT_NE(std::string::npos, r.out.find(c.says)) << c.says << "\n" << r.out;
  if (c.accepted && !*c.says) {
    EXPECT_EQ(std::string::npos, r.out.find("Warning")) << r.out;
  }
}

// A string literal that joins with the text around it. The paths climb out of it with "..", as in
// the row that uses the test key of the signature tests.
#define KEYS KRNH_SOURCE_DIR "/tests/provider/keys"
// Holds 19 entries, so a row can add none, one or two to get 19, 20 or 21. The rows about a bad
// byte add exactly one, which makes the count right and leaves that byte as the only reason for
// refusal: 0x152 is 338, more than 255.
#define TABLE19 "0x4B,0x72,0x1D,0x6E,0x37,0x5A,0x0C,0x29,0x63,0x15,0x7E,0x44,0x2F,0x58,0x0B,0x71,0x3A,0x66,0x19"

// Quotes and backslashes pass through two readers. C++ turns \\\" into \", which CMake reads as
// one quote inside the value; four backslashes become two and then one. Positions in the table
// count from 0, so the zero in fourth place is reported as byte 3. Keys of 2048 and 4096 bits are
// accepted, those of 1024 and 4608 refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProviderFile,
    ::testing::Values(
        FileCase{"Unchanged", "", true, ""},
        FileCase{"TableOf19Bytes", "set(KRNH_SCRAMBLE_TABLE \"" TABLE19 "\")", false, "it holds 19"},
        FileCase{"TableOf21Bytes", "set(KRNH_SCRAMBLE_TABLE \"" TABLE19 ",0x52,0x01\")", false, "it holds 21"},
        FileCase{"TableByteNotANumber", "set(KRNH_SCRAMBLE_TABLE \"" TABLE19 ",x52\")", false, "not a number"},
        FileCase{"TableByteAboveAByte", "set(KRNH_SCRAMBLE_TABLE \"" TABLE19 ",0x152\")", false, "more than a byte"},
        FileCase{"TableInDecimal", "set(KRNH_SCRAMBLE_TABLE \"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,255\")",
                 true, ""},
        FileCase{"TableByteZeroWarns",
                 "set(KRNH_SCRAMBLE_TABLE \"0x4B,0x72,0x1D,0x00,0x37,0x5A,0x0C,0x29,0x63,0x15,0x7E,0x44,0x2F,0x58,"
                 "0x0B,0x71,0x3A,0x66,0x19,0x52\")",
                 true, "byte 3 is 0x00"},
        FileCase{"NoOriginsWarns", "set(KRNH_SIGNUP_ORIGINS \"\")", true, "from any origin"},
        FileCase{"OriginWithPath", "set(KRNH_SIGNUP_ORIGINS \"https://signup.kestrune.net/\")", false,
                 "is not scheme://host[:port]"},
        FileCase{"OriginOfAnotherScheme", "set(KRNH_SIGNUP_ORIGINS \"ftp://signup.kestrune.net\")", false,
                 "is not scheme://host[:port]"},
        FileCase{"OriginWithUserInfo", "set(KRNH_SIGNUP_ORIGINS \"https://u@signup.kestrune.net\")", false,
                 "is not scheme://host[:port]"},
        FileCase{"OriginWithPort", "set(KRNH_SIGNUP_ORIGINS \"https://signup.kestrune.net:8443\")", true, ""},
        FileCase{"PlainHttpOriginWarns",
                 "set(KRNH_SIGNUP_ORIGINS \"https://signup.kestrune.net;HTTP://signup.kestrune.net:8080\")", true,
                 "\"HTTP://signup.kestrune.net:8080\" is plain http: anyone on the network path can then configure "
                 "subscribers' machines"},
        FileCase{"ValueMissing", "unset(KRNH_DIALUP_ENTRY)", false, "does not set KRNH_DIALUP_ENTRY"},
        FileCase{"OriginsMissing", "unset(KRNH_SIGNUP_ORIGINS)", false, "does not set KRNH_SIGNUP_ORIGINS"},
        FileCase{"TextEmpty", "set(KRNH_MIME_TYPE \"\")", false, "KRNH_MIME_TYPE is empty"},
        FileCase{"QuoteInText", "set(KRNH_SENDER_ORGANIZATION \"Kes\\\"trune\")", false, "printable ASCII only"},
        FileCase{"BackslashInText", "set(KRNH_PROVIDER_POP3_HOST \"pop.kestrune.net\\\\x\")", false,
                 "printable ASCII only"},
        FileCase{"KeyEmpty", "set(KRNH_SIGNUP_PUBLIC_KEY \"\")", true, ""},
        FileCase{"KeyUnset", "unset(KRNH_SIGNUP_PUBLIC_KEY)", true, ""},
        FileCase{"Key2048", "set(KRNH_SIGNUP_PUBLIC_KEY \"" KEYS "/../../plugin/signed/test-a.pub\")", true, ""},
        FileCase{"Key4096", "set(KRNH_SIGNUP_PUBLIC_KEY \"" KEYS "/full-4096.pub\")", true, ""},
        FileCase{"KeyMissing", "set(KRNH_SIGNUP_PUBLIC_KEY \"" KEYS "/none.pub\")", false, "no key file"},
        FileCase{"KeyOf1024Bits", "set(KRNH_SIGNUP_PUBLIC_KEY \"" KEYS "/short-1024.pub\")", false,
                 "is a 1024-bit key"},
        FileCase{"KeyOf4608Bits", "set(KRNH_SIGNUP_PUBLIC_KEY \"" KEYS "/long-4608.pub\")", false, "is a 4608-bit key"},
        FileCase{"KeyNotRsa", "set(KRNH_SIGNUP_PUBLIC_KEY \"" KEYS "/ec-p256.pub\")", false,
                 "is not an RSA public key"},
        FileCase{"KeyNotPem", "set(KRNH_SIGNUP_PUBLIC_KEY \"" KEYS "/../CMakeLists.txt\")", false,
                 "is not an RSA public key"},
        FileCase{"NonAsciiInText", "set(KRNH_LEGAL_COPYRIGHT \"\xC2\xA9 Kestrune\")", false, "printable ASCII only"},
        FileCase{"ViewingSecurityLeftOut", "unset(KRNH_IE_VIEWING_SECURITY)", true, ""},
        FileCase{"ViewingSecurityEmpty", "set(KRNH_IE_VIEWING_SECURITY \"\")", false,
                 "KRNH_IE_VIEWING_SECURITY is empty"},
        FileCase{"ViewingSecurityWithQuote", "set(KRNH_IE_VIEWING_SECURITY \"Lo\\\"w\")", false,
                 "printable ASCII only"}),
    [](const ::testing::TestParamInfo<FileCase>& i) { return std::string(i.param.name); });

// The value a provider file gives, or leaves to its default, as the generated files get it.
TEST(ProviderFile, ViewingSecurityIsLowUnlessTheFileSaysOtherwise) {
  // Three ways to a value: the setting removed, set to something else, and the sample's file as it
  // stands.
  const struct {
    const char* change;
    const char* value;
  } cases[] = {
      {"unset(KRNH_IE_VIEWING_SECURITY)", "Low"}, {"set(KRNH_IE_VIEWING_SECURITY \"Medium\")", "Medium"}, {"", "Low"}};
  // Both scripts are named from this stem. Each round writes them afresh, since opening an
  // ofstream empties the file.
  const std::string stem = (fs::temp_directory_path() / ("krnh-provider-" + std::to_string(getpid()))).string();
  for (const auto& c : cases) {
    std::ofstream(stem + "-viewing.cmake") << Slurp(fs::path(KRNH_SOURCE_DIR) / "provider" / "kestrune.cmake") << "\n"
                                           << c.change << "\n";
    // This script sets KRNH_PROVIDER_FILE itself, so no -D is needed on the command line. The
    // ${...} is plain text to C++ and is filled in by CMake after the include.
    std::ofstream(stem + "-show.cmake") << "set(KRNH_PROVIDER_FILE \"" << stem << "-viewing.cmake\")\n"
                                        << "include(\"" KRNH_SOURCE_DIR "/cmake/ProviderFile.cmake\")\n"
                                        << "message(\"viewing=[${KRNH_IE_VIEWING_SECURITY}]\")\n";
    Checked r = krnhtest::RunCommand(std::string(KRNH_CMAKE) + " -P '" + stem + "-show.cmake'");
    EXPECT_EQ(0, r.status) << r.out;
    // The brackets mark both ends of the value, so a longer one that merely contains "Low" would
    // not match. The text has no white space, so the raw output can be searched.
    EXPECT_NE(std::string::npos, r.out.find(std::string("viewing=[") + c.value + "]")) << c.change << "\n" << r.out;
  }
  fs::remove(stem + "-viewing.cmake");
  fs::remove(stem + "-show.cmake");
}

// What krnh --version lists for the origins: each plain http one marked.
TEST(ProviderFile, TheListingMarksPlainHttpOrigins) {
  const std::string stem = (fs::temp_directory_path() / ("krnh-listing-" + std::to_string(getpid()))).string();
  // One plain http origin and one https origin in a CMake list, to show that the mark goes to the
  // first only.
  std::ofstream(stem + ".cmake") << Slurp(fs::path(KRNH_SOURCE_DIR) / "provider" / "kestrune.cmake")
                                 << "\nset(KRNH_SIGNUP_ORIGINS \"http://a.example;https://b.example\")\n";
  // Includes the checking script and then prints the listing it built. The provider file itself is
  // named on the command line by CheckProviderFile.
  std::ofstream(stem + "-print.cmake") << "include(" << KRNH_SOURCE_DIR << "/cmake/ProviderFile.cmake)\n"
                                       << "message(STATUS \"${KRNH_PROVIDER_LISTING}\")\n";
  Checked r = CheckProviderFile(stem + ".cmake", stem + "-print.cmake");
  fs::remove(stem + ".cmake");
  fs::remove(stem + "-print.cmake");
  // Stops here if CMake failed, since there would be no listing to search.
  ASSERT_EQ(0, r.status) << r.out;
  // The listing is C++ source text, a braced pair of name and value. The note follows the http
  // origin in parentheses, and a space parts the origins where the list had a semicolon.
  EXPECT_NE(std::string::npos,
            r.out.find("{\"KRNH_SIGNUP_ORIGINS\", \"http://a.example (plain http: anyone on the network path can "
                       "configure subscribers' machines) https://b.example\"}"))
      << r.out;
}

// Runs the files unchanged, so a new check that one of them fails, or only draws a warning from,
// shows up here.
TEST(ProviderFile, TheShippedFilesPassWithoutWarnings) {
  for (const char* file : {"provider/kestrune.cmake", "examples/quillfen.cmake"}) {
    Checked r = CheckProviderFile(fs::path(KRNH_SOURCE_DIR) / file);
    EXPECT_EQ(0, r.status) << file << "\n" << r.out;
    EXPECT_EQ(std::string::npos, r.out.find("Warning")) << file << "\n" << r.out;
  }
  // A path that does not exist must stop CMake with a message of its own rather than pass as a
  // file that sets nothing.
  Checked missing = CheckProviderFile("/nonexistent/provider.cmake");
  EXPECT_NE(0, missing.status);
  EXPECT_NE(std::string::npos, missing.out.find("no provider file")) << missing.out;
}

}  // namespace
