#include "config/host_ini.h"

#include <cstring>

#include "config/provider_settings.h"
#include "config/settings.h"

namespace {

const int kTableSize = 20;

// Profile reads of the record take at most 298 characters.
const int kIniReadLimit = 299;

void ReadHostValue(const char* key, const char* hostIniPath, char* value /* 500 bytes */) {
  value[0] = '\0';
  GetPrivateProfileStringA(KRNH_HOST_SECTION, key, "", value, kIniReadLimit, hostIniPath);
}

void WriteHostValue(const char* key, const char* value, const char* hostIniPath) {
  // The profile functions end a line at a lone CR as well: a value from the delivered file
  // holding one would add keys or sections of its own to the host software's record.
  CString text(value);
  int end = 0;
  while (end < text.GetLength() && text[end] != '\r' && text[end] != '\n') ++end;
  WritePrivateProfileStringA(KRNH_HOST_SECTION, key, text.Left(end), hostIniPath);
}

// What the profile functions trim from either end of a value. Windows trims blanks; Wine
// also takes the other white space and ^Z, so those are kept off the ends as well.
bool IsTrimmed(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n' || c == 0x1A;
}

// True when a value of these bytes reads back from a profile file byte for byte: the
// reader stops at NUL and at a line end, trims the ends and takes off one pair of
// enclosing quotes.
bool IsStorableProfileValue(const unsigned char* value, int length) {
  if (length <= 0) return true;
  for (int i = 0; i < length; ++i) {
    if (value[i] == '\0' || value[i] == '\r' || value[i] == '\n') return false;
  }
  if (IsTrimmed(value[0]) || IsTrimmed(value[length - 1])) return false;
  if (length >= 2 && (value[0] == '"' || value[0] == '\'') && value[length - 1] == value[0]) return false;
  return true;
}

}  // namespace

void GetHostPaths(char* browserPath, char* hostDir) {
  if (browserPath) browserPath[0] = '\0';
  if (hostDir) hostDir[0] = '\0';

  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\IEXPLORE.EXE", 0,
                    KEY_ALL_ACCESS, &key) != ERROR_SUCCESS ||
      !key) {
    return;
  }
  char path[1001];
  DWORD size = 1000;
  DWORD type = 0;
  if (RegQueryValueExA(key, "", nullptr, &type, (LPBYTE)path, &size) == ERROR_SUCCESS && size <= 1000) {
    path[size] = '\0';  // a stored value need not end in NUL
  } else {
    path[0] = '\0';
  }
  if (browserPath) CopyField(browserPath, 1000, path);
  RegCloseKey(key);

  char winIni[320];
  UINT length = GetWindowsDirectoryA(winIni, 300);
  if (length == 0 || length >= 300) {
    CopyField(winIni, sizeof winIni, "win.ini");  // the profile functions look there for it anyway
  } else {
    if (winIni[length - 1] != '\\') winIni[length++] = '\\';
    CopyField(winIni + length, sizeof winIni - length, "win.ini");
  }
  char dir[300];
  dir[0] = '\0';
  GetPrivateProfileStringA(ProviderHostSoftwareSection, "KRNHostDir", "", dir, sizeof dir, winIni);
  if (hostDir) CopyField(hostDir, 1000, dir);
}

CString MakeHostIniPath(const char* hostDir) {
  CString path(hostDir ? hostDir : "");
  // The host software reads the file inside its directory; a directory written without its
  // final backslash would otherwise give "C:\Hosthostcfg.ini" beside it.
  if (!path.IsEmpty() && path[path.GetLength() - 1] != '\\') path += '\\';
  path += KRNH_HOST_INI_NAME;
  return path;
}

void WriteHostIniRecord(const ConfigSettings& settings, const char* hostIniPath, AccountFields& fields) {
  WriteHostIniRecordAt(settings, hostIniPath, fields, time(nullptr));
}

