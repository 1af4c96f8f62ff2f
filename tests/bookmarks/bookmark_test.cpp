// Bookmark file additions and Favorites shortcuts, driven line by line.
#include <string>
#include <vector>

#include "harness/hardening.h"
#include "platform/files.h"
#include "tests/bookmarks/bookmark_fixture.h"

namespace bmtest {
namespace {

using Tree = std::vector<std::string>;

// ---- A whole run, then the same run again --------------------------------------------

const std::string kFirstRunAppends = kOpen + Header("Kestrune") +
                                     BookLine("http://www.kestrune.example/", "Kestrune Home") +
                                     BookLine("http://help.kestrune.example/support", "Help") + kEnd + kClose;

TEST_F(BookmarkTest, FirstRunAppendsEachLiteralInOrderAndWritesTheShortcuts) {
  // The two names and the folder's header are new to the usual bookmark file, so every step
  // writes: the list opening and header at FOLDER, a line for each BOOK, the folder's end at
  // BOOKEND and the closing at the finish.
  Run({"FOLDER=Kestrune", "BOOK=http://www.kestrune.example/, Kestrune Home",
       "BOOK=http://help.kestrune.example/support, Help", "BOOKEND="});

  EXPECT_EQ(kFirstRunAppends, Appended());
  EXPECT_EQ((Tree{"Kestrune\\", "Kestrune\\Help.url", "Kestrune\\Kestrune Home.url"}), Machine::ListTree(kFav));
  EXPECT_EQ(Shortcut("http://www.kestrune.example/"), Bytes(kFav + "\\Kestrune\\Kestrune Home.url"));
  EXPECT_EQ(Shortcut("http://help.kestrune.example/support"), Bytes(kFav + "\\Kestrune\\Help.url"));
  EXPECT_EQ("", Block(state.existingLines)) << "dropped once the run has ended";
}

TEST_F(BookmarkTest, SecondRunWithTheSameFileAppendsNothingAndWritesTheShortcutsAnew) {
  const std::initializer_list<std::string> lines = {"FOLDER=Kestrune",
                                                    "BOOK=http://www.kestrune.example/, Kestrune Home",
                                                    "BOOK=http://help.kestrune.example/support, Help", "BOOKEND="};
  Run(lines);
  ASSERT_EQ(kFirstRunAppends, Appended());
  // A snapshot of the whole file, since the second run must leave every byte alone, not just add
  // nothing at the end.
  const std::string afterFirst = Bytes(kBookFile);

  // The user spoilt one shortcut and deleted the other meanwhile.
  ASSERT_TRUE(Machine::WriteFile(kFav + "\\Kestrune\\Kestrune Home.url", "stale"));
  ASSERT_EQ(0, RemoveFile((kFav + "\\Kestrune\\Help.url").c_str()));

  // The second run needs a state of its own: the list flag, the open folders and the loaded lines
  // all belong to one run. Its load now reads what the first run wrote, which is how the names are
  // found.
  BookmarkState second;
  LoadExistingBookmarks(second);
  AddBookmarkFolder(second, "Kestrune");
  AddBookmark(second, "http://www.kestrune.example/, Kestrune Home");
  AddBookmark(second, "http://help.kestrune.example/support, Help");
  EndBookmarkFolder(second);
  FinishBookmarks(second);

  EXPECT_EQ(afterFirst, Bytes(kBookFile));
  // With the header already present no list was opened, so the flag still stands and
  // FinishBookmarks has no closing to write. A run that cleared it here would add a stray kClose.
  EXPECT_TRUE(second.listPending);
  // Finding a duplicate holds back only the line in the bookmark file. The shortcuts are written
  // regardless, which repairs the spoilt one and brings back the deleted one.
  EXPECT_EQ(Shortcut("http://www.kestrune.example/"), Bytes(kFav + "\\Kestrune\\Kestrune Home.url"));
  EXPECT_EQ(Shortcut("http://help.kestrune.example/support"), Bytes(kFav + "\\Kestrune\\Help.url"));
}

TEST_F(BookmarkTest, SecondRunWithAFolderNamedWithASlashAppendsNothing) {
  // Also when the joined name already stands in a title: only a header is the folder.
  for (const std::string& title : {std::string(), BookLine("http://k.example/", "KestruneNetwork Home")}) {
    SCOPED_TRACE(title.empty() ? "no such title" : "title holding the joined name");
    // This puts the file back to a known start for each pass; otherwise the second pass would find
    // the header that the first one wrote.
    UseBookmarkFile(kExisting + title);
    // The state is local to the lambda, so each call loads the file afresh. With one shared state
    // the second call would search the lines from before the first and append them again.
    const auto run = [] {
      BookmarkState once;
      LoadExistingBookmarks(once);
      AddBookmarkFolder(once, "Kestrune/Network");
      AddBookmark(once, "http://www.kestrune.example/, Kestrune Home");
      EndBookmarkFolder(once);
      FinishBookmarks(once);
    };
    run();
    // In the second pass the title already holds "KestruneNetwork", yet the header is still
    // expected: the folder search looks for the name in its header form, while a bookmark's name
    // is searched for as bare text.
    EXPECT_EQ(
        kOpen + Header("KestruneNetwork") + BookLine("http://www.kestrune.example/", "Kestrune Home") + kEnd + kClose,
        Appended());
    const std::string afterFirst = Bytes(kBookFile);
    run();
    EXPECT_EQ(afterFirst, Bytes(kBookFile));
  }
}

// Every literal is on disk as soon as its step returns: the file is opened and closed
// around each one and never held between lines.
TEST_F(BookmarkTest, EachLiteralIsWrittenAndClosedWithinItsStep) {
  LoadExistingBookmarks(state);
  // The expected text grows with each step and is compared after it, so a literal written late,
  // early or twice fails at the step that caused it rather than at the end.
  std::string expected;
  AddBookmarkFolder(state, "Kestrune");
  expected += kOpen + Header("Kestrune");
  EXPECT_EQ(expected, Appended());
  AddBookmark(state, "http://a.example/, Alpha");
  expected += BookLine("http://a.example/", "Alpha");
  EXPECT_EQ(expected, Appended());
  EXPECT_EQ(Shortcut("http://a.example/"), Bytes(kFav + "\\Kestrune\\Alpha.url"));
  EndBookmarkFolder(state);
  expected += kEnd;
  EXPECT_EQ(expected, Appended());
  FinishBookmarks(state);
  // The list's closing waits for the finish, because more folders could still follow the end of
  // this one.
  expected += kClose;
  EXPECT_EQ(expected, Appended());
}

TEST_F(BookmarkTest, LoadReadsBothPathsAndEveryLineAsItStands) {
  // The sample has CR LF ends, an empty line, a repeated line and a last line without an end. All
  // must survive loading: the search takes in every line, and repeats are not folded together.
  UseBookmarkFile("one\r\n\r\none\r\nlast without end");
  LoadExistingBookmarks(state);
  EXPECT_EQ(kFav, std::string(state.favoritesPath));
  EXPECT_EQ(kBookFile, std::string(state.bookmarkFilePath));
  // Each line's text with its newline; the last, which has none, with a NUL.
  EXPECT_EQ(std::string("one\n\none\nlast without end\0", 26), Block(state.existingLines));
  // These are the values a run starts from: the list not yet opened, no duplicate seen, and no
  // folder, so a bookmark that comes first goes into Favorites itself.
  EXPECT_TRUE(state.listPending);
  EXPECT_FALSE(state.duplicateFound);
  EXPECT_TRUE(state.currentFolder.IsEmpty());
  if (krnhtest::OnHost()) {
    EXPECT_EQ(0, Machine::OpenKeyHandles());
  }
}

// ---- "BOOK=" values --------------------------------------------------------------

struct BookCase {
  const char* label;
  const char* existing;  // null: the usual bookmark file
  const char* value;
  const char* shortcut;  // file in Favorites; null: none
  const char* url;       // the shortcut's and the bookmark line's URL
  const char* name;      // the bookmark line's name; null: no line
};

// The URL ends at the first comma and the name starts two characters after it, whatever the
// skipped character is. So ",Alpha" gives "lpha", and "?q=1,2, Alpha" gives the URL up to "q=1"
// and the name ", Alpha". A value that ends at the comma or one character later has an empty name.
// An empty name is found in any file with at least one line, so it counts as a duplicate in the
// usual file, while in an empty file nothing holds it and the line is written.
const BookCase kBookCases[] = {
    {"BlankAfterComma", nullptr, "http://a.example/, Alpha", "Alpha.url", "http://a.example/", "Alpha"},
    {"NoBlankLosesFirstLetter", nullptr, "http://a.example/,Alpha", "lpha.url", "http://a.example/", "lpha"},
    {"NoComma", nullptr, "http://a.example/ Alpha", nullptr, nullptr, nullptr},
    {"EndsAtComma", nullptr, "http://a.example/,", ".url", "http://a.example/", nullptr},
    {"EndsOneAfterComma", nullptr, "http://a.example/, ", ".url", "http://a.example/", nullptr},
    {"EmptyNameInEmptyFile", "", "http://a.example/,", ".url", "http://a.example/", ""},
    {"StartsWithComma", nullptr, ", Alpha", "Alpha.url", "", "Alpha"},
    {"UrlWithComma", nullptr, "http://a.example/?q=1,2, Alpha", ", Alpha.url", "http://a.example/?q=1", ", Alpha"},
    {"NameWithPercent", nullptr, "http://a.example/%41, 100%s %n", "100%s %n.url", "http://a.example/%41", "100%s %n"},
};

class BookValue : public BookmarkTest, public ::testing::WithParamInterface<BookCase> {};

TEST_P(BookValue, WritesShortcutAndLineAsTheValueSays) {
  const BookCase& c = GetParam();
  // Null keeps the usual bookmark file, while an empty string really empties it; the empty-name
  // cases differ by just this.
  if (c.existing) UseBookmarkFile(c.existing);
  LoadExistingBookmarks(state);
  AddBookmark(state, c.value);

  if (c.shortcut) {
    // The whole tree is compared, so a second file made by mistake fails too.
    EXPECT_EQ(Tree{c.shortcut}, Machine::ListTree(kFav));
    EXPECT_EQ(Shortcut(c.url), Bytes(kFav + "\\" + c.shortcut));
  } else {
    EXPECT_EQ(Tree{}, Machine::ListTree(kFav));
  }
  EXPECT_EQ(c.name ? BookLine(c.url, c.name) : "", Appended());
  // The flag is expected exactly where a shortcut was written but no line. Without a comma nothing
  // is searched, and the flag keeps the false it started with.
  EXPECT_EQ(c.shortcut && !c.name, state.duplicateFound);
}

INSTANTIATE_TEST_SUITE_P(Values, BookValue, ::testing::ValuesIn(kBookCases),
                         [](const ::testing::TestParamInfo<BookCase>& info) { return info.param.label; });

TEST_F(BookmarkTest, BookWithoutCommaLeavesTheDuplicateFlagAsItWas) {
  LoadExistingBookmarks(state);
  // Both starting values are tried, because a call that always cleared or always set the flag
  // would pass with one of them.
  for (bool before : {false, true}) {
    state.duplicateFound = before;
    AddBookmark(state, "http://a.example/ Alpha");
    EXPECT_EQ(before, state.duplicateFound);
  }
  EXPECT_EQ("", Appended());
}

// ---- "FOLDER=" values ------------------------------------------------------------

struct FolderCase {
  const char* label;
  const char* extraLine;  // added to the usual bookmark file; null: none
  const char* value;
  const char* directory;  // made under Favorites; null: none
  const char* header;     // null: no header
  bool listOpened;
  const char* shortcut;  // where "BOOK=http://b.example/, Bee" lands; null: nowhere
};

// Only the first "/" is taken out: "Kes/trune" becomes "Kestrune", but "Kes/tr/une" becomes
// "Kestr/une", which still holds a "/" and so gets no directory. An unusable folder leaves its
// bookmark without a shortcut instead of letting it fall into Favorites. The joined name is what
// counts for the search, so "./." is judged as "..". An empty value and "/" both end with an empty
// name, but only "/" goes on to a header, because the value is tested for emptiness before the
// slash is removed.
const FolderCase kFolderCases[] = {
    {"Plain", nullptr, "Kestrune", "Kestrune", "Kestrune", true, "Kestrune\\Bee.url"},
    {"OneSlashIsRemoved", nullptr, "Kes/trune", "Kestrune", "Kestrune", true, "Kestrune\\Bee.url"},
    // The search is for the header the folder is written with, so an earlier run's is found.
    {"JoinedNameAlreadyPresent", "<DT><H3>Kestrune</H3>\r\n", "Kes/trune", "Kestrune", nullptr, false,
     "Kestrune\\Bee.url"},
    // As the browser saves the file, with attributes in the header.
    {"HeaderWithAttributes", "<DT><H3 ADD_DATE=\"915148800\">Kestrune</H3>\r\n", "Kes/trune", "Kestrune", nullptr,
     false, "Kestrune\\Bee.url"},
    // The subscriber's own folder of the name as written is another folder than the joined one.
    {"NameWithSlashAlreadyPresent", "<DT><H3>Kes/trune</H3>\r\n", "Kes/trune", "Kestrune", "Kestrune", true,
     "Kestrune\\Bee.url"},
    // A name in a title, or at the end of another folder's name, is no header: the folder is new.
    {"JoinedNameOnlyInATitle", "    <DT><A HREF=\"http://k.example/\">Kestrune Home</A>\r\n", "Kes/trune", "Kestrune",
     "Kestrune", true, "Kestrune\\Bee.url"},
    {"NameOnlyInATitle", "    <DT><A HREF=\"http://k.example/\">Old Kestrune</A>\r\n", "Kestrune", "Kestrune",
     "Kestrune", true, "Kestrune\\Bee.url"},
    {"NameEndsAnotherHeader", "<DT><H3>Old Kestrune</H3><DL><P>\r\n", "Kestrune", "Kestrune", "Kestrune", true,
     "Kestrune\\Bee.url"},
    // Windows drops a folder's trailing dots and blanks: the directory and the paths below
    // it go without them, the header keeps the name as written.
    {"TrailingDot", nullptr, "Kestrune Inc.", "Kestrune Inc", "Kestrune Inc.", true, "Kestrune Inc\\Bee.url"},
    {"TrailingBlank", nullptr, "Sp ", "Sp", "Sp ", true, "Sp\\Bee.url"},
    {"TrailingDotsAndBlanks", nullptr, "Net. . ", "Net", "Net. . ", true, "Net\\Bee.url"},
    {"SlashThenTrailingDot", nullptr, "Kes/trune.", "Kestrune", "Kestrune.", true, "Kestrune\\Bee.url"},
    {"NothingLeftOfDotsAndBlanks", nullptr, ". . .", nullptr, ". . .", true, nullptr},
    {"SecondSlash", nullptr, "Kes/tr/une", nullptr, "Kestr/une", true, nullptr},
    {"Backslash", nullptr, "Kes\\trune", nullptr, "Kes\\trune", true, nullptr},
    {"Colon", nullptr, "Kes:trune", nullptr, "Kes:trune", true, nullptr},
    {"DotDot", nullptr, "..", nullptr, "..", true, nullptr},
    {"SlashMakesDotDot", nullptr, "./.", nullptr, "..", true, nullptr},
    // "." stands in the bookmark file ("old.example"), but no header of that name does.
    {"Dot", nullptr, ".", nullptr, ".", true, nullptr},
    // No name, no header: nothing to open a list for or to end.
    {"EmptyFirstFolder", nullptr, "", nullptr, nullptr, false, "Bee.url"},
    // The name left is empty: no directory, and the header as the name leaves it.
    {"OnlySlash", nullptr, "/", nullptr, "", true, "Bee.url"},
    {"OnlySlashHeaderPresent", "<DT><H3></H3><DL><P>\r\n", "/", nullptr, nullptr, false, "Bee.url"},
};

class FolderValue : public BookmarkTest, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(FolderValue, MakesDirectoryHeaderAndShortcutsAsTheNameAllows) {
  const FolderCase& c = GetParam();
  // The extra line is added after the usual contents, so each case also shows that those contents
  // do not match the folder's name.
  if (c.extraLine) UseBookmarkFile(kExisting + c.extraLine);
  Run({std::string("FOLDER=") + c.value, "BOOK=http://b.example/, Bee", "BOOKEND="});

