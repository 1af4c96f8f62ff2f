// A sign-up file read by the module's own reader: its text-mode stream, line reader, key
// table and parser, on a scratch copy of the bytes. What lint shows and what make checks
// its output against.
#pragma once

#include <string>
#include <vector>

#include "config/parser.h"

namespace krnh {

struct ReadLineInfo {
  std::string text;  // the line as the stream gave it, newline included
  LineOutcome outcome = kLineNoKey;
  int key = -1;  // ConfigKeyId for an applied line
  int keyAt = 0;
  std::string value;
};

struct Bookmark {
  std::string folder;  // the folder it stands in, as named in the Favorites folder
  std::string url;
  std::string name;
};

struct ModuleReading {
  bool ok = false;
  std::string error;
  std::vector<ReadLineInfo> lines;
  ConfigSettings settings;
  // Folders as the run names them ("FOLDER=" values with the first "/" taken out) and the
  // bookmarks of the "BOOK=" lines, split as the run splits them.
  std::vector<std::string> folders;
  std::vector<Bookmark> bookmarks;
  // Everything the text-mode stream gives for the bytes (a Ctrl-Z ends it).
  std::string text;
};

ModuleReading ReadAsModule(const std::string& bytes);
// A bookmark file's lines as the run reads them before it appends: the module's stream
// and line reader over a scratch copy of the bytes. False when no copy could be made.
bool ReadBookmarkLines(const std::string& bytes, CStringArray& lines);

}  // namespace krnh
