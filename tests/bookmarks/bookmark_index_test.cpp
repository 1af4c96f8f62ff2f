// The duplicate search over the block the run reads the bookmark file into, against the
// line-by-line search it stands in for (hardening::TextModeLines and HeldByALine): the
// same answer for every name, whichever filter answers it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/bookmark_index.h"
#include "config/bookmarks.h"
#include "harness/hardening.h"
#include "harness/machine.h"
#include "platform/files.h"

namespace {

using krnhtest::Machine;

const std::string kFile = std::string(Machine::Scratch()) + "\\bookmark.htm";

struct IndexCase {
  const char* label;
  std::string file;  // the bookmark file's bytes
  std::string name;  // the text searched for, or with header, the folder whose header is
  bool held;         // the line-by-line search's answer
  bool header = false;
};

void PrintTo(const IndexCase& c, std::ostream* os) { *os << c.label; }

const std::string kLong(600, 'x');

const IndexCase kCases[] = {
    {"name at a line's start", "Kestrune Home</A>\r\nother\r\n", "Kestrune", true},
    {"name at a line's end", "<A>x</A>Help\r\nother\r\n", "Help", true},
    {"name at the end of the last line without a newline", "abc\r\nxyz", "xyz", true},
    {"name whole line", "abc\r\n", "abc", true},
    {"name across the join of two lines", "ab\r\ncd\r\n", "bcd", false},
    {"name across the join with the line end", "ab\r\ncd\r\n", "b\ncd", false},
    {"name with the line's newline", "ab\r\ncd\r\n", "b\n", true},
    {"name with a newline and the next line's start", "ab\r\ncd\r\n", "b\nc", false},
    {"name of two lines whole", "ab\r\ncd\r\n", "ab\ncd\n", false},
    {"name as long as the whole file", "ab\r\ncd\r\n", "abcd", false},
    {"name longer than the file", "ab\r\n", "abcdefgh", false},
    {"empty name, some lines", "ab\r\n", "", true},
    {"empty name, one empty line", "\r\n", "", true},
    {"empty name, a line of a NUL alone", std::string("\0", 1), "", true},
    {"empty name, no lines", "", "", false},
    {"name in an empty file", "", "a", false},
    {"repeated lines holding it", "same\r\nsame\r\nsame\r\n", "same", true},
    {"repeated lines not holding it", "same\r\nsame\r\nsame\r\n", "sane", false},
    {"one-character name present", "abc\r\n", "b", true},
    {"one-character name absent", "abc\r\n", "d", false},
    {"three-character name across the join", "xa\r\nbc\r\n", "abc", false},
    {"name far into a line longer than 498", kLong + "Kestrune" + kLong + "\r\n", "Kestrune", true},
    {"name across the 498th character", std::string(495, 'y') + "Kestrune\r\n", "yyKestrune", true},
    {"tail of a long line", kLong + "end\r\nnext\r\n", "xend", true},
    {"name after a NUL in its line", std::string("abc\0def\r\n", 9), "def", false},
    {"name before a NUL in its line", std::string("abc\0def\r\n", 9), "abc", true},
    {"name across a NUL in its line", std::string("abc\0def\r\n", 9), "cde", false},
    {"line after a line with a NUL", std::string("a\0b\r\ndef\r\n", 10), "def", true},
    {"name with a lone CR", "xa\rb\r\n", "a\rb", true},
    {"name ending in the CR of a CR LF", "ab\r\n", "b\r", false},
    {"name ending in a CR before CR LF", "ab\r\r\n", "b\r", true},
    {"bytes above 127", "Caf\xe9 \xff\xfe\r\n", "\xe9 \xff", true},
    {"bytes above 127, one differs", "Caf\xe9 \xff\xfe\r\n", "\xe9 \xfe", false},
    {"name of four same letters among threes", "aaab\r\naaab\r\n", "aaaa", false},
    {"name as the start of a longer number", "Example site 10\r\nExample site 1000\r\n", "Example site 100", true},
    {"every sequence present, name not", "site 1000\r\nsite 0001\r\n", "site 10001", false},
    {"case differs", "Kestrune\r\n", "kestrune", false},
    {"Ctrl-Z ends the file",
     "abc\r\n\x1a"
     "def\r\n",
     "def", false},
    // A folder's header, as the run writes it and as the browser saves it.
    {"header as written", "<DT><H3>Kestrune</H3><DL><P>\r\n", "Kestrune", true, true},
    {"header with attributes", "<DT><H3 ADD_DATE=\"915148800\" FOLDED>Kestrune</H3>\r\n", "Kestrune", true, true},
    {"header name only in a title", "<DT><A HREF=\"http://k/\">Kestrune</A>\r\n", "Kestrune", false, true},
    {"header name ends another header", "<DT><H3>Old Kestrune</H3>\r\n", "Kestrune", false, true},
    {"header name starts another header", "<DT><H3>Kestrune Old</H3>\r\n", "Kestrune", false, true},
    {"header case differs", "<DT><H3>Kestrune</h3>\r\n", "Kestrune", false, true},
    {"header split over two lines", "<DT><H3>Kestrune\r\n</H3>\r\n", "Kestrune", false, true},
    {"header of an empty name", "<DT><H3></H3><DL><P>\r\n", "", true, true},
    {"header of an empty name absent", "<DT><H3>x</H3><DL><P>\r\n", "", false, true},
    {"header far into a long line", kLong + "<DT><H3>Kestrune</H3>" + kLong + "\r\n", "Kestrune", true, true},
    {"header after a NUL in its line", std::string("x\0<H3>Kestrune</H3>\r\n", 22), "Kestrune", false, true},
};

// The file's bytes on the machine, read into the block as the run reads them.
void ReadAsTheRunDoes(const std::string& bytes, BookmarkIndex& index) {
  ASSERT_TRUE(Machine::WriteFile(kFile, bytes));
  FILE* f = OpenStream(kFile.c_str(), "r");
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(ReadBookmarkText(index, f));
  fclose(f);
}

// The filter a name of this length is answered by first (a 4-byte name at an odd place
// also needs the triples).
unsigned FilterFor(size_t n) {
  return n == 1 ? kByteFilter : n == 2 ? kPairFilter : n == 3 ? kTripleFilter : kGramFilter;
}

class IndexMatchesPlain : public ::testing::TestWithParam<IndexCase> {
 protected:
  Machine machine;
};

TEST_P(IndexMatchesPlain, SameAnswer) {
  const IndexCase& c = GetParam();
  const std::string name = c.header ? std::string(FolderHeaderText(c.name.c_str())) : c.name;
  EXPECT_EQ(hardening::HeldByALine(hardening::TextModeLines(c.file), name), c.held) << "the line-by-line search";
  BookmarkIndex index;
  ReadAsTheRunDoes(c.file, index);
  EXPECT_EQ(FindInBookmarkText(index, name.c_str()), c.held) << "the block";
  const unsigned wanted = FilterFor(name.size());
  // A name longer than the text, or with a newline before its end, is answered unseen.
  const size_t newline = name.find('\n');
  if (!name.empty() && name.size() <= index.length && (newline == std::string::npos || newline + 1 == name.size())) {
    EXPECT_EQ(BookmarkFiltersBuilt(index) & wanted, wanted) << "answered without its filter";
  }
  // Asked again, from the built filters.
  EXPECT_EQ(FindInBookmarkText(index, name.c_str()), c.held) << "the block, asked again";
}

INSTANTIATE_TEST_SUITE_P(Names, IndexMatchesPlain, ::testing::ValuesIn(kCases));

// The block as the lines lie in it: each line's text, up to a NUL, with its newline or,
// where it has none, a NUL; CR LF read as a newline, Ctrl-Z the end.
TEST(BookmarkIndex, BlockHoldsEachLinesTextAndItsEnd) {
  Machine machine;
  const struct {
    std::string file, block;
  } cases[] = {
      {"", ""},
      {"a\r\nb\r\n", "a\nb\n"},
      {"a\r\nb", std::string("a\nb\0", 4)},
      {std::string("ab\0cd\r\nef\r\n", 11), std::string("ab\0ef\n", 6)},
      {std::string("\0x\r\n\0", 5), std::string("\0\0", 2)},
      {"lone\rCR\r\n\x1a"
       "after",
       "lone\rCR\n"},
      {std::string(5000, 'p') + std::string("\0", 1) + std::string(9000, 'q') + "\nz",
       std::string(5000, 'p') + std::string("\0z\0", 3)},
  };
  for (const auto& c : cases) {
    BookmarkIndex index;
    ReadAsTheRunDoes(c.file, index);
    EXPECT_EQ(std::string(index.text ? index.text : "", index.length), c.block) << hardening::Printable(c.file);
  }
}

// Many near misses over a small alphabet, so that the filters pass names the lines do not
// hold and the skip search has to tell; every answer as the line-by-line search's, for
// names of every length the filters tell apart.
TEST(BookmarkIndex, NearMissesOverManyLinesAnswerAsTheLineByLineSearch) {
  Machine machine;
  unsigned seed = 12345;
  const auto next = [&seed](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  std::string file;
  for (int i = 0; i < 3000; ++i) {
    for (unsigned k = next(40); k > 0; --k) file += "abcd\r\0"[next(next(50) ? 5 : 6)];
    if (next(10)) file += "\r\n";
  }
  const std::vector<std::string> lines = hardening::TextModeLines(file);
  BookmarkIndex index;
  ReadAsTheRunDoes(file, index);
  int held[6] = {}, asked[6] = {};
  for (int i = 0; i < 6000; ++i) {
    std::string name;
    for (unsigned k = next(14); k > 0; --k) name += "abcdef\r\n"[next(i % 2 ? 4 : 8)];
    const bool plain = hardening::HeldByALine(lines, name);
    const size_t kind = name.size() < 5 ? name.size() : 5;
    held[kind] += plain;
    ++asked[kind];
    ASSERT_EQ(FindInBookmarkText(index, name.c_str()), plain) << "name " << hardening::Printable(name);
  }
  EXPECT_EQ(BookmarkFiltersBuilt(index), (unsigned)(kByteFilter | kPairFilter | kTripleFilter | kGramFilter));
  // Both answers occur for every length, or the comparison proves little.
  for (int kind = 1; kind < 6; ++kind) {
    EXPECT_GT(held[kind], asked[kind] / 20) << "length " << kind;
    EXPECT_LT(held[kind], asked[kind] - asked[kind] / 20) << "length " << kind;
  }
}

int BitsSet(const unsigned char* bits, unsigned count) {
  int n = 0;
  for (unsigned i = 0; i < count; ++i) n += bits[i >> 3] >> (i & 7) & 1;
  return n;
}

// The hashed filters grow with the text: over bytes as varied as they come, each stays
// under half full, for a small file as for one past the triples' every value.
TEST(BookmarkIndex, HashedFiltersStayUnderHalfFullAsTheFileGrows) {
  Machine machine;
  for (size_t size : {(size_t)20000, (size_t)1 << 20, (size_t)9 << 20}) {
    std::string file(size, '\0');
    unsigned seed = 99;
    for (char& c : file) {
      seed = seed * 1103515245u + 12345u;
      c = (char)(seed >> 24);
      if (c == '\0' || c == '\x1a') c = 'x';  // no NUL or Ctrl-Z: every byte stays in the block
    }
    BookmarkIndex index;
    ReadAsTheRunDoes(file, index);
    ASSERT_GT(index.length, size / 2);
    const std::vector<std::string> lines = hardening::TextModeLines(file);
    for (const char* name : {"\x02\x02\x02", "\x02\x03\x02\x03\x02\x03\x02"})
      EXPECT_EQ(FindInBookmarkText(index, name), hardening::HeldByALine(lines, name));
    ASSERT_EQ(BookmarkFiltersBuilt(index), (unsigned)(kTripleFilter | kGramFilter));
    for (int n : {3, 4})
      EXPECT_LT(BitsSet(index.filters[n - 1], index.bits[n - 1]), (int)(index.bits[n - 1] / 2)) << size;
  }
}

TEST(BookmarkIndex, FreedIndexHoldsNothingAndReadsAgain) {
  Machine machine;
  BookmarkIndex index;
  ReadAsTheRunDoes("Kestrune Home\r\n", index);
  EXPECT_TRUE(FindInBookmarkText(index, "Kestrune"));
  FreeBookmarkIndex(index);
  EXPECT_EQ(BookmarkFiltersBuilt(index), 0u);
  EXPECT_FALSE(FindInBookmarkText(index, "Kestrune"));
  EXPECT_FALSE(FindInBookmarkText(index, ""));
  ReadAsTheRunDoes("Help Desk\r\n", index);
  EXPECT_FALSE(FindInBookmarkText(index, "Kestrune"));
  EXPECT_TRUE(FindInBookmarkText(index, "Help"));
}

TEST(BookmarkIndex, NullNameOrStreamFindsNothing) {
  BookmarkIndex index;
  EXPECT_TRUE(ReadBookmarkText(index, nullptr));
  EXPECT_FALSE(FindInBookmarkText(index, ""));
  EXPECT_FALSE(FindInBookmarkText(index, nullptr));
}

}  // namespace
