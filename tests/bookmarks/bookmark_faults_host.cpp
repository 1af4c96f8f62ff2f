// Faults only the simulated machine can make: a key refused full access, any one
// Win32 or file call failing.
#include <algorithm>
#include <string>
#include <vector>

#include "tests/bookmarks/bookmark_fixture.h"
#include "winsim/winsim.h"

namespace bmtest {
namespace {

using Tree = std::vector<std::string>;

TEST_F(BookmarkTest, KeysWithoutFullAccessGiveEmptyPaths) {
  // Windows grants a restricted user read access only; only winsim can refuse here.
  winsim::DenyFullAccess(HKEY_CURRENT_USER, kShellFolders);
  winsim::DenyFullAccess(HKEY_CURRENT_USER, kBookmarkList);
  Run({"FOLDER=Kestrune", "BOOK=http://a.example/, Alpha", "BOOKEND="});
  EXPECT_TRUE(state.favoritesPath.IsEmpty());
  EXPECT_TRUE(state.bookmarkFilePath.IsEmpty());
  EXPECT_EQ("", Block(state.existingLines));
  EXPECT_EQ("", Appended());
  EXPECT_EQ(Tree{}, Machine::ListTree(kFav));
  EXPECT_EQ(0, Machine::OpenKeyHandles());
}

// True when text is some of the literals, each whole, in their order.
bool IsWholeLiteralsInOrder(const std::string& text, const std::vector<std::string>& literals) {
  size_t at = 0;
  for (const std::string& literal : literals) {
    if (text.compare(at, literal.size(), literal) == 0) at += literal.size();
  }
  return at == text.size();
}

TEST_F(BookmarkTest, AnyOneFailedCallLeavesWholeLinesAndNothingOutsideFavorites) {
  // Every call of a run failing in turn is a fault sweep only winsim can make.
  const std::vector<std::string> literals = {
      kOpen, Header("Kestrune"), BookLine("http://a.example/", "Alpha"), BookLine("http://b.example/", "Bee"), kEnd,
      kClose};
  const std::string favRelative = kFav.substr(kRoot.size() + 1) + "\\";
  auto runOnce = [&](long failAt, long* calls) {
    krnhtest::Machine fresh;
    SetUp();
    const Tree before = Machine::ListTree(kRoot);
    const long base = winsim::CallCount();
    if (failAt) winsim::FailCall(base + failAt);
    BookmarkState run;
    LoadExistingBookmarks(run);
    AddBookmarkFolder(run, "Kestrune");
    AddBookmark(run, "http://a.example/, Alpha");
    AddBookmark(run, "http://b.example/, Bee");
    EndBookmarkFolder(run);
    FinishBookmarks(run);
    winsim::FailCall(0);
    if (calls) *calls = winsim::CallCount() - base;

    const std::string failed = failAt ? winsim::CallName(base + failAt) : "none";
    std::string appended = Appended();
    EXPECT_TRUE(IsWholeLiteralsInOrder(appended, literals)) << "failed " << failed << ": " << appended;
    for (const std::string& entry : Machine::ListTree(kRoot)) {
      bool inside = entry.compare(0, favRelative.size(), favRelative) == 0;
      bool known = std::find(before.begin(), before.end(), entry) != before.end();
      EXPECT_TRUE(inside || known) << "failed " << failed << ": " << entry;
    }
    EXPECT_EQ(0, Machine::OpenKeyHandles()) << "failed " << failed;
  };

  long calls = 0;
  runOnce(0, &calls);
  ASSERT_GT(calls, 0);
  for (long n = 1; n <= calls; ++n) {
    SCOPED_TRACE("failing call " + std::to_string(n) + " of the run");
    runOnce(n, nullptr);
  }
}

// A full disk while a shortcut is written: its write (made as it is closed) stores half
// and fails, or the close itself fails. The shortcut is then removed rather than left
// leading to a cut address; the bookmark line is still written whole. (A shortcut that
// was there before was already emptied by the open that replaces it.)
TEST_F(BookmarkTest, ShortcutThatCannotBeWrittenWholeIsRemoved) {
  const std::string shortcut = kFav + "\\Alpha.url";
  const auto run = [&](long failAt) {
    Machine fresh;
    SetUp();
    const long base = winsim::StreamCallCount();
    if (failAt) winsim::FailStreamCall(base + failAt);
    Run({"BOOK=http://www.kestrune.net/welcome/, Alpha"});
    winsim::FailStreamCall(0);
    std::vector<std::string> names;
    for (long n = base + 1; n <= winsim::StreamCallCount(); ++n) names.push_back(winsim::StreamCallName(n));
    return names;
  };
  const std::vector<std::string> calls = run(0);
  ASSERT_EQ(Bytes(shortcut), Shortcut("http://www.kestrune.net/welcome/"));
  int failed = 0;
  for (size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].find(".url") == std::string::npos) continue;
    SCOPED_TRACE(calls[i]);
    ++failed;
    run((long)i + 1);
    EXPECT_FALSE(Machine::Exists(shortcut));
    EXPECT_EQ(BookLine("http://www.kestrune.net/welcome/", "Alpha"), Appended());
  }
  EXPECT_EQ(2, failed) << "the shortcut's write and its close";
}

}  // namespace
}  // namespace bmtest
