// The one registry writer: its hive table, its type table, existing keys only.
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>

#include "registry/registry.h"
#include "tests/support/registry_checks.h"

namespace {

using namespace settingstest;

// The base of most tests here: the key kKey exists under HKEY_CURRENT_USER before the body runs,
// as the writer fills existing keys only. Without it a correct writer would store nothing and the
// tests that read back would fail.
class RegistryWriter : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a key
  // that could not be made.
  void SetUp() override { ASSERT_TRUE(Machine::CreateKey(HKEY_CURRENT_USER, kKey)); }
  Machine machine_;
};

// ---- REG_SZ: the text and its NUL ----------------------------------------------------

struct StringCase {
  // Also the suffix of the test's name, so it must be unique in its suite and hold only letters,
  // digits and underscores.
  const char* label;
  std::string data;
};
// GoogleTest finds this by the argument's type and prints the label in a failure message, rather
// than the raw bytes of the struct.
void PrintTo(const StringCase& c, std::ostream* os) { *os << c.label; }

// RegistryWriter already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class WriterStrings : public RegistryWriter, public ::testing::WithParamInterface<StringCase> {};

TEST_P(WriterStrings, WritesTheTextAndItsNul) {
  const std::string& data = GetParam().data;
  SetRegistryValue("HKEY_CURRENT_USER", kKey, "REG_SZ", "Value", data.c_str());
  EXPECT_TRUE(HasString(HKEY_CURRENT_USER, kKey, "Value", data));
  EXPECT_TRUE(NoKeyLeftOpen());
}

// The empty text must still leave a value, blanks at both ends must survive, and 4000 characters
// would show up a smaller fixed buffer on the way.
INSTANTIATE_TEST_SUITE_P(Data, WriterStrings,
                         ::testing::Values(StringCase{"Empty", ""}, StringCase{"Word", "Low"},
                                           StringCase{"Spaces", " Kestrune Network "}, StringCase{"Digits", "1"},
                                           StringCase{"Backslashes", "C:\\WINDOWS\\url.dll"},
                                           StringCase{"Long", std::string(4000, 'x')}),
                         [](const ::testing::TestParamInfo<StringCase>& info) { return info.param.label; });

// The registry knows a key's default value by the empty name, so an empty name is a valid target
// and not a missing argument.
TEST_F(RegistryWriter, EmptyValueNameIsTheKeysDefaultValue) {
  SetRegistryValue("HKEY_CURRENT_USER", kKey, "REG_SZ", "", "default");
  EXPECT_TRUE(HasString(HKEY_CURRENT_USER, kKey, "", "default"));
  EXPECT_TRUE(NoKeyLeftOpen());
}

// ---- REG_BINARY: atol's number as four little-endian bytes ---------------------------

struct NumberCase {
  const char* label;
  const char* data;
  // The expected 32 bits, with a negative number in two's complement: "-1" is 0xFFFFFFFF and "-7"
  // is 0xFFFFFFF9.
  uint32_t stored;
};
void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.label; }

class WriterNumbers : public RegistryWriter, public ::testing::WithParamInterface<NumberCase> {};

// The type is compared along with the bytes. For "\t\n 258" the number is 0x102, so the stored
// bytes are 02 01 00 00.
TEST_P(WriterNumbers, StoresFourLittleEndianBytes) {
  SetRegistryValue("HKEY_CURRENT_USER", kKey, "REG_BINARY", "Number", GetParam().data);
  EXPECT_TRUE(HasValue(HKEY_CURRENT_USER, kKey, "Number", REG_BINARY, Le32(GetParam().stored)));
  EXPECT_TRUE(NoKeyLeftOpen());
}

