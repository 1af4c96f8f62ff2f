#include "config/host_ini.h"

#include <cstddef>
#include <cstring>

#include "config/config_settings.h"
#include "config/provider_values.h"

namespace {

const int kTableSize = 20;

// GetWindowsDirectoryA is given room for this many characters.
const int kWindowsDirSize = 300;

void ReadHostValue(const char* key, const char* hostIniPath, char (&value)[kHostValueBufferSize]) {
  value[0] = '\0';
  GetPrivateProfileStringA(kHostSection, key, "", value, kHostValueLimit, hostIniPath);
}

void WriteHostValue(const char* key, const char* value, const char* hostIniPath) {
  // The profile functions end a line at a lone CR as well: a value from the delivered file
  // holding one would add keys or sections of its own to the host software's record.
  CString text(value);
  int end = 0;
  while (end < text.GetLength() && text[end] != '\r' && text[end] != '\n') ++end;
  WritePrivateProfileStringA(kHostSection, key, text.Left(end), hostIniPath);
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
  path += kHostIniName;
  return path;
}

namespace {

// The record's account keys in the order they are written, each with the field that holds
// it and the file's value it comes from.
struct RecordKey {
  const char* key;
  size_t offset;
  size_t size;
  CString ConfigSettings::*value;
};
const RecordKey kRecordKeys[] = {
    {"DNS1", offsetof(AccountFields, primaryDns), sizeof(AccountFields::primaryDns), &ConfigSettings::primaryDns},
    {"DNS2", offsetof(AccountFields, secondaryDns), sizeof(AccountFields::secondaryDns), &ConfigSettings::secondaryDns},
    {"DOMAIN", offsetof(AccountFields, domain), sizeof(AccountFields::domain), &ConfigSettings::mailDomain},
    {"POP3", offsetof(AccountFields, pop3Server), sizeof(AccountFields::pop3Server), &ConfigSettings::pop3Server},
    {"SMTP", offsetof(AccountFields, smtpServer), sizeof(AccountFields::smtpServer), &ConfigSettings::smtpServer},
    {"NNTP", offsetof(AccountFields, nntpServer), sizeof(AccountFields::nntpServer), &ConfigSettings::nntpServer},
    {"HOMEPAGE", offsetof(AccountFields, homePage), sizeof(AccountFields::homePage), &ConfigSettings::homePage},
    {"REGUSERID", offsetof(AccountFields, userId), sizeof(AccountFields::userId), &ConfigSettings::loginName},
};

// A null path would make the profile functions use win.ini.
const char* RecordPath(const char* hostIniPath) { return hostIniPath && *hostIniPath ? hostIniPath : kHostIniName; }

}  // namespace

AccountFields ReadAccountFields(const ConfigSettings& settings, const char* hostIniPath) {
  return ReadAccountFieldsAt(settings, hostIniPath, time(nullptr));
}

AccountFields ReadAccountFieldsAt(const ConfigSettings& settings, const char* hostIniPath, time_t now) {
  AccountFields fields;
  memset(&fields, 0, sizeof fields);
  hostIniPath = RecordPath(hostIniPath);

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
  // Each account value is cut to its field, and written as the field holds it.
  for (const RecordKey& r : kRecordKeys)
    CopyField(reinterpret_cast<char*>(&fields) + r.offset, r.size, settings.*r.value);
  ScramblePasswordAt(fields.password, fields.scrambledPassword, now);
  return fields;
}

void WriteHostIniRecord(const ConfigSettings& settings, const AccountFields& fields, const char* hostIniPath) {
  hostIniPath = RecordPath(hostIniPath);
  WriteHostValue("REGISTERED", settings.pop3Given ? "FULL" : "YES", hostIniPath);
  for (const RecordKey& r : kRecordKeys)
    WriteHostValue(r.key, reinterpret_cast<const char*>(&fields) + r.offset, hostIniPath);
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
