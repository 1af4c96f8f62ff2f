#include "config/bookmarks.h"
#include "config/settings.h"
#include "platform/files.h"

namespace {

enum KeyEffect {
  kMode,
  kName,
  kPassword,
  kPrimary,
  kSecondary,
  kHome,
  kDomain,
  kSmtp,
  kPop3,
  kNntp,
  kNextUrl,
  kFolder,
  kBook,
  kBookEnd,
};

struct Key {
  const char* text;
  int length;
  KeyEffect effect;
};

// Tested in this order: the first key found anywhere in a line decides what the line is,
// so a password holding "MODE=" is a mode line and "USERNAME=" is a name line.
const Key kKeys[] = {
    {"MODE=", 5, kMode},         {"NAME=", 5, kName},      {"LOGIN=", 6, kName},
    {"PASSWORD=", 9, kPassword}, {"PRIMARY=", 8, kPrimary}, {"SECONDARY=", 10, kSecondary},
    {"HOME=", 5, kHome},         {"DOMAIN=", 7, kDomain},  {"SMTP=", 5, kSmtp},
    {"POP3=", 5, kPop3},         {"NNTP=", 5, kNntp},      {"NextURL=", 8, kNextUrl},
    {"FOLDER=", 7, kFolder},     {"BOOK=", 5, kBook},      {"BOOKEND=", 8, kBookEnd},
};

void ApplyLine(const CString& line, ConfigSettings& settings, BookmarkState& bookmarks) {
  for (const Key& key : kKeys) {
    int at = line.Find(key.text);
    if (at < 0) continue;
    CString value = line.Mid(at + key.length);
    switch (key.effect) {
      case kMode: settings.configMode = value; break;
      case kName: settings.loginName = value; break;
      case kPassword: settings.password = value; break;
      case kPrimary: settings.primaryDns = value; break;
      case kSecondary: settings.secondaryDns = value; break;
      case kHome: settings.homePage = value; break;
      case kDomain: settings.mailDomain = value; break;
      case kSmtp: settings.smtpServer = value; break;
      case kPop3:
        settings.pop3Server = value;
        settings.pop3Given = true;
        break;
      case kNntp: settings.nntpServer = value; break;
      case kNextUrl: settings.nextUrl = value; break;
      case kFolder: AddBookmarkFolder(bookmarks, value); break;
      case kBook: AddBookmark(bookmarks, value); break;
      case kBookEnd: EndBookmarkFolder(bookmarks); break;
    }
    return;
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
    // A last line without its newline is incomplete and not applied.
    int newline = piece.Find('\n');
    if (newline <= 0) continue;
    ApplyLine(piece.Left(newline), settings, bookmarks);
  }
  fclose(file);
  // The file holds the password in clear: it goes whatever it held.
  RemoveFile(path);
  return true;
}