  // The expectation follows the order of writing. Header and end come as a pair, as do the list's
  // opening and closing; the bookmark's line is there in every case, even when its shortcut has
  // nowhere to go.
  std::string expected;
  if (c.listOpened) expected += kOpen;
  if (c.header) expected += Header(c.header);
  expected += BookLine("http://b.example/", "Bee");
  if (c.header) expected += kEnd;
  if (c.listOpened) expected += kClose;
  EXPECT_EQ(expected, Appended());

  // The directory stands before the file inside it, as ListTree gives them, with a trailing
  // backslash marking a directory.
  Tree tree;
  if (c.directory) tree.push_back(std::string(c.directory) + "\\");
  if (c.shortcut) tree.push_back(c.shortcut);
  EXPECT_EQ(tree, Machine::ListTree(kFav));
  if (c.shortcut) {
    EXPECT_EQ(Shortcut("http://b.example/"), Bytes(kFav + "\\" + c.shortcut));
  }
}

INSTANTIATE_TEST_SUITE_P(Values, FolderValue, ::testing::ValuesIn(kFolderCases),
                         [](const ::testing::TestParamInfo<FolderCase>& info) { return info.param.label; });

TEST_F(BookmarkTest, ExistingFolderDirectoryIsKeptWithItsFiles) {
  // The directory exists but the bookmark file has no such header. The two are judged apart: the
  // directory is used as it is, and the header is still written.
  ASSERT_TRUE(Machine::MakeDirs(kFav + "\\Kestrune"));
  ASSERT_TRUE(Machine::WriteFile(kFav + "\\Kestrune\\Mine.url", "mine"));
  Run({"FOLDER=Kestrune", "BOOK=http://b.example/, Bee", "BOOKEND="});
  EXPECT_EQ((Tree{"Kestrune\\", "Kestrune\\Bee.url", "Kestrune\\Mine.url"}), Machine::ListTree(kFav));
  EXPECT_EQ("mine", Bytes(kFav + "\\Kestrune\\Mine.url"));
  EXPECT_EQ(kOpen + Header("Kestrune") + BookLine("http://b.example/", "Bee") + kEnd + kClose, Appended());
}

// ---- What the duplicate search decides -------------------------------------------

// ---- Folder blocks: each folder by its own header ------------------------------------

struct BlockCase {
  const char* label;
  std::string existing;  // added to the usual bookmark file
  std::vector<std::string> lines;
  std::string appended;
};

// Bookmark lines shared by the cases below; kB also serves as existing content, which makes "Bee"
// a duplicate.
const std::string kA = BookLine("http://a.example/", "Alpha");
const std::string kB = BookLine("http://b.example/", "Bee");
const std::string kC = BookLine("http://c.example/", "Cee");

// Opens the given number of folders one inside the other, puts one bookmark in the innermost and
// closes them all. Nested(2) gives F0, F1, the bookmark and two folder ends.
std::vector<std::string> Nested(int depth) {
  std::vector<std::string> lines;
  for (int i = 0; i < depth; ++i) lines.push_back("FOLDER=F" + std::to_string(i));
  lines.push_back("BOOK=http://a.example/, Alpha");
  for (int i = 0; i < depth; ++i) lines.push_back("BOOKEND=");
  return lines;
}
// What Nested adds when only the first "written" folders get a header. The bookmark's line is
// there whatever the depth, and the ends number as many as the headers.
std::string NestedAppends(int written) {
  std::string out = kOpen;
  for (int i = 0; i < written; ++i) out += Header("F" + std::to_string(i));
  out += kA;
  for (int i = 0; i < written; ++i) out += kEnd;
  return out + kClose;
}

// Each open folder has to remember whether this run wrote its header, since only then does its end
// write kEnd. With Old inside a new Kestrune, the first BOOKEND ends Old silently and the second
// writes the one kEnd. The list is opened before the first header written, not before the first
// folder: with Old present and Kestrune new, the output is kA, then kOpen and the header. It is
// closed once at the finish, after any folders the file left open. Whether a bookmark was a
// duplicate has no say in any of this.
const BlockCase kBlockCases[] = {
    {"LastBookmarkPresentStillEndsTheFolder",
     kB,
     {"FOLDER=Kestrune", "BOOK=http://a.example/, Alpha", "BOOK=http://b.example/, Bee", "BOOKEND="},
     kOpen + Header("Kestrune") + kA + kEnd + kClose},
    {"SecondFolderAfterAPresentBookmarkGetsItsHeader",
     kB,
     {"FOLDER=One", "BOOK=http://a.example/, Alpha", "BOOK=http://b.example/, Bee", "BOOKEND=", "FOLDER=Two",
      "BOOK=http://c.example/, Cee", "BOOKEND="},
     kOpen + Header("One") + kA + kEnd + Header("Two") + kC + kEnd + kClose},
    {"OnlyBookmarkPresentStillWritesTheNextHeader",
     kB,
     {"FOLDER=One", "BOOK=http://b.example/, Bee", "BOOKEND=", "FOLDER=Two", "BOOK=http://c.example/, Cee", "BOOKEND="},
     kOpen + Header("One") + kEnd + Header("Two") + kC + kEnd + kClose},
    {"TwoNewFolders",
     "",
     {"FOLDER=One", "BOOK=http://a.example/, Alpha", "BOOKEND=", "FOLDER=Two", "BOOK=http://c.example/, Cee",
      "BOOKEND="},
     kOpen + Header("One") + kA + kEnd + Header("Two") + kC + kEnd + kClose},
    // The folder is the file's own: its new bookmark goes at the end, with no end after it.
    {"PresentFolderGetsNoEnd",
     "<DT><H3>Old Folder</H3><DL><P>\r\n",
     {"FOLDER=Old Folder", "BOOK=http://a.example/, Alpha", "BOOKEND="},
     kA},
    {"PresentFolderThenNewOne",
     "<DT><H3>Old</H3><DL><P>\r\n",
     {"FOLDER=Old", "BOOK=http://a.example/, Alpha", "BOOKEND=", "FOLDER=Kestrune", "BOOK=http://c.example/, Cee",
      "BOOKEND="},
     kA + kOpen + Header("Kestrune") + kC + kEnd + kClose},
    {"NewFolderThenPresentOne",
     "<DT><H3>Old</H3><DL><P>\r\n",
     {"FOLDER=Kestrune", "BOOK=http://c.example/, Cee", "BOOKEND=", "FOLDER=Old", "BOOK=http://a.example/, Alpha",
      "BOOKEND="},
     kOpen + Header("Kestrune") + kC + kEnd + kA + kClose},
    {"FolderNameInATitleIsNoHeader",
     "    <DT><A HREF=\"http://h.example/\">Old Home</A>\r\n",
     {"FOLDER=Home", "BOOK=http://a.example/, Alpha", "BOOKEND="},
     kOpen + Header("Home") + kA + kEnd + kClose},
    {"SavedHeaderWithAttributes",
     "<DT><H3 ADD_DATE=\"915148800\">KestLinks</H3>\r\n",
     {"FOLDER=Kest/Links", "BOOK=http://a.example/, Alpha", "BOOKEND="},
     kA},
    {"FolderEndWithoutAFolder", "", {"BOOK=http://a.example/, Alpha", "BOOKEND="}, kA},
    {"RepeatedFolderEnds",
     "",
     {"FOLDER=One", "BOOK=http://a.example/, Alpha", "BOOKEND=", "BOOKEND="},
     kOpen + Header("One") + kA + kEnd + kClose},
    {"EmptyFolderNameGetsNoEnd", "", {"FOLDER=", "BOOK=http://a.example/, Alpha", "BOOKEND="}, kA},
    // A folder begun inside another stays inside it, as the file's order says.
    {"NestedFolders", "", Nested(2), NestedAppends(2)},
    {"PresentFolderInsideANewOne",
     "<DT><H3>Old</H3><DL><P>\r\n",
     {"FOLDER=Kestrune", "FOLDER=Old", "BOOK=http://a.example/, Alpha", "BOOKEND=", "BOOKEND="},
     kOpen + Header("Kestrune") + kA + kEnd + kClose},
    // The run ends what the file left open.
    {"FolderNeverEnded",
     "",
     {"FOLDER=One", "BOOK=http://a.example/, Alpha"},
     kOpen + Header("One") + kA + kEnd + kClose},
    {"TwoFoldersNeverEnded",
     "",
     {"FOLDER=One", "FOLDER=Two", "BOOK=http://a.example/, Alpha"},
     kOpen + Header("One") + Header("Two") + kA + kEnd + kEnd + kClose},
    // Past the depth the run keeps, folders get neither header nor end.
    {"DeeperThanKept", "", Nested(kMaxOpenFolders + 3), NestedAppends(kMaxOpenFolders)},
};

class FolderBlock : public BookmarkTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(FolderBlock, AppendsBalancedBlocksOnceAndNothingOnTheSecondRun) {
  const BlockCase& c = GetParam();
  UseBookmarkFile(kExisting + c.existing);
  Run(c.lines);
  EXPECT_EQ(c.appended, Appended());
  // This checks the pairing of headers and ends by itself, so a mistake in a case's expected text
  // cannot hide an unbalanced result.
  EXPECT_TRUE(hardening::FolderBlocksBalanced(Appended())) << Appended();
  const std::string afterFirst = Bytes(kBookFile);
  // For the deepest case this run also shows that folders already present take up depth. If they
  // did not, the three folders past the limit would find room now and have their headers written.
  Run(c.lines);
  EXPECT_EQ(afterFirst, Bytes(kBookFile)) << "the second run appended";
}

INSTANTIATE_TEST_SUITE_P(Cases, FolderBlock, ::testing::ValuesIn(kBlockCases),
                         [](const ::testing::TestParamInfo<BlockCase>& info) { return info.param.label; });

TEST_F(BookmarkTest, BookAfterFolderEndStillGoesIntoTheLatestFolder) {
  // Ending a folder closes its block in the bookmark file but does not reset the current folder.
  // Bee's line therefore comes after kEnd, while its shortcut still goes into the Kestrune
  // directory; only another FOLDER line changes that.
  Run({"FOLDER=Kestrune", "BOOK=http://a.example/, Alpha", "BOOKEND=", "BOOK=http://b.example/, Bee"});
  EXPECT_EQ(kOpen + Header("Kestrune") + BookLine("http://a.example/", "Alpha") + kEnd +
                BookLine("http://b.example/", "Bee") + kClose,
            Appended());
  EXPECT_EQ((Tree{"Kestrune\\", "Kestrune\\Alpha.url", "Kestrune\\Bee.url"}), Machine::ListTree(kFav));
}

TEST_F(BookmarkTest, SameNameTwiceApartWritesTwoLinesAndTheLaterShortcut) {
  // The second "Same" is not a duplicate, because the search covers the lines loaded at the start
  // and not the one this run has just added. In Favorites both names lead to one file, so the
  // later URL replaces the earlier.
  Run({"BOOK=http://one.example/, Same", "BOOK=http://a.example/, Alpha", "BOOK=http://two.example/, Same"});
  EXPECT_EQ(BookLine("http://one.example/", "Same") + BookLine("http://a.example/", "Alpha") +
                BookLine("http://two.example/", "Same"),
            Appended());
  EXPECT_EQ(Shortcut("http://two.example/"), Bytes(kFav + "\\Same.url"));
}

TEST_F(BookmarkTest, NameInsideAUrlOrAnotherTitleCountsAsPresent) {
  // "Alpha" stands only in a URL's path and "Bee" only inside a longer title. The search for a
  // bookmark is a plain substring search over the line, so either is enough.
  UseBookmarkFile(kExisting + "    <DT><A HREF=\"http://x.example/Alpha/\">Zed</A>\r\n" +
                  "    <DT><A HREF=\"http://y.example/\">The Bee Page</A>\r\n");
  LoadExistingBookmarks(state);
  AddBookmark(state, "http://a.example/, Alpha");
  EXPECT_TRUE(state.duplicateFound);
  AddBookmark(state, "http://b.example/, Bee");
  EXPECT_TRUE(state.duplicateFound);
  // Only the name is searched: a URL already there under another name is added again.
  AddBookmark(state, "http://old.example/news/, Fresh News");
  // The flag goes back to false here, so each search sets it anew and an earlier duplicate does
  // not hold back later bookmarks.
  EXPECT_FALSE(state.duplicateFound);
  EXPECT_EQ(BookLine("http://old.example/news/", "Fresh News"), Appended());
  // All three shortcuts exist, the two duplicates' included.
  EXPECT_EQ((Tree{"Alpha.url", "Bee.url", "Fresh News.url"}), Machine::ListTree(kFav));
}

TEST_F(BookmarkTest, NulEndsTheTextOfABookmarkFileLine) {
  // Searched as read: the text before the NUL, nothing after it on that line.
  const std::string kept = "    <DT><A HREF=\"http://a.example/\">Alpha</A>";
  // The NUL is added as a string of length one, since inside a literal it would end the text there
  // and " Bee" would never reach the file.
  UseBookmarkFile(kExisting + kept + std::string(1, '\0') + " Bee\r\n" + BookLine("http://c.example/", "Cee"));
  LoadExistingBookmarks(state);
  // In the block the NUL stands where the line's newline would be, and " Bee" is gone together
  // with its line end. The next line follows directly.
  EXPECT_EQ(AsRead(kExisting) + kept + std::string(1, '\0') + AsRead(BookLine("http://c.example/", "Cee")),
            Block(state.existingLines));
  AddBookmark(state, "http://a.example/, Alpha");
  EXPECT_TRUE(state.duplicateFound);
  // "Bee" stood only after the NUL, so it is not found and its line is written.
  AddBookmark(state, "http://b.example/, Bee");
  EXPECT_FALSE(state.duplicateFound);
  AddBookmark(state, "http://c.example/, Cee");
  EXPECT_TRUE(state.duplicateFound) << "the line after it is read as usual";
  EXPECT_EQ(BookLine("http://b.example/", "Bee"), Appended());
}

TEST_F(BookmarkTest, SearchIsCaseSensitive) {
  // The title differs from the name only in case, so the line is added although a reader would
  // call it the same bookmark.
  UseBookmarkFile(kExisting + "    <DT><A HREF=\"http://x.example/\">ALPHA</A>\r\n");
  Run({"BOOK=http://a.example/, Alpha"});
  EXPECT_EQ(BookLine("http://a.example/", "Alpha"), Appended());
}

TEST_F(BookmarkTest, LinesAppendedDuringTheRunAreNotSearched) {
  // The bookmark has the same name as the folder whose header was written two steps before. It is
  // still added, because the loaded lines are not updated as the run writes.
  Run({"FOLDER=Kestrune", "BOOK=http://a.example/, Alpha", "BOOK=http://b.example/, Kestrune", "BOOKEND="});
  EXPECT_EQ(kOpen + Header("Kestrune") + BookLine("http://a.example/", "Alpha") +
                BookLine("http://b.example/", "Kestrune") + kEnd + kClose,
            Appended());
}

// Lines are kept whole, so a name is found wherever it stands in a long line, also
// across the place where a 498-character read would have cut it.
struct LongLineCase {
  const char* label;
  size_t at;
};
// The text put into the line is 12 characters long. From 490 it covers 490 to 501 and so lies
// across 498; from 4988 it ends with the line's last character, 4999.
const LongLineCase kLongLineCases[] = {{"Far", 4900}, {"AcrossFirstCut", 490}, {"AtTheEnd", 4988}};

class LongLine : public BookmarkTest, public ::testing::WithParamInterface<LongLineCase> {};

TEST_P(LongLine, NameIsFoundAnywhereInIt) {
  std::string line(5000, 'x');
  const std::string header = ">Needle</H3>";
  // It replaces as many characters as it holds, so the line stays 5000 long and the positions in
  // the table keep their meaning.
  line.replace(GetParam().at, header.size(), header);
  UseBookmarkFile(kExisting + line + "\r\n");
  LoadExistingBookmarks(state);
  EXPECT_EQ(AsRead(kExisting) + line + "\n", Block(state.existingLines));

  AddBookmarkFolder(state, "Needle");  // present: no list line, no header
  // The bookmark's name is found inside the folder's header text, so one place in the line answers
  // both searches.
  AddBookmark(state, "http://n.example/, Needle");
  EXPECT_TRUE(state.duplicateFound);
  EndBookmarkFolder(state);
  FinishBookmarks(state);
  // With the folder and the bookmark both present, neither an end nor a closing may appear: each
  // belongs to something this run would have had to write first.
  EXPECT_EQ("", Appended());
  EXPECT_EQ((Tree{"Needle\\", "Needle\\Needle.url"}), Machine::ListTree(kFav));
}

INSTANTIATE_TEST_SUITE_P(Positions, LongLine, ::testing::ValuesIn(kLongLineCases),
                         [](const ::testing::TestParamInfo<LongLineCase>& info) { return info.param.label; });

// ---- Missing registry values and files -------------------------------------------

TEST_F(BookmarkTest, NoFavoritesValueWritesNoShortcutAndNoBookmarkLine) {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyA(HKEY_CURRENT_USER, kShellFolders, &key));
  ASSERT_EQ(ERROR_SUCCESS, RegDeleteValueA(key, "Favorites"));
  RegCloseKey(key);

