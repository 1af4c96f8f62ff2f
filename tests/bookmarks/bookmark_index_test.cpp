// The duplicate search's index against the plain search it stands in for: the same
// answer for every name, over lines read from a bookmark file as the run reads them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/bookmark_index.h"
#include "config/bookmarks.h"
#include "platform/files.h"
#include "harness/machine.h"

namespace {

using krnhtest::Machine;

const std::string kFile = std::string(Machine::Scratch()) + "\\bookmark.htm";

struct IndexCase {
  const char* label;
  std::string file;  // the bookmark file's bytes
  std::string name;  // the text searched for, or with header, the folder whose header is
  bool held;         // the plain search's answer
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
    {"Ctrl-Z ends the file", "abc\r\n\x1a" "def\r\n", "def", false},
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

class IndexMatchesPlain : public ::testing::TestWithParam<IndexCase> {
 protected:
  Machine machine;
};

CStringArray* ReadAsTheRunDoes(const std::string& bytes, CStringArray* lines) {
  EXPECT_TRUE(Machine::WriteFile(kFile, bytes));
  FILE* f = OpenStream(kFile.c_str(), "r");
  EXPECT_NE(f, nullptr);
  CString line;
  while (f && ReadLine(f, line)) lines->Add(line);
  if (f) fclose(f);
  return lines;
}

TEST_P(IndexMatchesPlain, SameAnswer) {
  const IndexCase& c = GetParam();
  CStringArray lines;
  ReadAsTheRunDoes(c.file, &lines);
  const std::string name = c.header ? std::string(FolderHeaderText(c.name.c_str())) : c.name;
  EXPECT_EQ(FindInLines(lines, name.c_str()), c.held) << "the plain search";
  BookmarkIndex index;
  EXPECT_EQ(FindInIndexedLines(index, lines, name.c_str()), c.held) << "the index";
  EXPECT_TRUE(BookmarkIndexBuilt(index)) << "answered without the index";
  // Asked again, from the built index.
  EXPECT_EQ(FindInIndexedLines(index, lines, name.c_str()), c.held) << "the index, asked again";
}

INSTANTIATE_TEST_SUITE_P(Names, IndexMatchesPlain, ::testing::ValuesIn(kCases));

// Lines the reader gives only when memory runs out: an unfinished line without its
// newline, followed by more lines. Its end must not join the next line's start.
TEST(BookmarkIndex, UnfinishedLineDoesNotJoinTheNext) {
  CStringArray lines;
  lines.Add("ab");
  lines.Add("cd\n");
  lines.Add("");
  lines.Add("ef");
  BookmarkIndex index;
  for (const char* name : {"ab", "cd", "bc", "b\nc", "cd\n", "d\ne", "\nef", "ef", "abcd", ""})
    EXPECT_EQ(FindInIndexedLines(index, lines, name), FindInLines(lines, name)) << name;
  EXPECT_TRUE(BookmarkIndexBuilt(index));
}

// Many near misses over a small alphabet, so that the bitmap passes names its lines do
// not hold and the skip search has to tell; every answer as the plain search's.
TEST(BookmarkIndex, NearMissesOverManyLinesAnswerAsThePlainSearch) {
  unsigned seed = 12345;
  const auto next = [&seed](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  CStringArray lines;
  for (int i = 0; i < 3000; ++i) {
    std::string line;
    for (unsigned k = next(40); k > 0; --k) line += "abcd\r"[next(5)];
    if (next(10)) line += '\n';
    ASSERT_GE(lines.Add(line.c_str()), 0);
  }
  BookmarkIndex index;
  int held = 0;
  for (int i = 0; i < 3000; ++i) {
    std::string name;
    for (unsigned k = next(14); k > 0; --k) name += "abcd\r\n"[next(i % 2 ? 4 : 6)];
    const bool plain = FindInLines(lines, name.c_str());
    held += plain;
    ASSERT_EQ(FindInIndexedLines(index, lines, name.c_str()), plain) << "name " << i;
  }
  EXPECT_TRUE(BookmarkIndexBuilt(index));
  // Both answers occur, or the comparison proves little.
  EXPECT_GT(held, 300);
  EXPECT_LT(held, 2700);
}

TEST(BookmarkIndex, FreedIndexIsBuiltAgainOverTheLinesGivenThen) {
  CStringArray first, second;
  first.Add("Kestrune Home\n");
  second.Add("Help Desk\n");
  BookmarkIndex index;
  EXPECT_TRUE(FindInIndexedLines(index, first, "Kestrune"));
  FreeBookmarkIndex(index);
  EXPECT_FALSE(BookmarkIndexBuilt(index));
  EXPECT_FALSE(FindInIndexedLines(index, second, "Kestrune"));
  EXPECT_TRUE(FindInIndexedLines(index, second, "Help"));
}

TEST(BookmarkIndex, NullNameIsNotFound) {
  CStringArray lines;
  lines.Add("abc\n");
  BookmarkIndex index;
  EXPECT_FALSE(FindInIndexedLines(index, lines, nullptr));
}

}  // namespace
