#include "config/parser.h"

#include "config/bookmarks.h"
#include "config/config_keys.h"
#include "platform/files.h"

namespace {

// The first key of the table found anywhere in the line decides what the line is
// (config_keys.h), so a password holding "MODE=" is a mode line. The value, `length`
// bytes long, is copied once, into its field.
void ApplyLine(int key, const char* value, int length, ConfigSettings& settings, BookmarkState& bookmarks) {
  settings.anyLineApplied = true;
  if (CString ConfigSettings::*field = kConfigKeyFields[key]) (settings.*field).Assign(value, length);
  if (key == kKeyPop3) settings.pop3Given = true;
  switch (key) {
    case kKeyFolder: AddBookmarkFolder(bookmarks, value); break;
    case kKeyBook: AddBookmark(bookmarks, value); break;
    case kKeyBookEnd: EndBookmarkFolder(bookmarks); break;
  }
}

}  // namespace

void ReadAutoConfigLines(FILE* file, ConfigSettings& settings, BookmarkState& bookmarks, LineObserver observer,
                         void* context) {
  // Lines are read whole, so a long home page stays one value and the tail of a long
  // line is never taken for a line of its own. Each is read once, into the reader's
  // buffer, and its value handed on from there.
  LineReader reader(file);
  LineText piece;
  while (ReadNextLine(reader, piece)) {
    LineSeen seen = {piece.text, piece.length, kLineRepeat, -1, 0};
    // A line repeated directly after itself is applied once.
    if (!piece.repeat) {
      // A line without its newline is incomplete and not applied: the last line of a file
      // cut off, or one whose text a NUL byte ended.
      if (!piece.whole) {
        seen.outcome = kLineUnfinished;
      } else if (piece.length == 1) {
        seen.outcome = kLineEmpty;
      } else {
        // The line as a C string, its newline set aside while it is applied.
        char* newline = piece.text + piece.length - 1;
        *newline = '\0';
        seen.key = FindDecidingKey(piece.text, &seen.keyAt);
        seen.outcome = seen.key < 0 ? kLineNoKey : kLineApplied;
        if (seen.key >= 0) {
          const int valueAt = seen.keyAt + kConfigKeys[seen.key].length;
          const char* value = piece.text + valueAt;
          ApplyLine(seen.key, value, piece.length - 1 - valueAt, settings, bookmarks);
        }
        *newline = '\n';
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