  Run({"FOLDER=Kestrune", "BOOK=http://a.example/, Alpha", "BOOKEND="});
  // An empty path leaves nothing to build a shortcut from, and the bookmark step then writes no
  // line either. The folder step does not depend on it.
  EXPECT_TRUE(state.favoritesPath.IsEmpty());
  // The folder's list line and header still go in; the bookmark does not.
  EXPECT_EQ(kOpen + Header("Kestrune") + kEnd + kClose, Appended());
  EXPECT_EQ(Tree{}, Machine::ListTree(kFav));
}

TEST_F(BookmarkTest, NoBookmarkFileLocationAppendsNothingButMakesDirectoriesAndShortcuts) {
  // The order matters: the first pass removes only the value and needs its key, while the second
  // removes the key above it with all it holds.
  for (bool keyToo : {false, true}) {
    SCOPED_TRACE(keyToo ? "no Bookmark List key" : "no File Location value");
    if (keyToo) {
      ASSERT_TRUE(Machine::DeleteTree(HKEY_CURRENT_USER, "Software\\Netscape"));
    } else {
      HKEY key = nullptr;
      ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyA(HKEY_CURRENT_USER, kBookmarkList, &key));
      ASSERT_EQ(ERROR_SUCCESS, RegDeleteValueA(key, "File Location"));
      RegCloseKey(key);
    }
    // A state for each pass, so that the second does not work with paths found by the first.
    BookmarkState run;
    LoadExistingBookmarks(run);
    EXPECT_TRUE(run.bookmarkFilePath.IsEmpty());
    EXPECT_EQ("", Block(run.existingLines));
    AddBookmarkFolder(run, "Kestrune");
    AddBookmark(run, "http://a.example/, Alpha");
    EndBookmarkFolder(run);
    FinishBookmarks(run);
    // No header could be written, so the list was never opened and the flag still stands.
    EXPECT_TRUE(run.listPending);
    // Compared with the usual contents directly: the file still exists, but nothing leads to it
    // any more, so it must stay as it was.
    EXPECT_EQ(kExisting, Bytes(kBookFile));
    EXPECT_EQ((Tree{"Kestrune\\", "Kestrune\\Alpha.url"}), Machine::ListTree(kFav));
    EXPECT_EQ(Shortcut("http://a.example/"), Bytes(kFav + "\\Kestrune\\Alpha.url"));
  }
}

