#include "config/parser.h"

#include "config/bookmarks.h"
#include "config/config_keys.h"
#include "platform/files.h"

namespace {

// The first key of the table found anywhere in the line decides what the line is
// (config_keys.h), so a password holding "MODE=" is a mode line.
void ApplyLine(int key, const CString& value, ConfigSettings& settings, BookmarkState& bookmarks) {
  settings.anyLineApplied = true;
  if (CString ConfigSettings::*field = kConfigKeyFields[key]) settings.*field = value;
  switch (key) {
    case kKeyPop3: settings.pop3Given = true; break;
    case kKeyFolder: AddBookmarkFolder(bookmarks, value); break;
    case kKeyBook: AddBookmark(bookmarks, value); break;
    case kKeyBookEnd: EndBookmarkFolder(bookmarks); break;
  }
}

}  // namespace

void ReadAutoConfigLines(FILE* file, ConfigSettings& settings, BookmarkState& bookmarks, LineObserver observer,
                         void* context) {
  // Lines are read whole, so a long home page stays one value and the tail of a long
  // line is never taken for a line of its own.
  CString previous;
  CString piece;
  while (ReadLine(file, piece)) {
    LineSeen seen = {piece, piece.GetLength(), kLineRepeat, -1, 0, ""};
    CString value;
    // A line repeated directly after itself is applied once.
    if (piece != previous) {
      previous = piece;
      // A line without its newline is incomplete and not applied: the last line of a file
      // cut off, or one whose text a NUL byte ended.
      int newline = piece.Find('\n');
      if (newline <= 0) {
        seen.outcome = newline < 0 ? kLineUnfinished : kLineEmpty;
      } else {
        CString line = piece.Left(newline);
        seen.key = FindDecidingKey(line, &seen.keyAt);
        seen.outcome = seen.key < 0 ? kLineNoKey : kLineApplied;
        if (seen.key >= 0) {
          value = line.Mid(seen.keyAt + kConfigKeys[seen.key].length);
          seen.value = value;
          ApplyLine(seen.key, value, settings, bookmarks);
        }
      }
    }
    if (observer) observer(context, seen);
  }
}

bool ReadAutoConfigFile(const char* path, ConfigSettings& settings, BookmarkState& bookmarks, FILE* opened) {
  if (!path || !*path) {
    if (opened) fclose(opened);
    return false;
  }
  FILE* file = opened ? opened : OpenStream(path, "r");  // text mode: CR LF arrives as a plain newline
  if (!file) return false;
  ReadAutoConfigLines(file, settings, bookmarks, nullptr, nullptr);
  fclose(file);
  // The file holds the password in clear: it goes whatever it held, also when it came
  // read-only; one that cannot go is at least emptied.
  RemoveOrEmptyFile(path);
  return true;
}
