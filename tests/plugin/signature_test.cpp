// The signature check of a delivered file, on both targets: files OpenSSL signed with the
// published test key, as they are and tampered with, each accepted or refused as the
// format says; and the held file the run then reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

#include "config/bookmarks.h"
#include "config/parser.h"
#include "harness/machine.h"
#include "platform/files.h"
#include "plugin/signature.h"
#include "plugin/signed_file.h"
#include "tests/support/signed_fixtures.h"

namespace {

// A missing fixture is reported by name, but the test goes on with the empty string, because
// EXPECT does not stop it. The helpers below therefore have to cope with empty input.
std::string Fixture(const std::string& name) {
  std::string bytes = krnhtest::SignedFixture(name);
  EXPECT_FALSE(bytes.empty()) << name;
  return bytes;
}

// The file's last line, its line end included.
size_t LastLineAt(const std::string& f) {
  // A final newline is left out of the search, so rfind meets the newline that ends the line
  // before. For "ab\ncd\n" end is 5, the newline is found at 2 and the result is 3; "ab\ncd" gives
  // the same 3.
  size_t end = f.size() && f.back() == '\n' ? f.size() - 1 : f.size();
  size_t at = f.rfind('\n', end ? end - 1 : 0);
  // A file of one line, or an empty one, gives 0. The test against end is for a lone "\n", where
  // the search finds the very newline it was to leave out.
  return at == std::string::npos || at >= end ? 0 : at + 1;
}

// The cast to unsigned char is needed because toupper is undefined for negative values, which a
// plain char above 0x7F can have.
std::string Upper(std::string s) {
  for (char& c : s) c = (char)toupper((unsigned char)c);
  return s;
}

// Drops each CR, also one without an LF behind it. It serves both as a tampering step and to work
// out the text a run should read.
std::string CrLfToLf(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
  return s;
}

// Meant for input without CRs: a line end that is already CR LF would come out as CR CR LF.
std::string LfToCrLf(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// One row: the fixture, the change made to its bytes, the key to check with and the verdict
// expected. A lambda that edits in place takes its string by value, so it works on a copy of its
// own.
struct TamperCase {
  const char* name;
  const char* file;
  std::function<std::string(const std::string&)> change;
  // True checks with kTestKeyB in place of kTestKeyA.
  bool otherKey;
  SignatureVerdict want;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of TamperCase.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const TamperCase& c, std::ostream* os) { *os << c.name; }

std::string Same(const std::string& f) { return f; }

// "SIGNATURE=" is 10 characters, so the hex starts at LastLineAt(f) + 10. The rows that change the
// length of the hex use lf.acf, whose line ends in a single '\n': cutting 3 characters takes that
// newline and two digits, which leaves 510 of 512, and adding "00" makes 514.
const TamperCase kTamperCases[] = {
    {"CrLfAsSigned", "crlf.acf", Same, false, kSignatureGood},
    {"LfAsSigned", "lf.acf", Same, false, kSignatureGood},
    {"SignatureLineWithoutLineEnd", "no-line-end.acf", Same, false, kSignatureGood},
    {"CtrlZInsideTheSignedPart", "ctrl-z.acf", Same, false, kSignatureGood},
    {"OneByteChanged", "crlf.acf",
     [](std::string f) {
       // XOR with a value other than zero changes the byte whatever it held, so the case does not
       // depend on the fixture's text.
       f[8] ^= 0x20;
       return f;
     },
     false, kSignatureWrong},
    {"OneHexDigitChanged", "crlf.acf",
     [](std::string f) {
       // Offset 40 is the digit at index 30 of the hex, after the 10 characters of the key. It is
       // replaced by another valid digit, so the line keeps its form and the verdict must be
       // kSignatureWrong, not kSignatureBadHex.
       char& c = f[LastLineAt(f) + 40];
       c = c == '0' ? '1' : '0';
       return f;
     },
     false, kSignatureWrong},
    {"LineAppended", "crlf.acf", [](const std::string& f) { return f + "LOGIN=other\r\n"; }, false,
     kSignatureContentAfter},
    {"BlankLineAppended", "crlf.acf", [](const std::string& f) { return f + "\r\n"; }, false, kSignatureContentAfter},
    {"CtrlZAppended", "crlf.acf", [](const std::string& f) { return f + "\x1a"; }, false, kSignatureContentAfter},
    {"SignatureMovedToTheTop", "crlf.acf",
     [](const std::string& f) { return f.substr(LastLineAt(f)) + f.substr(0, LastLineAt(f)); }, false,
     kSignatureContentAfter},
    {"SignatureRepeated", "crlf.acf", [](const std::string& f) { return f + f.substr(LastLineAt(f)); }, false,
     kSignatureTwice},
    {"SignatureOfAnotherFile", "crlf.acf",
     [](const std::string& f) {
       std::string lf = Fixture("lf.acf");
       std::string line = lf.substr(LastLineAt(lf));
       // The borrowed line loses its LF and gets CR LF, to match the file it is put into. What is
       // left to refuse is a well-formed signature that belongs to other bytes.
       return f.substr(0, LastLineAt(f)) + line.substr(0, line.size() - 1) + "\r\n";
     },
     false, kSignatureWrong},
    {"OtherKey", "crlf.acf", Same, true, kSignatureWrong},
    {"UpperCaseHex", "crlf.acf",
     [](const std::string& f) {
       // Only what follows the 10 characters of the key goes through Upper; the CR LF at the end
       // is not affected by it.
       return f.substr(0, LastLineAt(f)) + "SIGNATURE=" + Upper(f.substr(LastLineAt(f) + 10));
     },
     false, kSignatureBadHex},
    {"HexOneByteShort", "lf.acf", [](const std::string& f) { return f.substr(0, f.size() - 3) + "\n"; }, false,
     kSignatureBadHex},
    {"HexOneByteLong", "lf.acf", [](const std::string& f) { return f.substr(0, f.size() - 1) + "00\n"; }, false,
     kSignatureBadHex},
    {"BlankAfterTheHex", "lf.acf", [](const std::string& f) { return f.substr(0, f.size() - 1) + " \n"; }, false,
     kSignatureBadHex},
    {"LoneCrAfterTheHex", "lf.acf", [](const std::string& f) { return f.substr(0, f.size() - 1) + "\r"; }, false,
     kSignatureBadHex},
    {"SignedWithCrLfDeliveredWithLf", "crlf.acf", CrLfToLf, false, kSignatureWrong},
    {"SignedWithLfDeliveredWithCrLf", "lf.acf", LfToCrLf, false, kSignatureWrong},
    // A Ctrl-Z added where a reader of text stops: in the signed part it changes the
    // signed bytes; directly before "SIGNATURE=" the line is no signature line.
    {"CtrlZAddedBeforeTheLastLineEnd", "lf.acf",
     [](const std::string& f) { return f.substr(0, LastLineAt(f) - 1) + "\x1a" + f.substr(LastLineAt(f) - 1); }, false,
     kSignatureWrong},
    {"CtrlZAddedOnALineOfItsOwn", "lf.acf",
     [](const std::string& f) { return f.substr(0, LastLineAt(f)) + "\x1a\n" + f.substr(LastLineAt(f)); }, false,
     kSignatureWrong},
    {"CtrlZAddedBeforeTheSignatureKey", "lf.acf",
     [](const std::string& f) { return f.substr(0, LastLineAt(f)) + "\x1a" + f.substr(LastLineAt(f)); }, false,
     kSignatureNone},
    {"NoSignatureLine", "crlf.acf", [](const std::string& f) { return f.substr(0, LastLineAt(f)); }, false,
     kSignatureNone},
    {"KeyInLowerCase", "crlf.acf",
     [](const std::string& f) { return f.substr(0, LastLineAt(f)) + "signature=" + f.substr(LastLineAt(f) + 10); },
     false, kSignatureNone},
    {"Empty", "crlf.acf", [](const std::string&) { return std::string(); }, false, kSignatureNone},
};

class SignatureTamperTest : public ::testing::TestWithParam<TamperCase> {};

// Works on bytes in memory alone. The change is applied to the fixture first, then the result is
// checked with the row's key.
TEST_P(SignatureTamperTest, CheckedAsTheFormatSays) {
  const TamperCase& c = GetParam();
  std::string bytes = c.change(Fixture(c.file));
  const BYTE* key = c.otherKey ? kTestKeyB : kTestKeyA;
  // The size has to come from the arrays themselves: sizeof key would give the size of a pointer.
  DWORD keySize = c.otherKey ? sizeof kTestKeyB : sizeof kTestKeyA;
  EXPECT_EQ(c.want, CheckSignature(key, keySize, bytes.data(), (DWORD)bytes.size()));
}

// The names become part of the test names, so each must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Files, SignatureTamperTest, ::testing::ValuesIn(kTamperCases),
                         [](const ::testing::TestParamInfo<TamperCase>& i) { return std::string(i.param.name); });

TEST(SignatureLine, SignedPartEndsWhereTheLineStarts) {
  std::string f = Fixture("crlf.acf");
  SignatureLine line;
  ASSERT_EQ(kSignatureGood, FindSignatureLine(f.data(), (DWORD)f.size(), &line));
  // The signed part runs up to the first character of the signature line, so the line end before
  // it is signed too.
  EXPECT_EQ(LastLineAt(f), line.signedLength);
  // 256 bytes of signature at two hex digits each.
  EXPECT_EQ(512u, line.hexLength);
  EXPECT_EQ(f.substr(LastLineAt(f) + 10, 512), std::string(line.hex, line.hexLength));
  // A null buffer of length 0 counts as a file without a signature line.
  EXPECT_EQ(kSignatureNone, FindSignatureLine(nullptr, 0, &line));
}

// GoogleTest builds a new fixture object for each test, so each gets a Machine of its own, set up
// before the body runs and gone after it.
class SignedFileTest : public ::testing::Test {
 protected:
  std::string Delivered() const { return std::string(krnhtest::Machine::Scratch()) + "\\signup.acf"; }
  krnhtest::Machine machine_;
};

std::string ReadRest(FILE* f) {
  std::string out;
  // An int, so that a byte 0xFF is not mistaken for EOF.
  int c;
  while ((c = getc(f)) != EOF) out += (char)c;
  return out;
}

// The run reads the file it checked, as text, and nobody changes it meanwhile.
TEST_F(SignedFileTest, AcceptedFileIsHeldAndReadAsText) {
  // Both rounds use the same path, so the second also depends on the first having closed and
  // removed its file.
  for (const char* name : {"crlf.acf", "ctrl-z.acf"}) {
    std::string bytes = Fixture(name);
    ASSERT_TRUE(krnhtest::Machine::WriteFile(Delivered(), bytes));
    FILE* stream = nullptr;
    ASSERT_EQ(kSignatureGood, OpenSignedFile(Delivered().c_str(), kTestKeyA, sizeof kTestKeyA, &stream)) << name;
    ASSERT_NE(nullptr, stream);
    // While the stream is open, writing, appending and removing must all fail. An opening with "w"
    // that succeeded would also empty the file.
    EXPECT_EQ(nullptr, OpenStream(Delivered().c_str(), "w")) << name;
    EXPECT_EQ(nullptr, OpenStream(Delivered().c_str(), "a")) << name;
    EXPECT_NE(0, RemoveFile(Delivered().c_str())) << name;
    FILE* reader = OpenStream(Delivered().c_str(), "r");
    EXPECT_NE(nullptr, reader) << "a reader is let in";
    // Closed before the removal at the end of the round, which an open reader could block.
    if (reader) fclose(reader);
    // Text as the runtime reads it: CR LF a newline, nothing after a Ctrl-Z.
    std::string text = CrLfToLf(bytes.substr(0, bytes.find('\x1a')));
    // When there is no Ctrl-Z, find gives npos and substr takes the whole file. The text must come
    // out from its first byte, so the stream has to be handed over at the start of the file.
    EXPECT_EQ(text, ReadRest(stream)) << name;
    fclose(stream);
    std::string after;
    EXPECT_TRUE(krnhtest::Machine::ReadFile(Delivered(), &after));
    EXPECT_EQ(bytes, after);
    EXPECT_EQ(0, RemoveFile(Delivered().c_str())) << "let go at the close";
  }
}

TEST_F(SignedFileTest, RefusedFileIsClosedAndLeftAsItWas) {
  std::string bytes = Fixture("crlf.acf") + "LOGIN=other\r\n";
  ASSERT_TRUE(krnhtest::Machine::WriteFile(Delivered(), bytes));
  // A pointer that is not null and is never used: only then does the check for null below prove
  // that a refusal writes to the output.
  FILE* stream = reinterpret_cast<FILE*>(1);
  EXPECT_EQ(kSignatureContentAfter, OpenSignedFile(Delivered().c_str(), kTestKeyA, sizeof kTestKeyA, &stream));
  EXPECT_EQ(nullptr, stream);
  std::string after;
  EXPECT_TRUE(krnhtest::Machine::ReadFile(Delivered(), &after));
  EXPECT_EQ(bytes, after);
  // Appending needs write access but leaves the content alone, so it succeeds only once the
  // refused file has been let go.
  FILE* writer = OpenStream(Delivered().c_str(), "a");
  EXPECT_NE(nullptr, writer) << "not held after a refusal";
  if (writer) fclose(writer);
}

// An absent file, an empty path and a null path all give the same verdict, and none yields a
// stream.
TEST_F(SignedFileTest, NoFileIsUnreadable) {
  FILE* stream = nullptr;
  EXPECT_EQ(kSignatureUnreadable, OpenSignedFile(Delivered().c_str(), kTestKeyA, sizeof kTestKeyA, &stream));
  EXPECT_EQ(kSignatureUnreadable, OpenSignedFile("", kTestKeyA, sizeof kTestKeyA, &stream));
  EXPECT_EQ(kSignatureUnreadable, OpenSignedFile(nullptr, kTestKeyA, sizeof kTestKeyA, &stream));
  EXPECT_EQ(nullptr, stream);
}

// What the run was handed: the login its reader took, and whether it read at all.
struct RunSeen {
  int runs = 0;
  std::string login;
} g_seen;

// Stands in for the run. Neither this function nor the test closes the stream or deletes the file,
// so the check that an applied file is gone depends on ReadAutoConfigFile.
void ReadingRun(const char* path, FILE* opened) {
  ++g_seen.runs;
  ConfigSettings settings;
  BookmarkState bookmarks;
  ReadAutoConfigFile(path, settings, bookmarks, opened);
  // Copied into a string, since settings ends with this function.
  g_seen.login = settings.loginName.c_str();
}

// The applied flag chooses which half of the test's checks is used; login matters only when it is
// true.
struct DeliveryCase {
  const char* name;
  const char* file;
  const char* appended;
  bool applied;
  const char* login;  // what the run read
};

void PrintTo(const DeliveryCase& c, std::ostream* os) { *os << c.name; }

// SignedFileTest is already a ::testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class SignedDeliveryTest : public SignedFileTest, public ::testing::WithParamInterface<DeliveryCase> {};

// Applied: the run reads the checked file and deletes it. Refused: the run never starts,
// the file stays as it came, and the box's text says why.
TEST_P(SignedDeliveryTest, AppliedOrLeftWithItsBoxText) {
  const DeliveryCase& c = GetParam();
  const std::string bytes = Fixture(c.file) + c.appended;
  ASSERT_TRUE(krnhtest::Machine::WriteFile(Delivered(), bytes));
  // g_seen is shared by all cases, so what an earlier one left must be cleared.
  g_seen = RunSeen();
  const char* refusal = nullptr;
  // The returned stream is the only go-ahead. On a refusal it is null, the run is skipped and
  // refusal holds the text to show.
  if (FILE* checked = OpenCheckedFile(Delivered().c_str(), kTestKeyA, sizeof kTestKeyA, &refusal))
    ReadingRun(Delivered().c_str(), checked);
  if (c.applied) {
    EXPECT_EQ(1, g_seen.runs);
    EXPECT_EQ(c.login, g_seen.login);
    EXPECT_FALSE(krnhtest::Machine::Exists(Delivered()));
  } else {
    EXPECT_EQ(0, g_seen.runs);
    std::string after;
    EXPECT_TRUE(krnhtest::Machine::ReadFile(Delivered(), &after));
    EXPECT_EQ(bytes, after);
    ASSERT_NE(nullptr, refusal);
    // Compares the characters; EXPECT_EQ would compare two addresses.
    EXPECT_STREQ(KRNH_UNSIGNED_FILE_MESSAGE, refusal);
  }
  EXPECT_TRUE(machine_.MessageBoxes().empty()) << "the plug-in layer shows the box, one at a time";
}

INSTANTIATE_TEST_SUITE_P(Files, SignedDeliveryTest,
                         ::testing::Values(DeliveryCase{"Signed", "crlf.acf", "", true, "jsmith"},
                                           DeliveryCase{"CtrlZSigned", "ctrl-z.acf", "", true, "before"},
                                           DeliveryCase{"LineAfter", "crlf.acf", "LOGIN=evil\r\n", false, ""},
                                           DeliveryCase{"Unsigned", "message.txt", "", false, ""}),
                         [](const ::testing::TestParamInfo<DeliveryCase>& i) { return std::string(i.param.name); });

}  // namespace
