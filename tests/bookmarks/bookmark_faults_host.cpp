// Faults only the simulated machine can make: a key refused full access, any one
// Win32 or file call failing.
#include <algorithm>
#include <string>
#include <vector>

#include "bookmark_fixture.h"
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
  EXPECT_EQ(0, state.existingLines.GetSize());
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
  const std::vector<std::string> literals = {kOpen,
                                             Header("Kestrune"),
                                             BookLine("http://a.example/", "Alpha"),
                                             BookLine("http://b.example/", "Bee"),
                                             kEnd,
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

}  // namespace
}  // namespace bmtest