TEST_F(BookmarkTest, LocationOfAMissingFileIsCreatedByTheFirstAddition) {
  ASSERT_EQ(0, RemoveFile(kBookFile.c_str()));
  // The file now starts from nothing, so the contents that additions are measured against must be
  // empty as well.
  original_.clear();
  // A missing file loads as no lines, so nothing is a duplicate, and the first write creates the
  // file with the list's opening at its start.
  Run({"FOLDER=Kestrune", "BOOK=http://a.example/, Alpha", "BOOKEND="});
  EXPECT_EQ(kOpen + Header("Kestrune") + BookLine("http://a.example/", "Alpha") + kEnd + kClose, Appended());
}

TEST_F(BookmarkTest, BookmarkFileThatCannotBeOpenedIsTriedAgainAtTheNextFolder) {
  const std::string dir = kRoot + "\\Later";
  const std::string file = dir + "\\bookmark.htm";
  // The location names a file in a directory that does not exist yet, so opening it for writing
  // fails until the directory is made below.
  ASSERT_TRUE(Machine::SetString(HKEY_CURRENT_USER, kBookmarkList, "File Location", file));
  LoadExistingBookmarks(state);
  AddBookmarkFolder(state, "One");
  // The flag may be cleared only when the opening was really written. Otherwise folder Two would
  // add its header with no list around it.
  EXPECT_TRUE(state.listPending);
  AddBookmark(state, "http://a.example/, Alpha");
  EndBookmarkFolder(state);
  EXPECT_FALSE(Machine::Exists(file));

  ASSERT_TRUE(Machine::MakeDirs(dir));
  // The open is tried again in the same run, without another load. What failed before is not made
  // up for: One's header, its bookmark and its end stay out of the file.
  AddBookmarkFolder(state, "Two");
  EXPECT_FALSE(state.listPending);
  AddBookmark(state, "http://b.example/, Bee");
  EndBookmarkFolder(state);
  FinishBookmarks(state);
  // Read from the new location directly, since the fixture's usual file is not the one written
  // here.
  EXPECT_EQ(kOpen + Header("Two") + BookLine("http://b.example/", "Bee") + kEnd + kClose, Bytes(file));
  // The shortcuts do not depend on the bookmark file, so folder One has its own although none of
  // its lines were written.
  EXPECT_EQ((Tree{"One\\", "One\\Alpha.url", "Two\\", "Two\\Bee.url"}), Machine::ListTree(kFav));
}

