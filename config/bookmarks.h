// Navigator's bookmark file and the Favorites shortcuts.
#pragma once

#include "platform/framework/string.h"

struct BookmarkState {
  CString favoritesPath;
  CString bookmarkFilePath;
  CStringArray existingLines;  // the bookmark file before the run; only searched
  CString currentFolder;
  bool listPending = true;
  bool duplicateFound = false;
};

void LoadExistingBookmarks(BookmarkState& state);
void AddBookmarkFolder(BookmarkState& state, const char* value);
void AddBookmark(BookmarkState& state, const char* value);
void EndBookmarkFolder(BookmarkState& state);
void FinishBookmarks(BookmarkState& state);
