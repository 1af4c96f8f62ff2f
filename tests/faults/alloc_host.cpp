// Host only: the framework's strings, the line reader and the file reader when an
// allocation fails; only this program's wrapped allocator can fail one on purpose.
// A failed growth leaves a text as it was; it never leaves part of a text behind.
#include <gtest/gtest.h>

#include <string>

#include "config/bookmark_index.h"
#include "config/bookmarks.h"
#include "config/parser.h"
#include "harness/hardening.h"
#include "harness/machine.h"
#include "platform/files.h"
#include "platform/framework/string.h"
#include "tests/faults/alloc_hook.h"

namespace {

using krnhtest::Machine;

std::string Str(const CString& s) { return std::string(s.c_str(), (size_t)s.GetLength()); }

TEST(FrameworkAllocation, FailedGrowthLeavesTheTextAsItWas) {
  const std::string tail(200, 't');
  for (long n = 1;; ++n) {
    CString s("abc");
    allochook::Arm(n);
    s += tail.c_str();
    const long counted = allochook::Disarm();
    if (allochook::Failed()) EXPECT_EQ(Str(s), "abc") << "allocation " << n;
    else EXPECT_EQ(Str(s), "abc" + tail);
    if (n > counted) break;
  }
}

TEST(FrameworkAllocation, FailedArrayGrowthKeepsEveryItem) {
  CStringArray items;
  for (int i = 0; i < 16; ++i) ASSERT_EQ(items.Add(std::to_string(i).c_str()), i);
  allochook::Arm(1);
  EXPECT_EQ(items.Add("16"), -1) << "no room could be had";
  allochook::Disarm();
  ASSERT_EQ(items.GetSize(), 16);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(Str(items[i]), std::to_string(i));
  EXPECT_EQ(items.Add("16"), 16);
}

// A long line read while each of its allocations fails in turn: a line whose buffer
// cannot grow is read to its end and comes back unfinished, with no text, so that no
// reader takes a line with a piece missing for a line; the next line reads whole. Without the first
// buffer nothing can be read: the reading ends as at a read error.
TEST(FrameworkAllocation, BlockReaderLineThatCannotGrowIsNotFinished) {
  Machine machine;
  const std::string first = "HOME=http://www.kestrune.net/" + std::string(10000, 'p') + "\n";
  const std::string path = std::string(Machine::Scratch()) + "\\long.txt";
  ASSERT_TRUE(Machine::WriteFile(path, first + "MODE=Cancel\n"));
  bool failedSome = false;
  for (long n = 1;; ++n) {
    FILE* f = OpenStream(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    {
      LineReader reader(f);
      LineText line;
      allochook::Arm(n);
      const bool read = ReadNextLine(reader, line);
      const long counted = allochook::Disarm();
      if (n == 1) {
        EXPECT_FALSE(read) << "no buffer, no line";
        failedSome = true;
        fclose(f);
        continue;
      }
      ASSERT_TRUE(read) << "allocation " << n;
      const std::string got(line.text, (size_t)line.length);
      if (allochook::Failed()) {
        failedSome = true;
        EXPECT_FALSE(line.whole) << "allocation " << n;
        EXPECT_EQ(got, "") << "allocation " << n;
      } else {
        EXPECT_TRUE(line.whole);
        EXPECT_EQ(got, first);
      }
      ASSERT_TRUE(ReadNextLine(reader, line));
      EXPECT_EQ(std::string(line.text, (size_t)line.length), "MODE=Cancel\n") << "allocation " << n;
      EXPECT_TRUE(line.whole && !line.repeat) << "allocation " << n;
      EXPECT_FALSE(ReadNextLine(reader, line));
      fclose(f);
      if (n > counted) break;
    }
  }
  EXPECT_TRUE(failedSome);
}

// The same through the file reader: each value is read whole or not at all.
TEST(FrameworkAllocation, ValuesAreWholeOrMissing) {
  const std::string home = "http://www.kestrune.net/" + std::string(700, 'h');
  const std::string file = "HOME=" + home + "\nLOGIN=jsample\nMODE=Cancel\n";
  for (long n = 1;; ++n) {
    Machine machine;
    const std::string path = std::string(Machine::Scratch()) + "\\signup.acf";
    ASSERT_TRUE(Machine::WriteFile(path, file));
    BookmarkState bookmarks;
    ConfigSettings settings;
    allochook::Arm(n);
    ReadAutoConfigFile(path.c_str(), settings, bookmarks);
    const long counted = allochook::Disarm();
    EXPECT_TRUE(Str(settings.homePage) == home || settings.homePage.IsEmpty())
        << "allocation " << n << ": home page of " << settings.homePage.GetLength();
    EXPECT_TRUE(settings.loginName == "jsample" || settings.loginName.IsEmpty()) << "allocation " << n;
    EXPECT_TRUE(settings.configMode == "Cancel" || settings.configMode.IsEmpty()) << "allocation " << n;
    if (n > counted) break;
  }
}

// The duplicate search's filters when their memory cannot be had: the block is searched,
// with the same answers, and a filter that could not be built is not tried again at every
// search. Without memory for the block itself nothing is held, and nothing found.
TEST(FrameworkAllocation, FiltersWithoutMemoryFallBackToTheBlock) {
  Machine machine;
  const std::string bytes =
      "<DT><H3>KestruneNetwork</H3><DL><P>\r\n    <DT><A HREF=\"http://www.kestrune.net/\">Kestrune Home</A>\r\n"
      "unfinished";
  const std::string path = std::string(Machine::Scratch()) + "\\bookmark.htm";
  ASSERT_TRUE(Machine::WriteFile(path, bytes));
  const std::vector<std::string> lines = hardening::TextModeLines(bytes);
  const char* const names[] = {"Kestrune Home",
                               "KestruneNetwork",
                               "Kestrune Help",
                               "Home</A>\n",
                               "d\nu",
                               "",
                               "x",
                               "q",
                               "Ke",
                               "eK",
                               "Kes",
                               "seK",
                               "Home",
                               "emoH"};
  bool fellBack = false;
  for (long n = 1;; ++n) {
    BookmarkIndex index;
    FILE* f = OpenStream(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    allochook::Arm(n);
    const bool read = ReadBookmarkText(index, f);
    bool answers[sizeof names / sizeof *names];
    for (size_t i = 0; i < sizeof names / sizeof *names; ++i) answers[i] = FindInBookmarkText(index, names[i]);
    const long counted = allochook::Disarm();
    fclose(f);
    if (n == 1) {
      EXPECT_FALSE(read) << "no block";
      for (bool held : answers) EXPECT_FALSE(held);
      continue;
    }
    EXPECT_TRUE(read);
    // Allocated as the names first need them: the sequences, the bytes, the pairs, the triples.
    const unsigned lost[] = {0, 0, kGramFilter, kByteFilter, kPairFilter, kTripleFilter};
    EXPECT_EQ(BookmarkFiltersBuilt(index), 0xFu & ~(allochook::Failed() && n < 6 ? lost[n] : 0u)) << "allocation " << n;
    fellBack = fellBack || allochook::Failed();
    for (size_t i = 0; i < sizeof names / sizeof *names; ++i)
      EXPECT_EQ(answers[i], hardening::HeldByALine(lines, names[i])) << "allocation " << n << ", name " << names[i];
    if (n > counted) break;
    EXPECT_LE(counted, 5) << "each built once: the block and the four filters";
  }
  EXPECT_TRUE(fellBack);
}

}  // namespace