TEST_F(BookmarkTest, FavoritesFolderThatDoesNotExistGetsNothing) {
  const std::string missing = kRoot + "\\Gone\\Favorites";
  // The path is set but leads nowhere. Unlike a missing value, this does not hold back the
  // bookmark lines; only the directory and the shortcuts fail.
  ASSERT_TRUE(Machine::SetString(HKEY_CURRENT_USER, kShellFolders, "Favorites", missing));
  Run({"FOLDER=Kestrune", "BOOK=http://a.example/, Alpha", "BOOKEND=", "BOOK=http://b.example/, Bee"});
  // Not even the parent may appear: the run makes the folder named in the file, never the path
  // that leads to Favorites.
  EXPECT_FALSE(Machine::Exists(kRoot + "\\Gone"));
  EXPECT_EQ(kOpen + Header("Kestrune") + BookLine("http://a.example/", "Alpha") + kEnd +
                BookLine("http://b.example/", "Bee") + kClose,
            Appended());
}

// ---- Registry values that do not fit or do not end ---------------------------------

struct ValueCase {
  const char* label;
  DWORD type;
  std::string bytes;
  std::string expected;
};

class FavoritesValue : public BookmarkTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(FavoritesValue, IsReadWithinItsBuffer) {
  const ValueCase& c = GetParam();
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyA(HKEY_CURRENT_USER, kShellFolders, &key));
  // The size is given as it is, with no NUL added, because some cases depend on the stored value
  // lacking one.
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "Favorites", 0, c.type, reinterpret_cast<const BYTE*>(c.bytes.data()),
                                          (DWORD)c.bytes.size()));
  RegCloseKey(key);
  LoadExistingBookmarks(state);
  EXPECT_EQ(c.expected, std::string(state.favoritesPath));
  // The string's own count is checked too, so that characters kept after an embedded NUL would
  // show.
  EXPECT_EQ((int)c.expected.size(), state.favoritesPath.GetLength());
  if (krnhtest::OnHost()) {
    EXPECT_EQ(0, Machine::OpenKeyHandles());
  }
}

