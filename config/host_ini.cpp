#include "config/host_ini.h"

#include <cstring>

#include "config/provider_values.h"
#include "config/config_settings.h"

namespace {

const int kTableSize = 20;

// GetWindowsDirectoryA is given room for this many characters.
const int kWindowsDirSize = 300;

void ReadHostValue(const char* key, const char* hostIniPath, char (&value)[kHostValueBufferSize]) {
  value[0] = '\0';
  GetPrivateProfileStringA(KRNH_HOST_SECTION, key, "", value, kHostValueLimit, hostIniPath);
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

bool FindHostDirectory(char (&hostDir)[kHostDirSize]) {
  hostDir[0] = '\0';
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\IEXPLORE.EXE", 0,
                    KEY_ALL_ACCESS, &key) != ERROR_SUCCESS ||
      !key) {
    return false;
  }
  RegCloseKey(key);  // only the gate: the browser's path it holds is not needed

  char winIni[kWindowsDirSize + sizeof "\\win.ini"];
  UINT length = GetWindowsDirectoryA(winIni, kWindowsDirSize);
  if (length == 0 || length >= (UINT)kWindowsDirSize) {
    CopyField(winIni, sizeof winIni, "win.ini");  // the profile functions look there for it anyway
  } else {
    if (winIni[length - 1] != '\\') winIni[length++] = '\\';
    CopyField(winIni + length, sizeof winIni - length, "win.ini");
  }
  GetPrivateProfileStringA(ProviderHostSoftwareSection, "KRNHostDir", "", hostDir, kHostDirSize, winIni);
  return true;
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

  char value[kHostValueBufferSize];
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

  // The account keys, in this order: each value copied into its field (cut to it) and
  // written as the field holds it.
  const struct {
    const char* key;
    char* field;
    size_t size;
    const char* value;
  } record[] = {
      {"DNS1", fields.primaryDns, sizeof fields.primaryDns, settings.primaryDns},
      {"DNS2", fields.secondaryDns, sizeof fields.secondaryDns, settings.secondaryDns},
      {"DOMAIN", fields.domain, sizeof fields.domain, settings.mailDomain},
      {"POP3", fields.pop3Server, sizeof fields.pop3Server, settings.pop3Server},
      {"SMTP", fields.smtpServer, sizeof fields.smtpServer, settings.smtpServer},
      {"NNTP", fields.nntpServer, sizeof fields.nntpServer, settings.nntpServer},
      {"HOMEPAGE", fields.homePage, sizeof fields.homePage, settings.homePage},
      {"REGUSERID", fields.userId, sizeof fields.userId, settings.loginName},
  };
  for (const auto& r : record) {
    CopyField(r.field, r.size, r.value);
    WriteHostValue(r.key, r.field, hostIniPath);
  }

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
