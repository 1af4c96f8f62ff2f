// The reader of the auto-configuration file: line by line into the settings, the
// bookmark lines applied as they come.
#pragma once

#include <cstdio>

#include "config/config_settings.h"

struct BookmarkState;

// What the reader made of one line, for the provider's tools that show a file line by
// line; the run itself passes no observer.
enum LineOutcome {
  kLineApplied,     // a key decided the line and its value was taken
  kLineRepeat,      // the same as the line just before it: skipped
  kLineUnfinished,  // no line end: not applied
  kLineEmpty,
  kLineNoKey,
};
struct LineSeen {
  const char* text;  // the line as read, its newline included
  int length;
  LineOutcome outcome;
  int key;    // the deciding key's index in kConfigKeys, -1 when none
  int keyAt;  // where it stands in the line; the value runs from after it to the newline
};
typedef void (*LineObserver)(void* context, const LineSeen& line);

// Reads an open text stream line by line into settings and bookmarks, as the run does.
void ReadAutoConfigLines(FILE* file, ConfigSettings& settings, BookmarkState& bookmarks, LineObserver observer,
                         void* context);
// Reads the delivered file into settings, applying its bookmark lines to bookmarks as
// they come; closes and deletes the file. False (nothing read, nothing deleted) for an
// empty or null path or a file that cannot be opened. `opened`, when given, is the file
// already open as text (a signed file, held since its check): it is read instead of
// opening the path again, and closed.
bool ReadAutoConfigFile(const char* path, ConfigSettings& settings, BookmarkState& bookmarks, FILE* opened = nullptr);