const std::string kThousand(1000, 'A');
// A value of 1000 bytes is taken whole even with no NUL at its end. Text of 1000 characters with
// its NUL is 1001 bytes and gives an empty path instead of a shortened one, which could name
// another directory. A NUL inside ends the path: of the 11 bytes in "C:\Fav", NUL, "junk", the
// first 6 remain.
INSTANTIATE_TEST_SUITE_P(
    Values, FavoritesValue,
    ::testing::Values(ValueCase{"ThousandBytesNoNul", REG_BINARY, kThousand, kThousand},
                      ValueCase{"TextWithoutNul", REG_SZ, std::string(999, 'A'), std::string(999, 'A')},
                      ValueCase{"TooLong", REG_SZ, std::string(1000, 'A') + std::string(1, '\0'), ""},
                      ValueCase{"EmbeddedNul", REG_BINARY, std::string("C:\\Fav\0junk", 11), "C:\\Fav"},
                      ValueCase{"Empty", REG_SZ, std::string(1, '\0'), ""}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return info.param.label; });

// ---- Paths that do not fit their buffer --------------------------------------------

// kFav + "\\" + folder + "\\" + name + ".url" with the name chosen to make it this long.
std::string NameForShortcutPath(size_t pathLength, const std::string& folder) {
  // Counts both separators, also when the folder is empty, and 4 for ".url". The length asked for
  // must be at least this sum: the subtraction is unsigned and would wrap to a huge count.
  size_t fixed = kFav.size() + 1 + folder.size() + 1 + 4;
  return std::string(pathLength - fixed, 'n');
}

