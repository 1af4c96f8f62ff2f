// The values one auto-configuration file sets (its reader is config/parser.h).
#pragma once

#include "platform/framework/string.h"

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
