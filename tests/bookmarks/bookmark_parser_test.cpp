// Bookmark lines reaching the bookmark code through the reader of the delivered file.
#include <string>
#include <vector>

#include "config/parser.h"
#include "tests/bookmarks/bookmark_fixture.h"

namespace bmtest {
namespace {

using Tree = std::vector<std::string>;

const std::string kDownloads = kRoot + "\\Downloads";
const std::string kAcf = kDownloads + "\\signup.acf";

class ThroughReader : public BookmarkTest {
 protected:
  // One run as the configuration run makes it: load, read the file, finish.
  void ReadDelivered(const std::string& bytes) {
    // The ASSERT lines leave only this helper, so a failed setup shows in the log while the
    // calling test carries on to its own checks.
    ASSERT_TRUE(Machine::MakeDirs(kDownloads));
    ASSERT_TRUE(Machine::WriteFile(kAcf, bytes));
    // Loading comes first because it fills the block that the duplicate search reads while the
    // file's lines are handled; FinishBookmarks comes last because it writes the closing of the
    // list.
    LoadExistingBookmarks(state);
    EXPECT_TRUE(ReadAutoConfigFile(kAcf.c_str(), settings, state));
    FinishBookmarks(state);
    // Reading uses the delivered file up: it must be gone afterwards, so each test writes its own.
    EXPECT_FALSE(Machine::Exists(kAcf));
  }
  ConfigSettings settings;
};

TEST_F(ThroughReader, FullAccountFileAddsItsFolderAndBookmarks) {
  ReadDelivered(
      "MODE=Configuration\r\n"
      "LOGIN=pat\r\n"
      "PASSWORD=secret\r\n"
      "HOME=http://www.kestrune.example/\r\n"
      "POP3=pop.kestrune.example\r\n"
      "FOLDER=Kes/trune\r\n"
      "BOOK=http://www.kestrune.example/, Kestrune Home\r\n"
      "BOOK=http://help.kestrune.example/, Help\r\n"
      "BOOKEND=\r\n");
  // The "/" in "Kes/trune" is taken out before use, so the header and the directory both read
  // "Kestrune".
  EXPECT_EQ(kOpen + Header("Kestrune") + BookLine("http://www.kestrune.example/", "Kestrune Home") +
                BookLine("http://help.kestrune.example/", "Help") + kEnd + kClose,
            Appended());
  EXPECT_EQ((Tree{"Kestrune\\", "Kestrune\\Help.url", "Kestrune\\Kestrune Home.url"}), Machine::ListTree(kFav));
  EXPECT_EQ(Shortcut("http://help.kestrune.example/"), Bytes(kFav + "\\Kestrune\\Help.url"));
  EXPECT_EQ("Configuration", std::string(settings.configMode));
}

TEST_F(ThroughReader, RepeatedFolderEndClosesOnceUnlessAnotherLineStandsBetween) {
  // The two "BOOKEND=" lines are neighbours here, and a single kEnd is expected. The lines end in
  // a bare newline, which the reader must accept as it does CR LF.
  ReadDelivered("FOLDER=Kestrune\nBOOK=http://a.example/, Alpha\nBOOKEND=\nBOOKEND=\n");
  EXPECT_EQ(kOpen + Header("Kestrune") + BookLine("http://a.example/", "Alpha") + kEnd + kClose, Appended());
}

// Both lines reach the bookmark code; the second finds no folder open and writes nothing.
TEST_F(ThroughReader, FolderEndsSeparatedByAnEmptyLineEndTheOneFolderOnce) {
  ReadDelivered("FOLDER=Kestrune\nBOOK=http://a.example/, Alpha\nBOOKEND=\n\nBOOKEND=\n");
  EXPECT_EQ(kOpen + Header("Kestrune") + BookLine("http://a.example/", "Alpha") + kEnd + kClose, Appended());
}

TEST_F(ThroughReader, LongBookmarkLineKeepsItsWholeUrl) {
  // The URL is 28 + 700 = 728 characters, so the whole line, with "BOOK=" and ", Long Way", is 743
  // long.
  const std::string url = "http://www.kestrune.example/" + std::string(700, 'p');
  ReadDelivered("BOOK=" + url + ", Long Way\r\n");
  EXPECT_EQ(BookLine(url, "Long Way"), Appended());
  EXPECT_EQ(Shortcut(url), Bytes(kFav + "\\Long Way.url"));
}

TEST_F(ThroughReader, HostileNamesInTheFileStayInsideFavorites) {
  // The first folder cannot be made, so its bookmark has nowhere to go. The empty "FOLDER=" then
  // sends later shortcuts to Favorites itself, where "CON" and "C:\evil" are refused and "Fine"
  // lands.
  ReadDelivered(
      "FOLDER=..\\..\\..\\evil\n"
      "BOOK=http://a.example/, ..\\..\\..\\evil\n"
      "BOOKEND=\n"
      "FOLDER=\n"
      "BOOK=http://b.example/, CON\n"
      "BOOK=http://c.example/, C:\\evil\n"
      "BOOK=http://d.example/, Fine\n");
  EXPECT_EQ((Tree{"Fine.url"}), Machine::ListTree(kFav));
  // Listing from the scratch root also catches a file made beside Favorites. Downloads is empty
  // because the reader removed signup.acf.
  EXPECT_EQ((Tree{"Downloads\\", "Navigator\\", "Navigator\\bookmark.htm", "Users\\", "Users\\pat\\",
                  "Users\\pat\\Favorites\\", "Users\\pat\\Favorites\\Fine.url"}),
            Machine::ListTree(kRoot));
}

}  // namespace
}  // namespace bmtest