// Reading skips white space, takes at most one sign and stops at the first character that is no
// digit: "0x10" stops at the x and gives 0, "+-1" has no digit after its sign. In the last case
// the literal is split because "\xA05" would be read as one longer hex escape.
INSTANTIATE_TEST_SUITE_P(
    Data, WriterNumbers,
    ::testing::Values(
        NumberCase{"One", "1", 1}, NumberCase{"Zero", "0", 0}, NumberCase{"Empty", "", 0},
        NumberCase{"LeadingLetter", "a12", 0}, NumberCase{"MinusOne", "-1", 0xFFFFFFFFu},
        NumberCase{"BlankDigitsLetters", " 12abc", 12}, NumberCase{"PlusSign", "+7", 7},
        NumberCase{"TabsAndNewline", "\t\n 258", 0x102}, NumberCase{"StopsAtBlank", "12 34", 12},
        NumberCase{"NoHex", "0x10", 0}, NumberCase{"LoneSign", "-", 0},
        NumberCase{"Largest", "2147483647", 0x7FFFFFFFu}, NumberCase{"Smallest", "-2147483648", 0x80000000u},
        // Beyond 32 bits the number is held at the end of the range, on every
        // target, instead of wrapping round to another value.
        NumberCase{"TooLarge", "4294967297", 0x7FFFFFFFu}, NumberCase{"TooSmall", "-99999999999", 0x80000000u},
        NumberCase{"JustTooLarge", "2147483648", 0x7FFFFFFFu}, NumberCase{"JustTooSmall", "-2147483649", 0x80000000u},
        NumberCase{"PastSixtyFourBits", "99999999999999999999999", 0x7FFFFFFFu},
        NumberCase{"NegativePastSixtyFourBits", "-99999999999999999999999", 0x80000000u},
        NumberCase{"ManyLeadingZeros", "0000000000000000000000000042", 42},
        NumberCase{"OtherWhiteSpace", "\v\f\r-7", 0xFFFFFFF9u}, NumberCase{"MinusZero", "-0", 0},
        NumberCase{"TwoSigns", "+-1", 0}, NumberCase{"BlankAfterSign", "- 1", 0},
        NumberCase{"NoBreakSpaceIsNoWhiteSpace",
                   "\xA0"
                   "5",
                   0}),
    [](const ::testing::TestParamInfo<NumberCase>& info) { return info.param.label; });

// The reader itself against the C library's strtoll held to the same limits, on many
// generated texts: white space of every kind, signs, digits past 64 bits, letters and
// bytes above 127. On Windows that strtoll is the one the module used before.
TEST(NumberReader, ReadsAsStrtollHeldTo32Bits) {
  const char pieces[] = "0123456789 \t\n\v\f\r+-ax.\x01\x85\xA0\xFF";
  // A fixed seed gives the same texts on each run, so a mismatch can be repeated.
  uint32_t seed = 12345;
  // A linear congruential generator. Its low bits repeat after short periods, so the result is
  // taken from the upper 16; range must not be 0, and the result lies in 0 to range - 1.
  auto next = [&seed](uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % range;
  };
  int mismatches = 0;
  auto check = [&mismatches](const std::string& text) {
    // Past 64 bits strtoll itself stops at the end of its range, so the clamp on the next line
    // still gives the right 32-bit limit: 9223372036854775808 becomes 9223372036854775807 and then
    // 2147483647.
    long long wide = strtoll(text.c_str(), nullptr, 10);
    int32_t want = wide > INT32_MAX ? INT32_MAX : wide < INT32_MIN ? INT32_MIN : (int32_t)wide;
    int32_t got = NumberFromText(text.c_str());
    // Each mismatch is counted but only the first five are printed, so a broken reader does not
    // flood the log.
    if (got != want && ++mismatches <= 5) ADD_FAILURE() << "\"" << text << "\": " << got << ", strtoll " << want;
  };
  // Both sides of the limits of 32 and 64 bits, signed and unsigned, and of the point
  // where the reader stops counting.
  const char* edges[] = {"214748364",
                         "214748365",
                         "2147483639",
                         "2147483646",
                         "2147483647",
                         "2147483648",
                         "2147483649",
                         "2147483650",
                         "4294967295",
                         "4294967296",
                         "4294967297",
                         "9223372036854775806",
                         "9223372036854775807",
                         "9223372036854775808",
                         "9223372036854775809",
                         "18446744073709551615",
                         "18446744073709551616",
                         "18446744073709551617"};
  // 18 edges with 6 prefixes make 108 texts. The zeros lengthen a text without changing its value,
  // which catches a reader that counts digits instead of watching the value.
  for (const char* edge : edges)
    for (const char* prefix : {"", "-", "+", "00", "-00", " \t-"}) check(std::string(prefix) + edge);
  for (int n = 0; n < 200000; ++n) {
    std::string text;
    // Mostly shaped like a number (white space, a sign, digits, a tail), sometimes anything.
    if (next(4) != 0) {
      // No more than two white-space characters, drawn from the six that strtoll skips.
      for (uint32_t i = next(3); i > 0; --i) text += " \t\n\v\f\r"[next(6)];
      if (next(2)) text += next(2) ? '-' : '+';
      // One text in four gets no digits, the others up to 25, well past the 19 or 20 that 64 bits
      // can hold. A third of the digits are only 0 or 1, which makes leading zeros common.
      for (uint32_t i = next(4) == 0 ? 0 : next(26); i > 0; --i) text += (char)('0' + next(next(3) ? 10 : 2));
    }
    // Up to three characters of tail, which are the whole text when the number part was left out.
    // The - 1 keeps the array's closing NUL from being drawn, as it would end the text early.
    for (uint32_t i = next(4); i > 0; --i) text += pieces[next(sizeof pieces - 1)];
    check(text);
  }
  EXPECT_EQ(0, mismatches);
}

