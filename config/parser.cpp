#include "config/bookmarks.h"
#include "config/config_keys.h"
#include "config/settings.h"
#include "platform/files.h"

namespace {

// The first key of the table found anywhere in the line decides what the line is
// (config_keys.h), so a password holding "MODE=" is a mode line.
void ApplyLine(const CString& line, ConfigSettings& settings, BookmarkState& bookmarks) {
  int at = 0;
  int key = FindDecidingKey(line, &at);
  if (key < 0) return;
  settings.anyLineApplied = true;
  CString value = line.Mid(at + kConfigKeys[key].length);
  switch (key) {
    case kKeyMode: settings.configMode = value; break;
    case kKeyName:
    case kKeyLogin: settings.loginName = value; break;
    case kKeyPassword: settings.password = value; break;
    case kKeyPrimary: settings.primaryDns = value; break;
    case kKeySecondary: settings.secondaryDns = value; break;
    case kKeyHome: settings.homePage = value; break;
    case kKeyDomain: settings.mailDomain = value; break;
    case kKeySmtp: settings.smtpServer = value; break;
    case kKeyPop3:
      settings.pop3Server = value;
      settings.pop3Given = true;
      break;
    case kKeyNntp: settings.nntpServer = value; break;
    case kKeyNextUrl: settings.nextUrl = value; break;
    case kKeyFolder: AddBookmarkFolder(bookmarks, value); break;
    case kKeyBook: AddBookmark(bookmarks, value); break;
    case kKeyBookEnd: EndBookmarkFolder(bookmarks); break;
  }
}

}  // namespace

bool ReadAutoConfigFile(const char* path, ConfigSettings& settings, BookmarkState& bookmarks) {
  if (!path || !*path) return false;
  FILE* file = OpenStream(path, "r");  // text mode: CR LF arrives as a plain newline
  if (!file) return false;

  // Lines are read whole, so a long home page stays one value and the tail of a long
  // line is never taken for a line of its own.
  CString previous;
  CString piece;
  while (ReadLine(file, piece)) {
    // A line repeated directly after itself is applied once.
    if (piece == previous) continue;
    previous = piece;
    // A line without its newline is incomplete and not applied: the last line of a file
    // cut off, or one whose text a NUL byte ended.
    int newline = piece.Find('\n');
    if (newline <= 0) continue;
    ApplyLine(piece.Left(newline), settings, bookmarks);
  }
  fclose(file);
  // The file holds the password in clear: it goes whatever it held, also when it came
  // read-only.
  if (RemoveFile(path) != 0) RemoveReadOnlyFile(path);
  return true;
}