TEST_F(BookmarkTest, ShortcutPathOfTwoHundredFiftyNineCharactersIsWritten) {
  // 259 characters and the ending NUL fill a Windows path buffer of 260 exactly, so this is the
  // longest path that must still work.
  const std::string name = NameForShortcutPath(259, "");
  Run({"BOOK=http://a.example/, " + name});
  EXPECT_EQ(Tree{name + ".url"}, Machine::ListTree(kFav));
  EXPECT_EQ(BookLine("http://a.example/", name), Appended());
}

TEST_F(BookmarkTest, OverlongShortcutPathIsSkippedNotCut) {
  // The lengths must rise. Each pass loads the file again, and the names are runs of one letter,
  // so a shorter name after a longer one would be found inside it and its line left out.
  for (size_t length : {260u, 261u, 300u}) {
    const std::string name = NameForShortcutPath(length, "");
    BookmarkState run;
    LoadExistingBookmarks(run);
    AddBookmark(run, ("http://a.example/, " + name).c_str());
  }
  // A name cut to fit would show here as a file, so the empty tree rules out shortening as well as
  // writing.
  EXPECT_EQ(Tree{}, Machine::ListTree(kFav));
  // The bookmark lines are written all the same.
  EXPECT_EQ(BookLine("http://a.example/", NameForShortcutPath(260, "")) +
                BookLine("http://a.example/", NameForShortcutPath(261, "")) +
                BookLine("http://a.example/", NameForShortcutPath(300, "")),
            Appended());
}

