// Host only: the framework's strings, the line reader and the file reader when an
// allocation fails; only this program's wrapped allocator can fail one on purpose.
// A failed growth leaves a text as it was; it never leaves part of a text behind.
#include <gtest/gtest.h>

#include <string>

#include "config/bookmark_index.h"
#include "config/bookmarks.h"
#include "config/parser.h"
#include "tests/faults/alloc_hook.h"
#include "platform/files.h"
#include "platform/framework/string.h"
#include "harness/machine.h"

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
    if (allochook::Failed())
      EXPECT_EQ(Str(s), "abc") << "allocation " << n;
    else
      EXPECT_EQ(Str(s), "abc" + tail);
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

// A long line read while each of its allocations fails in turn: the whole line with its
// newline, or (after a failure) a part of it without the newline, so that no reader takes
// a line with a piece missing for a line; the next line reads whole.
TEST(FrameworkAllocation, LineThatCannotGrowIsNotFinished) {
  Machine machine;
  const std::string first = "HOME=http://www.kestrune.net/" + std::string(700, 'p') + "\n";
  const std::string path = std::string(Machine::Scratch()) + "\\long.txt";
  ASSERT_TRUE(Machine::WriteFile(path, first + "MODE=Cancel\n"));
  bool failedSome = false;
  for (long n = 1;; ++n) {
    FILE* f = OpenStream(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    CString line;
    allochook::Arm(n);
    EXPECT_TRUE(ReadLine(f, line));
    const long counted = allochook::Disarm();
    const std::string got = Str(line);
    if (allochook::Failed()) {
      failedSome = true;
      EXPECT_EQ(got.find('\n'), std::string::npos) << "allocation " << n << " left a finished line of " << got.size();
      EXPECT_EQ(first.compare(0, got.size(), got), 0) << "allocation " << n << ": not the start of the line";
    } else {
      EXPECT_EQ(got, first);
    }
    ASSERT_TRUE(ReadLine(f, line));
    EXPECT_EQ(Str(line), "MODE=Cancel\n") << "allocation " << n;
    fclose(f);
    if (n > counted) break;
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

// The duplicate search's index when its memory cannot be had: the lines are searched one
// by one, with the same answers, and the index is not tried again at every search.
TEST(FrameworkAllocation, IndexWithoutMemoryFallsBackToThePlainSearch) {
  CStringArray lines;
  lines.Add("<DT><H3>KestruneNetwork</H3><DL><P>\n");
  lines.Add("    <DT><A HREF=\"http://www.kestrune.net/\">Kestrune Home</A>\n");
  lines.Add("unfinished");
  const char* const names[] = {"Kestrune Home", "KestruneNetwork", "Kestrune Help", "Home</A>\n", "d\nu", "", "x"};
  bool fellBack = false;
  for (long n = 1;; ++n) {
    BookmarkIndex index;
    allochook::Arm(n);
    bool answers[sizeof names / sizeof *names];
    for (size_t i = 0; i < sizeof names / sizeof *names; ++i) answers[i] = FindInIndexedLines(index, lines, names[i]);
    const long counted = allochook::Disarm();
    EXPECT_EQ(BookmarkIndexBuilt(index), !allochook::Failed()) << "allocation " << n;
    fellBack = fellBack || allochook::Failed();
    for (size_t i = 0; i < sizeof names / sizeof *names; ++i)
      EXPECT_EQ(answers[i], FindInLines(lines, names[i])) << "allocation " << n << ", name " << names[i];
    if (n > counted) break;
    EXPECT_LE(counted, 2) << "the index is built once, of a block and a bitmap";
  }
  EXPECT_TRUE(fellBack);
}

}  // namespace
