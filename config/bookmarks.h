// Navigator's bookmark file and the Favorites shortcuts.
#pragma once

#include "config/bookmark_index.h"
#include "platform/framework/string.h"

struct BookmarkState {
  CString favoritesPath;
  CString bookmarkFilePath;
  CStringArray existingLines;  // the bookmark file before the run; only searched
  BookmarkIndex index;         // over existingLines, built at the first search
  CString currentFolder;
  bool listPending = true;
  bool duplicateFound = false;
  // Folders begun and not yet ended, and for the innermost kMaxOpenFolders of them whether
  // this run wrote the header (bit n for depth n): only those get an end.
  int openFolders = 0;
  unsigned headersWritten = 0;
};

// Deeper folders write neither header nor end, so their bookmarks join the folder around them.
const int kMaxOpenFolders = 32;

void LoadExistingBookmarks(BookmarkState& state);
void AddBookmarkFolder(BookmarkState& state, const char* value);
void AddBookmark(BookmarkState& state, const char* value);
void EndBookmarkFolder(BookmarkState& state);
void FinishBookmarks(BookmarkState& state);

// A "FOLDER=" value as its directory and header name it: the first "/" taken out.
CString JoinedFolderName(const char* value);
// What a folder's header holds wherever the browser saved it, with attributes in its
// "<H3 ...>" or without, and no bookmark title does: ">" name "</H3>".
CString FolderHeaderText(const char* joinedName);
// A "BOOK=" value as AddBookmark takes it: the URL before the first comma, the name from
// the second character after it. False without a comma (the line adds nothing).
bool SplitBookmark(const char* value, CString& url, CString& name);

// Whether a name from the delivered file may become a directory under Favorites, or a
// shortcut file name (the name before ".url"). Either way it must stay one part of a path
// (not "." or "..", no "\", "/" or ":") and must not name a device or hold a character
// Windows refuses in file names. A folder name must also leave something once its
// trailing dots and blanks are gone, so that "..." or ".. " cannot name Favorites itself.
bool IsPlainFolderName(const char* name);
bool IsPlainShortcutName(const char* name);
// The directory Windows makes for a folder name: its trailing dots and blanks dropped
// ("Kestrune Inc." is "Kestrune Inc"). Paths below it are built with this name, since
// Windows drops only one dot, and no blank, from a folder in the middle of a path.
CString FolderDirectoryName(const char* name);
// Whether the shortcut of a bookmark named name, in a folder (may be empty), fits the
// run's path buffer under this Favorites folder; the run makes no shortcut that does not.
bool ShortcutPathFits(const char* favorites, const char* folder, const char* name);