// Goes both ways between the types: the new write must replace type, size and data, not just put
// new bytes under the old type.
TEST_F(RegistryWriter, BinaryReplacesAStringOfTheSameName) {
  ASSERT_TRUE(Machine::SetString(HKEY_CURRENT_USER, kKey, "Flag", "yes"));
  SetRegistryValue("HKEY_CURRENT_USER", kKey, "REG_BINARY", "Flag", "1");
  EXPECT_TRUE(HasValue(HKEY_CURRENT_USER, kKey, "Flag", REG_BINARY, Le32(1)));
  SetRegistryValue("HKEY_CURRENT_USER", kKey, "REG_SZ", "Flag", "no");
  EXPECT_TRUE(HasString(HKEY_CURRENT_USER, kKey, "Flag", "no"));
  EXPECT_TRUE(NoKeyLeftOpen());
}

// ---- Names outside the tables write nothing ---------------------------------------

class WriterTypeNames : public RegistryWriter, public ::testing::WithParamInterface<const char*> {};

// One value exists and one does not, so both overwriting and creating would be noticed. The data
// "1" is valid for either known type, which leaves the type name as the only reason to refuse.
TEST_P(WriterTypeNames, WriteNothingAndCloseTheKey) {
  ASSERT_TRUE(Machine::SetString(HKEY_CURRENT_USER, kKey, "Kept", "before"));
  SetRegistryValue("HKEY_CURRENT_USER", kKey, GetParam(), "Kept", "1");
  SetRegistryValue("HKEY_CURRENT_USER", kKey, GetParam(), "New", "1");
  EXPECT_TRUE(HasString(HKEY_CURRENT_USER, kKey, "Kept", "before"));
  EXPECT_TRUE(HasNoValue(HKEY_CURRENT_USER, kKey, "New"));
  EXPECT_TRUE(NoKeyLeftOpen());
}

// The match is exact: other case, a blank or a newline at either end, and real registry types
// outside the table are all refused.
INSTANTIATE_TEST_SUITE_P(Names, WriterTypeNames,
                         ::testing::Values("REG_DWORD", "reg_sz", "Reg_Sz", "reg_binary", "REG_SZ ", " REG_SZ",
                                           "REG_EXPAND_SZ", "REG_MULTI_SZ", "REG_BINARY\n", ""));

class WriterHiveNames : public RegistryWriter, public ::testing::WithParamInterface<const char*> {};

// The checks look below HKEY_CURRENT_USER because most of these names are near misses of it, and a
// loose comparison would write there.
TEST_P(WriterHiveNames, WriteNothing) {
  SetRegistryValue(GetParam(), kKey, "REG_SZ", "Value", "written");
  SetRegistryValue(GetParam(), kKey, "REG_BINARY", "Number", "1");
  EXPECT_TRUE(HasNoValue(HKEY_CURRENT_USER, kKey, "Value"));
  EXPECT_TRUE(HasNoValue(HKEY_CURRENT_USER, kKey, "Number"));
  EXPECT_TRUE(NoKeyLeftOpen());
}

// "HKEY_CURRENT" is the start of two real hive names, so a comparison by prefix would let it
// through.
INSTANTIATE_TEST_SUITE_P(Names, WriterHiveNames,
                         ::testing::Values("hkey_current_user", "Hkey_Current_User", "HKEY_CURRENT_USEr", "HKCU",
                                           "HKEY_CURRENT_USER ", " HKEY_CURRENT_USER", "HKEY_CURRENT_USER\\",
                                           "HKEY_CURRENT", ""));

// Tries a missing key and one below it, since creating the deeper path would also create its
// parent.
TEST_F(RegistryWriter, MissingKeyGetsNothingAndIsNotCreated) {
  const char* types[] = {"REG_SZ", "REG_BINARY"};
  for (const char* type : types) {
    SetRegistryValue("HKEY_CURRENT_USER", "Software\\KrnhTest\\Missing\\Deeper", type, "Value", "1");
    SetRegistryValue("HKEY_CURRENT_USER", "Software\\KrnhTest\\Missing", type, "Value", "1");
  }
  EXPECT_FALSE(Machine::KeyExists(HKEY_CURRENT_USER, "Software\\KrnhTest\\Missing"));
  EXPECT_FALSE(Machine::KeyExists(HKEY_CURRENT_USER, "Software\\KrnhTest\\Missing\\Deeper"));
  // The full list of subkeys also shows a stray key made under some other name.
  EXPECT_EQ(SubKeys(HKEY_CURRENT_USER, "Software\\KrnhTest"), std::vector<std::string>{"Writer"});
  EXPECT_TRUE(NoKeyLeftOpen());
}

