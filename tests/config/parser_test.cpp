// Reading the delivered auto-configuration file.
#include <cstring>
#include <string>
#include <vector>

#include "config/bookmarks.h"
#include "config/config_keys.h"
#include "config/parser.h"
#include "platform/files.h"
#include "tests/config/config_machine.h"

using configtest::BookmarkFile;
using configtest::Bytes;
using configtest::CountOf;
using configtest::DeliveredFile;
using configtest::ReadAll;
using krnhtest::Machine;

namespace {

// Writes bytes as the delivered file, reads them through the parser and checks what is left
// behind. Most settings tests go through ReadFields, which reads into a fresh ConfigSettings,
// copies it into plain strings with Of and leaves the comparison to ExpectSame. Bookmark tests
// look instead at the bookmark file on the test machine, because those lines take effect during
// the read. The bookmark state has to be loaded before the read; finishing it afterwards can add
// folder ends, so tests that count ends leave that step out.
struct Fields {
  std::string mode, login, password, primary, secondary, home, domain, smtp, pop3, nntp, next;
  bool pop3Given = false;
};

// Copies each text through c_str(), so a copy ends at the first NUL. anyLineApplied is not carried
// over; AppliedLineTest checks it on the settings directly.
Fields Of(const ConfigSettings& s) {
  Fields f;
  f.mode = s.configMode.c_str();
  f.login = s.loginName.c_str();
  f.password = s.password.c_str();
  f.primary = s.primaryDns.c_str();
  f.secondary = s.secondaryDns.c_str();
  f.home = s.homePage.c_str();
  f.domain = s.mailDomain.c_str();
  f.smtp = s.smtpServer.c_str();
  f.pop3 = s.pop3Server.c_str();
  f.nntp = s.nntpServer.c_str();
  f.next = s.nextUrl.c_str();
  f.pop3Given = s.pop3Given;
  return f;
}

// Uses EXPECT rather than ASSERT, so one run reports each field that differs. A field added to
// Fields must be added here and in Of as well, or it goes unchecked.
void ExpectSame(const Fields& want, const Fields& got) {
  EXPECT_EQ(want.mode, got.mode);
  EXPECT_EQ(want.login, got.login);
  EXPECT_EQ(want.password, got.password);
  EXPECT_EQ(want.primary, got.primary);
  EXPECT_EQ(want.secondary, got.secondary);
  EXPECT_EQ(want.home, got.home);
  EXPECT_EQ(want.domain, got.domain);
  EXPECT_EQ(want.smtp, got.smtp);
  EXPECT_EQ(want.pop3, got.pop3);
  EXPECT_EQ(want.nntp, got.nntp);
  EXPECT_EQ(want.next, got.next);
  EXPECT_EQ(want.pop3Given, got.pop3Given);
}

// gtest builds a new fixture for each test, and machine_ is constructed before SetUp runs, so the
// browsers are installed on a machine that already exists.
class ParserTest : public ::testing::Test {
 protected:
  void SetUp() override { configtest::InstallBrowsers(); }

  // Delivers bytes as the file, loads the bookmark state and reads the file.
  bool Read(const std::string& bytes, ConfigSettings& settings) {
    // ASSERT_TRUE cannot be used here: it returns without a value, and this method returns bool.
    EXPECT_TRUE(Machine::WriteFile(DeliveredFile(), bytes));
    BookmarkState bookmarks;
    LoadExistingBookmarks(bookmarks);
    bool opened = ReadAutoConfigFile(DeliveredFile().c_str(), settings, bookmarks);
    // Runs whether or not the file opened, and after the read, since it closes folders the file
    // left open.
    FinishBookmarks(bookmarks);
    return opened;
  }

  // Starts from new settings on every call, so a test that reads several files in a loop sees
  // nothing left from the one before.
  Fields ReadFields(const std::string& bytes) {
    ConfigSettings settings;
    EXPECT_TRUE(Read(bytes, settings));
    return Of(settings);
  }

