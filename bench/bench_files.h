// What every benchmark runs: a bookmark file of a given number of lines, none of them
// naming a bookmark of the sign-up file, and a sign-up file with a given number of
// bookmarks in one folder; and the run's I/O floor, the same reads, opens, appends and
// shortcut writes with no other work. Shared by the host benchmark and the Wine programs.
#pragma once

#include <cstdio>
#include <string>

#include "platform/files.h"
#include "platform/framework/string.h"

namespace krnhbench {

inline std::string BookmarkFile(int lines) {
  std::string text = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<TITLE>Bookmarks</TITLE>\n<DL><p>\n";
  for (int i = 0; i < lines; ++i)
    text += "    <DT><A HREF=\"http://www.example.com/site/" + std::to_string(i) + "/\">Example site " +
            std::to_string(i) + "</A>\n";
  text += "</DL><p>\n";
  return text;
}

inline std::string SignupFile(int bookmarks) {
  std::string text =
      "MODE=Configuration\nLOGIN=jdoe\nPASSWORD=s3cret\nPRIMARY=10.0.0.1\nSECONDARY=10.0.0.2\n"
      "HOME=http://www.kestrune.net/\nDOMAIN=kestrune.net\nSMTP=mail.kestrune.net\n"
      "POP3=pop.kestrune.net\nNNTP=news.kestrune.net\nFOLDER=Kestrune\n";
  for (int i = 0; i < bookmarks; ++i)
    text += "BOOK=http://www.kestrune.net/page/" + std::to_string(i) + ", Kestrune page " + std::to_string(i) + "\n";
  text += "BOOKEND=\n";
  return text;
}

// Through the module's own stream, as text: a newline is stored as CR LF.
inline bool WriteText(const char* path, const std::string& text) {
  FILE* f = OpenStream(path, "w");
  if (!f) return false;
  fwrite(text.data(), 1, text.size(), f);
  return fclose(f) == 0;
}

// The floor: read both files line by line, append each bookmark line with its own open
// and close, write each shortcut, delete the sign-up file. The folder "<favorites>\Kestrune"
// must exist. Returns the number of bookmarks written.
inline int FloorRun(const char* bookmarkFile, const char* signup, const char* favorites) {
  CString line;
  FILE* f = OpenStream(bookmarkFile, "r");
  CStringArray lines;
  while (ReadLine(f, line)) lines.Add(line);
  if (f) fclose(f);
  f = OpenStream(signup, "r");
  int n = 0;
  while (ReadLine(f, line)) {
    if (line.Find("BOOK=") < 0) continue;
    char path[260];
    snprintf(path, sizeof path, "%s\\Kestrune\\Kestrune page %d.url", favorites, n);
    FILE* s = OpenStream(path, "w");
    if (s) {
      fprintf(s, "[InternetShortcut]\nURL=%s\n", "http://www.kestrune.net/page/");
      fclose(s);
    }
    FILE* a = OpenStream(bookmarkFile, "a+");
    if (a) {
      fprintf(a, "    <DT><A HREF=\"%s\">%s</A>\n", "http://www.kestrune.net/page/", "Kestrune page");
      fclose(a);
    }
    ++n;
  }
  if (f) fclose(f);
  RemoveFile(signup);
  return n;
}

}  // namespace krnhbench