void WriteHostIniRecordAt(const ConfigSettings& settings, const char* hostIniPath, AccountFields& fields,
                          time_t now) {
  memset(&fields, 0, sizeof fields);
  // A null path would make the profile functions use win.ini.
  if (!hostIniPath || !*hostIniPath) hostIniPath = KRNH_HOST_INI_NAME;

  char value[500];
  ReadHostValue("FINDPOPAREACODE", hostIniPath, value);
  CopyField(fields.areaCode, value);

  ReadHostValue("FINDPOPNUMBER", hostIniPath, value);
  CopyField(fields.localNumber, value);
  // The host software's long form carries the area code in front: "212-5550123".
  if (strlen(value) > 9) {
    char areaCode[4];
    CopyField(areaCode, value);
    CopyField(fields.areaCode, areaCode);
    CopyField(fields.localNumber, value + 4);
  }

  CopyField(fields.userName, settings.loginName);
  CopyField(fields.password, settings.password);

  WriteHostValue("REGISTERED", settings.pop3Given ? "FULL" : "YES", hostIniPath);

  CopyField(fields.primaryDns, settings.primaryDns);
  CopyField(fields.secondaryDns, settings.secondaryDns);
  WriteHostValue("DNS1", fields.primaryDns, hostIniPath);
  WriteHostValue("DNS2", fields.secondaryDns, hostIniPath);

  CopyField(fields.domain, settings.mailDomain);
  WriteHostValue("DOMAIN", fields.domain, hostIniPath);
  CopyField(fields.pop3Server, settings.pop3Server);
  WriteHostValue("POP3", fields.pop3Server, hostIniPath);
  CopyField(fields.smtpServer, settings.smtpServer);
  WriteHostValue("SMTP", fields.smtpServer, hostIniPath);
  CopyField(fields.nntpServer, settings.nntpServer);
  WriteHostValue("NNTP", fields.nntpServer, hostIniPath);
  CopyField(fields.homePage, settings.homePage);
  WriteHostValue("HOMEPAGE", fields.homePage, hostIniPath);
  CopyField(fields.userId, settings.loginName);
  WriteHostValue("REGUSERID", fields.userId, hostIniPath);

  ScramblePasswordAt(fields.password, fields.scrambledPassword, now);
  WriteHostValue("ENCRYPT_REGPASSWORD", fields.scrambledPassword, hostIniPath);
}

int ScramblePassword(const char* password, char* out) { return ScramblePasswordAt(password, out, time(nullptr)); }

int ScramblePasswordAt(const char* password, char* out, time_t now) {
  if (!out) return 0;
  if (!password) password = "";
  int n = (int)strlen(password);
  int first = (int)(((now % kTableSize) + kTableSize) % kTableSize);
  // The first character names the start index, so the host software reads any of them.
  // The time-based index is kept unless its form would not read back from the INI file
  // (a byte scrambled to NUL or a line end, a trimmed end, enclosing quotes); then the
  // next index that works is taken.
  for (int step = 0; step < kTableSize; ++step) {
    int start = (first + step) % kTableSize;
    out[0] = (char)(start + 33);
    ScrambleBytes((const unsigned char*)password, (unsigned char*)out + 1, start, n);
    out[n + 1] = '\0';
    if (IsStorableProfileValue((const unsigned char*)out, n + 1)) return n + 1;
  }
  // No index gives a readable form: the empty text, rather than a form that would read
  // back as another password. The dial-up entry still gets the password itself.
  memset(out, 0, (size_t)n + 2);
  return 0;
}

void ScrambleBytes(const unsigned char* src, unsigned char* dst, int startIndex, int count) {
  if (!src || !dst || count <= 0) return;
  int k = ((startIndex % kTableSize) + kTableSize) % kTableSize;
  for (int i = 0; i < count; ++i) {
    dst[i] = (unsigned char)(src[i] ^ kScrambleTable[k]);
    if (++k == kTableSize) k = 0;
  }
}

HWND FindWindowByTitle(const char* text) {
  if (!text) return nullptr;
  char title[1000];
  for (HWND window = GetWindow(GetDesktopWindow(), GW_CHILD); window; window = GetWindow(window, GW_HWNDNEXT)) {
    title[0] = '\0';
    int length = GetWindowTextA(window, title, sizeof title);
    if (length < 0 || length >= (int)sizeof title) length = 0;
    title[length] = '\0';
    if (strstr(title, text)) return window;
  }
  return nullptr;
}