  Machine machine_;
};

// Every line, the last included, ends in a newline; without it the NextURL line would be ignored
// as unfinished.
const char kFullFile[] =
    "MODE=Configuration\n"
    "LOGIN=jsmith\n"
    "PASSWORD=s3cr3t!\n"
    "PRIMARY=10.0.0.1\n"
    "SECONDARY=10.0.0.2\n"
    "HOME=http://www.kestrune.net/welcome\n"
    "DOMAIN=kestrune.net\n"
    "SMTP=smtp.kestrune.net\n"
    "POP3=pop.kestrune.net\n"
    "NNTP=news.kestrune.net\n"
    "NextURL=http://signup.kestrune.net/done\n";

// Written out by hand rather than derived from kFullFile, so a parser mistake cannot slip into the
// expected values too.
Fields FullFileFields() {
  Fields f;
  f.mode = "Configuration";
  f.login = "jsmith";
  f.password = "s3cr3t!";
  f.primary = "10.0.0.1";
  f.secondary = "10.0.0.2";
  f.home = "http://www.kestrune.net/welcome";
  f.domain = "kestrune.net";
  f.smtp = "smtp.kestrune.net";
  f.pop3 = "pop.kestrune.net";
  f.nntp = "news.kestrune.net";
  f.next = "http://signup.kestrune.net/done";
  f.pop3Given = true;
  return f;
}

// Puts a carriage return before each newline: "A\nB\n" becomes "A\r\nB\r\n". Input must have bare
// newlines, since one already preceded by a carriage return would get a second.
std::string WithCrLf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

TEST_F(ParserTest, EveryKeyFillsItsField) { ExpectSame(FullFileFields(), ReadFields(kFullFile)); }

// The carriage return of a line end must not stay in a value, unlike a lone one inside a line,
// which LoneCarriageReturnStaysInValue expects to be kept.
TEST_F(ParserTest, CrLfLineEndsGiveTheSameFieldsAsLf) { ExpectSame(FullFileFields(), ReadFields(WithCrLf(kFullFile))); }

// One file, and the fields it leaves; every field not named stays empty.
struct LineCase {
  // Becomes the last part of the test's name, so gtest needs it to be unique in its table and made
  // of letters, digits or underscores.
  const char* name;
  std::string bytes;
  Fields want;
};

// Builds the expected fields from pairs of member pointer and value; the rest stay empty.
// pop3Given defaults to false, so the row for "SMTP=sPOP3=p" also checks that the POP3= inside the
// value was not taken as a key.
Fields F(std::initializer_list<std::pair<std::string Fields::*, std::string>> set, bool pop3Given = false) {
  Fields f;
  for (const auto& p : set) f.*(p.first) = p.second;
  f.pop3Given = pop3Given;
  return f;
}

class KeyOrderTest : public ParserTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(KeyOrderTest, FieldsAfterRead) { ExpectSame(GetParam().want, ReadFields(GetParam().bytes)); }

// A key counts wherever it stands in a line, and when a line holds several, a fixed order of keys
// decides, not their position. In "PASSWORD=abcMODE=Cancel" MODE= is found at offset 12, so the
// mode becomes "Cancel" and the password stays empty. A later line for a field replaces the
// earlier value, even with an empty one. Rows with a NUL go through Bytes, because a plain string
// literal would be cut there when turned into a std::string.
const LineCase kLineCases[] = {
    {"PasswordHoldingModeIsAModeLine", "PASSWORD=abcMODE=Cancel\n", F({{&Fields::mode, "Cancel"}})},
    {"HomeUrlHoldingNameIsANameLine", "HOME=http://x.net/?NAME=bob\n", F({{&Fields::login, "bob"}})},
    {"UserNameIsANameLine", "USERNAME=alice\n", F({{&Fields::login, "alice"}})},
    {"NameFoundBeforeLoginWhereverItStands", "LOGIN=zzNAME=yy\n", F({{&Fields::login, "yy"}})},
    {"SmtpBeforePop3", "SMTP=sPOP3=p\n", F({{&Fields::smtp, "sPOP3=p"}})},
    {"LowerCaseKeyIsNoKey", "mode=Cancel\nhome=http://x\n", F({})},
    {"TextBeforeKeyIgnored", "   HOME=http://h\n", F({{&Fields::home, "http://h"}})},
    {"ValueKeptExactly", "HOME= http://h \n", F({{&Fields::home, " http://h "}})},
    {"QuotesKept", "PASSWORD=\"p w\"\n", F({{&Fields::password, "\"p w\""}})},
    {"LaterLoginWins", "NAME=first\nLOGIN=second\n", F({{&Fields::login, "second"}})},
    {"LaterNameWins", "LOGIN=first\nNAME=second\n", F({{&Fields::login, "second"}})},
    {"LastLineOfKeyWins", "MODE=Cancel\nMODE=Add User\n", F({{&Fields::mode, "Add User"}})},
    {"EmptyPop3StillGiven", "POP3=\n", F({}, true)},
    {"EmptyValue", "MODE=Cancel\nMODE=\n", F({})},
    {"UnterminatedLastLineIgnored", "MODE=Add User\nMODE=Cancel", F({{&Fields::mode, "Add User"}})},
    {"UnterminatedOnlyLineIgnored", "MODE=Cancel", F({})},
    {"NoKeyAtAll", "hello\n\n\nworld\n", F({})},
    {"EmptyFile", "", F({})},
    {"LoneCarriageReturnStaysInValue", "MODE=A\rB\n", F({{&Fields::mode, "A\rB"}})},
    // A NUL ends the line's text before its newline: the line is not applied at all.
    {"NulInsideTheValue", Bytes("MODE=Can\0cel\nNNTP=n\n"), F({{&Fields::nntp, "n"}})},
    {"NulAfterAWholeValue", Bytes("MODE=Cancel\0junk\n"), F({})},
    {"NulLineKeepsTheEarlierValue", Bytes("LOGIN=kept\nLOGIN=jd\0oe\n"), F({{&Fields::login, "kept"}})},
    {"NulRightBeforeTheNewline", Bytes("HOME=http://h\0\nNNTP=n\n"), F({{&Fields::nntp, "n"}})},
};

INSTANTIATE_TEST_SUITE_P(Lines, KeyOrderTest, ::testing::ValuesIn(kLineCases),
                         [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// Whether any line was taken for a key: the run does nothing more for a file without one.
struct AppliedCase {
  const char* name;
  std::string bytes;
  bool applied;
};

class AppliedLineTest : public ParserTest, public ::testing::WithParamInterface<AppliedCase> {};

// A file without a single key still counts as opened and is still deleted; anyLineApplied alone
// tells the two kinds of file apart.
TEST_P(AppliedLineTest, AnyLineTakenForAKey) {
  ConfigSettings settings;
  ASSERT_TRUE(Read(GetParam().bytes, settings));
  EXPECT_EQ(GetParam().applied, settings.anyLineApplied);
  EXPECT_FALSE(Machine::Exists(DeliveredFile())) << "read and deleted all the same";
}

// The flag depends on a key being recognised, not on its value or effect: "MODE=\n" sets it, and
// so does a BOOKEND= with no folder open. With carriage returns alone the whole file is one
// unfinished line, so nothing is applied. In UTF-16 each ASCII letter is paired with a zero byte,
// so no key stands in consecutive bytes.
const AppliedCase kAppliedCases[] = {
    {"EmptyFile", "", false},
    {"Utf16", configtest::Utf16(WithCrLf(kFullFile)), false},
    {"AllFF", std::string(4096, '\xff'), false},
    {"CarriageReturnLineEnds", "MODE=Configuration\rLOGIN=jsmith\rPASSWORD=pw\r", false},
    {"NoKeyAnywhere", "<html><body>Sign-up complete</body></html>\n\n", false},
    {"CutBeforeTheFirstLineEnd", "MODE=Configuration", false},
    {"KeysInLowerCase", "mode=Cancel\nlogin=x\n", false},
    {"EveryKeyLineHoldsANul", Bytes("MODE=Cancel\0\nLOGIN=x\0y\n"), false},
    {"LoneBookLine", "BOOK=\n", true},
    {"LoneEmptyMode", "MODE=\n", true},
    {"LoneNextUrl", "NextURL=http://x/\n", true},
    {"KeyAfterGarbage", "\xff\xfe\x01junk\nBOOKEND=\n", true},
    {"FullFile", kFullFile, true},
};

INSTANTIATE_TEST_SUITE_P(Files, AppliedLineTest, ::testing::ValuesIn(kAppliedCases),
                         [](const ::testing::TestParamInfo<AppliedCase>& info) {
                           return std::string(info.param.name);
                         });

// Lines are read whole, whatever their length.
TEST_F(ParserTest, LongHomePageKeptWhole) {
  for (size_t length : {493u, 494u, 497u, 498u, 499u, 996u, 5000u}) {
    std::string url = "http://h/" + std::string(length - 9, 'u');
    Fields f = ReadFields("MODE=Cancel\nHOME=" + url + "\nNNTP=news\n");
    EXPECT_EQ(url, f.home) << "URL of " << length;
    // The lines before and after the long one must survive, which shows that it neither swallows
    // nor splits its neighbours.
    EXPECT_EQ("Cancel", f.mode);
    EXPECT_EQ("news", f.nntp);
  }
}

TEST_F(ParserTest, TailOfALongLineIsNoLineOfItsOwn) {
  // Cut into pieces, the tail would read as an NNTP line; whole, HOME= decides.
  std::string line = "HOME=http://h/" + std::string(600, 'x') + "NNTP=evil";
  // NNTP= starts at offset 614 of the line: 5 for HOME=, 9 for the start of the URL and 600 for
  // the filler.
  Fields f = ReadFields(line + "\n");
  // Dropping the 5 characters of HOME= leaves the expected value, with "NNTP=evil" still at its
  // end.
  EXPECT_EQ(line.substr(5), f.home);
  EXPECT_EQ("", f.nntp);
}

// The check for repeated lines has to compare whole lines. These two are equal for 716 characters
// and differ in the title after that, so comparing just a leading part would drop the second
// bookmark.
TEST_F(ParserTest, LongLinesDifferingOnlyFarOnAreBothApplied) {
  std::string url = "http://h/" + std::string(700, 'p');
  ConfigSettings settings;
  ASSERT_TRUE(Read("BOOK=" + url + ", One\nBOOK=" + url + ", Two\n", settings));
  std::string bookmarks = ReadAll(BookmarkFile());
  EXPECT_EQ(1, CountOf(bookmarks, ">One</A>")) << bookmarks;
  EXPECT_EQ(1, CountOf(bookmarks, ">Two</A>")) << bookmarks;
}

// A repeated settings line would leave the same value either way, so a bookmark is used: applied
// twice, it would appear twice in the file.
TEST_F(ParserTest, IdenticalLongLinesInARowAppliedOnce) {
  std::string line = "BOOK=http://h/" + std::string(700, 'p') + ", One\n";
  ConfigSettings settings;
  ASSERT_TRUE(Read(line + line, settings));
  EXPECT_EQ(1, CountOf(ReadAll(BookmarkFile()), ">One</A>"));
}

// Bookmark lines reach the bookmark code as they come, in file order.
struct BookmarkCase {
  const char* name;
  std::string bytes;
  // Counted as "</DL><P>" with at least two spaces before it, so an end without indent is not
  // included.
  int folderEnds;
  int bookmarks;
};

class BookmarkLinesTest : public ParserTest, public ::testing::WithParamInterface<BookmarkCase> {};

// A line is skipped when it equals the one directly before it, and anything in between breaks the
// repeat. "BOOKEND=\nBOOKEND=\n" closes one folder, while a blank line between the two lets both
// close. The line end is not part of the comparison, so a CRLF BOOKEND= followed by an LF one is a
// repeat. A line cut by a NUL is not applied but does separate its neighbours, so three BOOKEND=
// lines with such a one in the middle close two folders.
TEST_P(BookmarkLinesTest, CountsInBookmarkFile) {
  ConfigSettings settings;
  ASSERT_TRUE(Machine::WriteFile(DeliveredFile(), GetParam().bytes));
  BookmarkState state;
  LoadExistingBookmarks(state);
  // Not finished: the folder ends are the BOOKEND= lines' own, none of those the run adds
  // after the file for a folder left open.
  ASSERT_TRUE(ReadAutoConfigFile(DeliveredFile().c_str(), settings, state));
  std::string bookmarks = ReadAll(BookmarkFile());
  // Finishing the bookmarks first would spoil rows such as UnterminatedBookEndIgnored, which
  // expects 0 ends although folder F is still open.
  EXPECT_EQ(GetParam().folderEnds, CountOf(bookmarks, "  </DL><P>")) << bookmarks;
  EXPECT_EQ(GetParam().bookmarks, CountOf(bookmarks, "<DT><A HREF=")) << bookmarks;
}

// Two folders, one inside the other, so that each BOOKEND= applied writes an end.
const BookmarkCase kBookmarkCases[] = {
    {"RepeatedBookEndClosesOnce", "FOLDER=F\nFOLDER=G\nBOOK=http://a, A\nBOOKEND=\nBOOKEND=\n", 1, 1},
    {"BookEndsApartCloseTwice", "FOLDER=F\nFOLDER=G\nBOOK=http://a, A\nBOOKEND=\n\nBOOKEND=\n", 2, 1},
    {"RepeatedBookAddsOnce", "FOLDER=F\nBOOK=http://a, A\nBOOK=http://a, A\nBOOKEND=\n", 1, 1},
    {"BooksApartAddTwice", "FOLDER=F\nBOOK=http://a, A\nMODE=x\nBOOK=http://a, A\nBOOKEND=\n", 1, 2},
    {"CrLfBookEndThenLfBookEndAreOneLine", "FOLDER=F\nFOLDER=G\nBOOK=http://a, A\r\nBOOKEND=\r\nBOOKEND=\n", 1, 1},
    {"UnterminatedBookEndIgnored", "FOLDER=F\nBOOK=http://a, A\nBOOKEND=", 0, 1},
    {"LowerCaseBookIgnored", "FOLDER=F\nbook=http://a, A\nBOOKEND=\n", 1, 0},
    // The piece a NUL cut short is neither applied nor the same as the lines around it.
    {"NulLineBetweenBookEndsClosesTwice",
     Bytes("FOLDER=F\nFOLDER=G\nBOOK=http://a, A\nBOOKEND=\nBOOKEND=\0x\nBOOKEND=\n"), 2, 1},
    {"NulBookLineAddsNothing", Bytes("FOLDER=F\nBOOK=http://a, A\0\nBOOKEND=\n"), 1, 0},
};

// The row names become test names, so a failure points to its row.
INSTANTIATE_TEST_SUITE_P(Bookmarks, BookmarkLinesTest, ::testing::ValuesIn(kBookmarkCases),
                         [](const ::testing::TestParamInfo<BookmarkCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(ParserTest, BookmarkLinesAppliedInFileOrder) {
  ConfigSettings settings;
  ASSERT_TRUE(Read("FOLDER=First\nBOOK=http://a, A\nBOOKEND=\nFOLDER=Second\nBOOK=http://b, B\nBOOKEND=\n", settings));
  std::string b = ReadAll(BookmarkFile());
  // Each folder end is searched from its own bookmark onwards, so the two searches cannot settle
  // on the same early match.
  size_t first = b.find("<H3>First</H3>"), a = b.find(">A</A>"), end1 = b.find("</DL><P>", a);
  size_t second = b.find("<H3>Second</H3>"), bb = b.find(">B</A>"), end2 = b.find("</DL><P>", bb);
  ASSERT_NE(std::string::npos, first) << b;
  ASSERT_NE(std::string::npos, second) << b;
  // A search that starts at npos finds nothing, so finding end2 proves that bookmark B was found
  // too. In the same way end1 below second, which was found, proves end1 and A.
  ASSERT_NE(std::string::npos, end2) << b;
  EXPECT_LT(first, a);
  EXPECT_LT(a, end1);
  EXPECT_LT(end1, second);
  EXPECT_LT(second, bb);
  EXPECT_LT(bb, end2);
  // Favorites must follow the same order: B belongs to the folder open when its line was read,
  // Second, and not to First.
  EXPECT_TRUE(Machine::Exists(configtest::FavoritesDir() + "\\Second\\B.url"));
}

TEST_F(ParserTest, FileDeletedAfterEveryReadThatOpenedIt) {
  // Read writes the file anew on each pass, so a deletion in one pass cannot hide a file left
  // behind in the next.
  for (const char* bytes : {kFullFile, "", "no key here\n", "MODE=Cancel"}) {
    ConfigSettings settings;
    EXPECT_TRUE(Read(bytes, settings));
    EXPECT_FALSE(Machine::Exists(DeliveredFile())) << "after reading: " << bytes;
  }
}

TEST_F(ParserTest, ReadOnlyFileIsDeletedToo) {
  // Left on disk, it would keep the password in clear.
  ASSERT_TRUE(Machine::WriteFile(DeliveredFile(), kFullFile));
  // Set between the write and the read, which is why the steps are spelled out here: Read would
  // write the file itself, leaving no place for it.
  ASSERT_TRUE(SetFileAttributesA(DeliveredFile().c_str(), FILE_ATTRIBUTE_READONLY));
  // Confirms that the attribute took hold; otherwise the test could pass on an ordinary writable
  // file.
  ASSERT_NE(0u, GetFileAttributesA(DeliveredFile().c_str()) & FILE_ATTRIBUTE_READONLY);
  ConfigSettings settings;
  BookmarkState bookmarks;
  LoadExistingBookmarks(bookmarks);
  EXPECT_TRUE(ReadAutoConfigFile(DeliveredFile().c_str(), settings, bookmarks));
  ExpectSame(FullFileFields(), Of(settings));
  EXPECT_FALSE(Machine::Exists(DeliveredFile()));
}

TEST_F(ParserTest, EmptyOrNullPathReadsNothing) {
  ASSERT_TRUE(Machine::WriteFile(DeliveredFile(), kFullFile));
  // A complete file lies in the scratch directory, so a reader that fell back to it would fill the
  // settings or change the tree.
  auto before = Machine::ListTree(Machine::Scratch());
  // The cast gives both list elements the type const char*; a bare nullptr next to a string
  // literal would not let the list type be deduced.
  for (const char* path : {static_cast<const char*>(nullptr), ""}) {
    ConfigSettings settings;
    BookmarkState bookmarks;
    LoadExistingBookmarks(bookmarks);
    EXPECT_FALSE(ReadAutoConfigFile(path, settings, bookmarks));
    ExpectSame(Fields(), Of(settings));
  }
  // Compared after both passes, so loading the bookmarks must leave the scratch tree alone as
  // well.
  EXPECT_EQ(before, Machine::ListTree(Machine::Scratch()));
}

TEST_F(ParserTest, MissingFileReadsAndDeletesNothing) {
  ASSERT_TRUE(Machine::WriteFile(DeliveredFile(), kFullFile));
  auto before = Machine::ListTree(Machine::Scratch());
  ConfigSettings settings;
  BookmarkState bookmarks;
  LoadExistingBookmarks(bookmarks);
  // Lies beside the delivered file, so the failed open must not lead to that neighbour being read
  // or removed.
  std::string missing = std::string(Machine::Scratch()) + "\\gone.acf";
  EXPECT_FALSE(ReadAutoConfigFile(missing.c_str(), settings, bookmarks));
  ExpectSame(Fields(), Of(settings));
  EXPECT_EQ(before, Machine::ListTree(Machine::Scratch()));
  EXPECT_TRUE(Machine::Exists(DeliveredFile()));
}

// A signed file's last line, "SIGNATURE=" and hex, holds none of the keys: a module without
// a key reads a signed file line for line as the file without its signature.
struct SeenLine {
  LineOutcome outcome;
  int key;
  // Empty both for a line without a key and for a key with nothing after it; the key number tells
  // them apart.
  std::string value;
  bool operator==(const SeenLine& o) const { return outcome == o.outcome && key == o.key && value == o.value; }
};

// gtest finds this by its name and uses it to show a mismatch as outcome, key and value instead of
// raw bytes.
void PrintTo(const SeenLine& s, std::ostream* os) { *os << s.outcome << "/" << s.key << "/" << s.value; }

struct SignatureLineCase {
  const char* name;
  std::string bytes;
  const char* lineEnd;  // of the signature line
};

class SignatureLineTest : public ParserTest, public ::testing::WithParamInterface<SignatureLineCase> {
 protected:
  // Reads through the line-level entry point so that each line's outcome can be recorded. If the
  // file does not open, it returns an empty list and leaves *fields as it was.
  std::vector<SeenLine> ReadLines(const std::string& bytes, Fields* fields) {
    EXPECT_TRUE(Machine::WriteFile(DeliveredFile(), bytes));
    ConfigSettings settings;
    BookmarkState bookmarks;
    LoadExistingBookmarks(bookmarks);
    std::vector<SeenLine> seen;
    FILE* file = OpenStream(DeliveredFile().c_str(), "r");
    EXPECT_NE(nullptr, file);
    if (!file) return seen;
    ReadAutoConfigLines(
        file, settings, bookmarks,
        [](void* context, const LineSeen& line) {
          // Stays empty for a negative key, where there is no entry of kConfigKeys to look up.
          std::string value;
          if (line.key >= 0) {
            // Built from the reported length, so a NUL inside the line does not cut the copy
            // short.
            std::string text(line.text, (size_t)line.length);
            size_t from = (size_t)line.keyAt + strlen(kConfigKeys[line.key].text), end = text.find('\n', from);
            // The value runs from just after the key's text to the newline, or to the end of the
            // text when there is none.
            value = text.substr(from, end == std::string::npos ? std::string::npos : end - from);
          }
          // The lambda captures nothing and reaches the list through the context pointer, so this
          // cast must match the type of the &seen passed with it.
          static_cast<std::vector<SeenLine>*>(context)->push_back({line.outcome, line.key, value});
        },
        &seen);
    // The stream was opened here and is closed here, before the next call writes the same file
    // again.
    fclose(file);
    *fields = Of(settings);
    return seen;
  }
};

TEST_P(SignatureLineTest, ReadAsTheFileWithoutIt) {
  std::string hex;
  // 32 rounds of 16 digits make 512 hex digits; at two per byte that is 256 bytes, or 2048 bits.
  for (int i = 0; i < 32; ++i) hex += "0123456789abcdef";  // every digit, a 2048-bit signature's length
  Fields unsignedFields, signedFields;
  std::vector<SeenLine> plain = ReadLines(GetParam().bytes, &unsignedFields);
  // The bytes of each row must end in a newline, or the signature would be joined to the last line
  // instead of forming its own.
  std::vector<SeenLine> withSignature =
      ReadLines(GetParam().bytes + "SIGNATURE=" + hex + GetParam().lineEnd, &signedFields);
  ExpectSame(unsignedFields, signedFields);
  // Exactly one more line may be reported. The check stops the test on a mismatch, so the loop
  // below never indexes past the end.
  ASSERT_EQ(plain.size() + 1, withSignature.size());
  for (size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(plain[i], withSignature[i]) << "line " << i + 1;
  EXPECT_EQ(-1, withSignature.back().key);
  // An empty lineEnd starts with its terminating NUL, so that row expects the signature line to be
  // reported as unfinished rather than as having no key.
  EXPECT_EQ(*GetParam().lineEnd ? kLineNoKey : kLineUnfinished, withSignature.back().outcome);
}

const SignatureLineCase kSignatureLineCases[] = {
    {"Lf", kFullFile, "\n"},
    {"CrLf", WithCrLf(kFullFile), "\r\n"},
    {"NoLineEnd", kFullFile, ""},
    {"AfterBookmarks", "MODE=Configuration\nFOLDER=F\nBOOK=http://a, A\nBOOKEND=\n", "\n"},
    {"AfterAnUnendedFolder", "FOLDER=F\nBOOK=http://a, A\n", "\r\n"},
};

INSTANTIATE_TEST_SUITE_P(SignedFiles, SignatureLineTest, ::testing::ValuesIn(kSignatureLineCases),
                         [](const ::testing::TestParamInfo<SignatureLineCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
