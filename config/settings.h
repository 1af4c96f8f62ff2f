// The values one auto-configuration file sets, and its reader.
#pragma once

#include "platform/framework/string.h"

struct BookmarkState;

struct ConfigSettings {
  CString configMode;
  CString loginName;
  CString password;
  CString primaryDns;
  CString secondaryDns;
  CString homePage;
  CString mailDomain;
  CString smtpServer;
  CString pop3Server;
  CString nntpServer;
  CString nextUrl;
  bool pop3Given = false;
  // Whether any line was taken for a key, bookmark lines included. A file without one
  // (empty, cut off before its first line end, not text) is no sign-up.
  bool anyLineApplied = false;
};

// Reads the delivered file into settings, applying its bookmark lines to bookmarks as
// they come; closes and deletes the file. False (nothing read, nothing deleted) for an
// empty or null path or a file that cannot be opened.
bool ReadAutoConfigFile(const char* path, ConfigSettings& settings, BookmarkState& bookmarks);