// Each call has one null among otherwise good arguments, so each argument is tested by itself.
TEST_F(RegistryWriter, NullTextsWriteNothing) {
  SetRegistryValue(nullptr, kKey, "REG_SZ", "Value", "x");
  SetRegistryValue("HKEY_CURRENT_USER", nullptr, "REG_SZ", "Value", "x");
  SetRegistryValue("HKEY_CURRENT_USER", kKey, nullptr, "Value", "x");
  SetRegistryValue("HKEY_CURRENT_USER", kKey, "REG_SZ", nullptr, "x");
  SetRegistryValue("HKEY_CURRENT_USER", kKey, "REG_SZ", "Value", nullptr);
  EXPECT_TRUE(HasNoValue(HKEY_CURRENT_USER, kKey, "Value"));
  // Windows takes a null value name for the default value, so a null passed on to it would turn up
  // here.
  EXPECT_TRUE(HasNoValue(HKEY_CURRENT_USER, kKey, ""));
  EXPECT_TRUE(NoKeyLeftOpen());
}

// ---- Each of the six hive names finds its own hive --------------------------------

struct HiveCase {
  const char* name;
  // The checks use this handle directly and so do not depend on the writer's own table of names.
  HKEY root;
  const char* path;  // a scratch key of this test below that hive
  const char* top;   // the part of it to remove afterwards
};
void PrintTo(const HiveCase& c, std::ostream* os) { *os << c.name; }

// Cleans up before the test as well, in case an earlier run was cut short; TearDown runs even
// after a failed ASSERT in the body.
class WriterHives : public ::testing::TestWithParam<HiveCase> {
 protected:
  void SetUp() override { Machine::DeleteTree(GetParam().root, GetParam().top); }
  void TearDown() override { Machine::DeleteTree(GetParam().root, GetParam().top); }
  Machine machine_;
};

// The hive's own name is the text written, so a value that came from another hive's case would not
// match. "-2" is stored as 0xFFFFFFFE.
TEST_P(WriterHives, WritesBelowItsOwnHive) {
  const HiveCase& c = GetParam();
  ASSERT_TRUE(Machine::CreateKey(c.root, c.path)) << c.name;
  SetRegistryValue(c.name, c.path, "REG_SZ", "Text", c.name);
  SetRegistryValue(c.name, c.path, "REG_BINARY", "Number", "-2");
  EXPECT_TRUE(HasString(c.root, c.path, "Text", c.name));
  EXPECT_TRUE(HasValue(c.root, c.path, "Number", REG_BINARY, Le32(0xFFFFFFFEu)));
  EXPECT_TRUE(NoKeyLeftOpen());
}

// The test name drops the five characters "HKEY_", so "HKEY_USERS" becomes "USERS".
INSTANTIATE_TEST_SUITE_P(
    Table, WriterHives,
    ::testing::Values(
        HiveCase{"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT, "KrnhTest\\Writer", "KrnhTest"},
        HiveCase{"HKEY_CURRENT_USER", HKEY_CURRENT_USER, "Software\\KrnhTest\\Writer", "Software\\KrnhTest"},
        HiveCase{"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE, "Software\\KrnhTest\\Writer", "Software\\KrnhTest"},
        HiveCase{"HKEY_USERS", HKEY_USERS, ".Default\\Software\\KrnhTest\\Writer", ".Default\\Software\\KrnhTest"},
        HiveCase{"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG, "Software\\KrnhTest\\Writer", "Software\\KrnhTest"},
        HiveCase{"HKEY_DYN_DATA", HKEY_DYN_DATA, "KrnhTest\\Writer", "KrnhTest"}),
    [](const ::testing::TestParamInfo<HiveCase>& info) { return std::string(info.param.name).substr(5); });

// The same path below two hives: each name reaches its own.
TEST_F(RegistryWriter, HiveNamesDoNotMixUp) {
  // SetUp made the key in the user's hive only. Both values are read after both writes, so a
  // second write landing on the first would show.
  ASSERT_TRUE(Machine::CreateKey(HKEY_LOCAL_MACHINE, kKey));
  SetRegistryValue("HKEY_LOCAL_MACHINE", kKey, "REG_SZ", "Which", "machine");
  SetRegistryValue("HKEY_CURRENT_USER", kKey, "REG_SZ", "Which", "user");
  EXPECT_TRUE(HasString(HKEY_LOCAL_MACHINE, kKey, "Which", "machine"));
  EXPECT_TRUE(HasString(HKEY_CURRENT_USER, kKey, "Which", "user"));
  EXPECT_TRUE(NoKeyLeftOpen());
}

}  // namespace
