// What every benchmark runs, cell by cell: a bookmark file of a given number of lines,
// none of them naming a bookmark of the sign-up file, and a sign-up file with a given
// number of bookmarks in one folder; and the I/O floor of that run, the least the run's
// design needs: each file read once, as text, in blocks; one open of the bookmark file for
// all the appends; each shortcut written. (The Wine floor adds the run's registry and INI
// calls, replayed from the run itself.) Shared by the host benchmark and the Wine programs.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/files.h"

namespace krnhbench {

// What sets a cell apart from the plain one.
enum Kind {
  kPlain,     // names of 15 or more characters; the shortcuts exist from an earlier run
  kShort,     // names of 1, 2 and 3 characters, none of them in the bookmark file
  kFresh,     // a first sign-up: the folder is empty, every shortcut is new
  kLongLine,  // and one sign-up line of kLongLineBytes
};
const char* const kKindNames[] = {"plain", "short", "fresh", "long"};
const int kLongLineBytes = 16 << 20;
const char kFolder[] = "Kestrune";

struct Cell {
  int lines = 0;
  int bookmarks = 0;
  Kind kind = kPlain;
};

inline bool ParseKind(const char* text, Kind* kind) {
  for (int k = 0; k < 4; ++k)
    if (strcmp(text, kKindNames[k]) == 0) return (*kind = (Kind)k), true;
  return false;
}

// Varied lines, so that the index sees many different byte sequences; the letters of the
// short names below never occur.
inline std::string BookmarkFile(int lines) {
  std::string text = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<TITLE>Bookmarks</TITLE>\n<DL><p>\n";
  unsigned seed = 12345;
  for (int i = 0; i < lines; ++i) {
    seed = seed * 1103515245u + 12345u;
    const std::string n = std::to_string(i), r = std::to_string(seed >> 8);
    text += "    <DT><A HREF=\"http://www.example" + r.substr(0, 3) + ".com/site/" + n + "/" + r + "\">Example site " +
            n + " " + r.substr(2) + "</A>\n";
  }
  text += "</DL><p>\n";
  return text;
}

// Bookmark i's name: "Kestrune page <i>", or 1 to 3 letters the bookmark file never holds.
inline std::string BookmarkName(const Cell& cell, int i) {
  if (cell.kind != kShort) return "Kestrune page " + std::to_string(i);
  static const char kLetters[] = "GJKMQUVWXZbdgjqy";
  std::string name;
  int v = i / 3;
  for (int n = 0; n <= i % 3; ++n, v /= 16) name += kLetters[v % 16];
  return name;
}

inline std::string BookmarkUrl(int i) { return "http://www.kestrune.net/page/" + std::to_string(i); }

inline std::string SignupFile(const Cell& cell) {
  std::string text =
      "MODE=Configuration\nLOGIN=jdoe\nPASSWORD=s3cret\nPRIMARY=10.0.0.1\nSECONDARY=10.0.0.2\n"
      "HOME=http://www.kestrune.net/\nDOMAIN=kestrune.net\nSMTP=mail.kestrune.net\n"
      "POP3=pop.kestrune.net\nNNTP=news.kestrune.net\n";
  // A stored value nothing else uses: the line's cost is the reader's alone.
  if (cell.kind == kLongLine) text += "NextURL=http://www.kestrune.net/" + std::string(kLongLineBytes, 'x') + "\n";
  text += std::string("FOLDER=") + kFolder + "\n";
  for (int i = 0; i < cell.bookmarks; ++i) text += "BOOK=" + BookmarkUrl(i) + ", " + BookmarkName(cell, i) + "\n";
  text += "BOOKEND=\n";
  return text;
}

// The longest line of a text, its newline included.
inline size_t LongestLine(const std::string& text) {
  size_t longest = 0;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    if (end - at > longest) longest = end - at;
    at = end;
  }
  return longest;
}

inline std::string ShortcutPath(const std::string& favorites, const Cell& cell, int i) {
  return favorites + "\\" + kFolder + "\\" + BookmarkName(cell, i) + ".url";
}

// Through the module's own stream, as text: a newline is stored as CR LF.
inline bool WriteText(const char* path, const std::string& text) {
  FILE* f = OpenStream(path, "w");
  if (!f) return false;
  fwrite(text.data(), 1, text.size(), f);
  return fclose(f) == 0;
}

// Reads a file once, as text, in blocks, into one buffer of the file's size: the run must
// hold the bookmark file's text to search it, and any sign-up line whole to hand its
// value on, so the least it can hold is the file. Its length as read, or -1.
inline long ReadInBlocks(const char* path) {
  FILE* f = OpenStream(path, "r");
  if (!f) return -1;
  fseek(f, 0, SEEK_END);
  const size_t room = (size_t)ftell(f) + 1;
  fseek(f, 0, SEEK_SET);
  char* text = static_cast<char*>(malloc(room));
  if (!text) return fclose(f), -1;
  const size_t kBlock = 64 * 1024;
  size_t total = 0, n;
  while ((n = fread(text + total, 1, room - total < kBlock ? room - total : kBlock, f)) > 0) total += n;
  fclose(f);
  free(text);
  return (long)total;
}

// The floor's file work: both files read, the folder made, each shortcut written, every
// line the run appends written through one open of the bookmark file, the sign-up file
// deleted. Returns the number of bookmarks written, or -1.
inline int FloorFiles(const Cell& cell, const char* bookmarkFile, const char* signup, const std::string& favorites) {
  if (ReadInBlocks(bookmarkFile) < 0 || ReadInBlocks(signup) < 0) return -1;
  MakeDirectory((favorites + "\\" + kFolder).c_str());
  FILE* a = OpenStream(bookmarkFile, "a+");
  if (!a) return -1;
  fprintf(a, "<DL><p>\n<DT><H3>%s</H3><DL><P>\n", kFolder);
  int n = 0;
  for (; n < cell.bookmarks; ++n) {
    const std::string url = BookmarkUrl(n), name = BookmarkName(cell, n);
    FILE* s = OpenStream(ShortcutPath(favorites, cell, n).c_str(), "w");
    if (!s) break;
    fprintf(s, "[InternetShortcut]\nURL=%s\n", url.c_str());
    fclose(s);
    fprintf(a, "    <DT><A HREF=\"%s\">%s</A>\n", url.c_str(), name.c_str());
  }
  fprintf(a, "  </DL><P>\n<DL><p>\n");
  fclose(a);
  RemoveFile(signup);
  return n;
}

}  // namespace krnhbench