TEST_F(BookmarkTest, OverlongShortcutPathInAFolderIsSkipped) {
  const std::string folder(100, 'f');
  const std::string name = NameForShortcutPath(260, folder);
  // The second bookmark shows that the skipping is decided for each shortcut: the folder stays
  // usable for a name that fits.
  Run({"FOLDER=" + folder, "BOOK=http://a.example/, " + name, "BOOK=http://b.example/, Bee", "BOOKEND="});
  EXPECT_EQ((Tree{folder + "\\", folder + "\\Bee.url"}), Machine::ListTree(kFav));
}

TEST_F(BookmarkTest, OverlongFolderPathMakesNoDirectoryAndNoShortcut) {
  const std::string folder(260 - kFav.size() - 1, 'f');  // the directory path is 260 long
  Run({"FOLDER=" + folder, "BOOK=http://a.example/, Alpha", "BOOKEND="});
  // Alpha's shortcut must not fall back into Favorites when its folder cannot be made. The header
  // has no such limit and carries the full name.
  EXPECT_EQ(Tree{}, Machine::ListTree(kFav));
  EXPECT_EQ(kOpen + Header(folder) + BookLine("http://a.example/", "Alpha") + kEnd + kClose, Appended());
}

}  // namespace
}  // namespace bmtest
