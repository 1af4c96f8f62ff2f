// Shared set-up of the bookmark suites: a Favorites folder three levels below the
// scratch folder (so a name that climbs out still lands where ListTree can see it),
// Navigator's bookmark file beside it, and both named in the registry.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "config/bookmarks.h"
#include "harness/machine.h"

namespace bmtest {

using krnhtest::Machine;

inline const std::string kRoot = Machine::Scratch();
inline const std::string kFav = kRoot + "\\Users\\pat\\Favorites";
inline const std::string kNav = kRoot + "\\Navigator";
inline const std::string kBookFile = kNav + "\\bookmark.htm";
inline const char kShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
inline const char kBookmarkList[] = "Software\\Netscape\\Netscape Navigator\\Bookmark List";

// A bookmark file as Navigator leaves it; none of the names the tests use stands in it.
inline const std::string kExisting =
    "<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n"
    "<!-- This is an automatically generated file. -->\r\n"
    "<TITLE>Bookmarks for Pat</TITLE>\r\n"
    "<H1>Bookmarks for Pat</H1>\r\n"
    "\r\n"
    "<DL><p>\r\n"
    "    <DT><A HREF=\"http://old.example/news/\">Old News</A>\r\n"
    "</DL><p>\r\n";

// Table rows print as their label in test output. The rows live in each test file's
// unnamed namespace, where argument-dependent lookup looks for this.
namespace {
template <class Row>
auto operator<<(std::ostream& os, const Row& row) -> decltype(row.label, os) {
  return os << row.label;
}
}  // namespace

// The bookmark file's text as the run holds it, and a file's bytes as text mode reads them.
inline std::string Block(const BookmarkIndex& text) { return text.text ? std::string(text.text, text.length) : ""; }
inline std::string AsRead(std::string bytes) {
  for (size_t at; (at = bytes.find("\r\n")) != std::string::npos;) bytes.erase(at, 1);
  return bytes;
}

inline std::string Shortcut(const std::string& url) { return "[InternetShortcut]\r\nURL=" + url + "\r\n"; }
inline std::string BookLine(const std::string& url, const std::string& name) {
  return "    <DT><A HREF=\"" + url + "\">" + name + "</A>\r\n";
}
inline std::string Header(const std::string& folder) { return "<DT><H3>" + folder + "</H3><DL><P>\r\n"; }
inline const std::string kOpen = "<DL><p>\r\n";
inline const std::string kEnd = "  </DL><P>\r\n";
inline const std::string kClose = "<DL><p>\r\n";

class BookmarkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Machine::MakeDirs(kFav));
    ASSERT_TRUE(Machine::MakeDirs(kNav));
    ASSERT_TRUE(Machine::SetString(HKEY_CURRENT_USER, kShellFolders, "Favorites", kFav));
    ASSERT_TRUE(Machine::SetString(HKEY_CURRENT_USER, kBookmarkList, "File Location", kBookFile));
    ASSERT_TRUE(Machine::WriteFile(kBookFile, kExisting));
    original_ = kExisting;
  }

  void UseBookmarkFile(const std::string& bytes) {
    ASSERT_TRUE(Machine::WriteFile(kBookFile, bytes));
    original_ = bytes;
  }

  // Feeds bookmark lines as the reader of the delivered file hands them on.
  void Feed(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
      if (line.rfind("FOLDER=", 0) == 0) AddBookmarkFolder(state, line.c_str() + 7);
      else if (line.rfind("BOOKEND=", 0) == 0) EndBookmarkFolder(state);
      else if (line.rfind("BOOK=", 0) == 0) AddBookmark(state, line.c_str() + 5);
      else ADD_FAILURE() << "not a bookmark line: " << line;
    }
  }

  // A whole run over these lines: load, feed, finish.
  void Run(const std::vector<std::string>& lines) {
    LoadExistingBookmarks(state);
    Feed(lines);
    FinishBookmarks(state);
  }

  // What the run added to the bookmark file; the earlier content must be untouched.
  std::string Appended() const {
    std::string bytes;
    if (!Machine::ReadFile(kBookFile, &bytes)) return "<no bookmark file>";
    if (bytes.compare(0, original_.size(), original_) != 0) return "<earlier content changed>";
    return bytes.substr(original_.size());
  }

  static std::string Bytes(const std::string& path) {
    std::string bytes;
    if (!Machine::ReadFile(path, &bytes)) return "<missing>";
    return bytes;
  }

  Machine machine;
  BookmarkState state;
  std::string original_;
};

}  // namespace bmtest
