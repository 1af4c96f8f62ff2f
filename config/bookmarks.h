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
};

void LoadExistingBookmarks(BookmarkState& state);
void AddBookmarkFolder(BookmarkState& state, const char* value);
void AddBookmark(BookmarkState& state, const char* value);
void EndBookmarkFolder(BookmarkState& state);
void FinishBookmarks(BookmarkState& state);

// Whether a name from the delivered file may become a directory under Favorites, or a
// shortcut file name (the name before ".url"). Either way it must stay one part of a path
// (not "." or "..", no "\", "/" or ":") and must not name a device or hold a character
// Windows refuses in file names. A folder name must also not end in a dot or a blank,
// which Windows strips, so that "..." or ".. " cannot turn into another name.
bool IsPlainFolderName(const char* name);
bool IsPlainShortcutName(const char* name);
