/*
 * Builds a subscriber's machine out of registry keys, folders, an INI file and a bookmark file,
 * and lists the places where a sign-up run may change it. SampleMachine holds only paths;
 * PrepareMachine turns them into real entries, and SampleWatch puts the same host INI, bookmark
 * and Favorites paths into a Watch. DiscoverWatch gets those paths from look-ups on the current
 * machine instead, so both watches come from SignupWatch and share one key list.
 */
#include "harness/sample_machine.h"

#include <cctype>
#include <cstdio>

#include "config/bookmarks.h"
#include "config/host_ini.h"
#include "config/provider_values.h"
#include "platform/files.h"

namespace krnh {

namespace {

bool SetString(HKEY root, const char* path, const char* name, const std::string& value) {
  HKEY key = nullptr;
  if (RegCreateKeyA(root, path, &key) != ERROR_SUCCESS) return false;
  // REG_SZ data is stored with its terminating null, hence the + 1: "abc" is written as 4 bytes.
  LONG rc = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), (DWORD)value.size() + 1);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

bool CreateKey(HKEY root, const char* path) {
  HKEY key = nullptr;
  if (RegCreateKeyA(root, path, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

bool MakeDirs(const std::string& path) {
  // Starting at 3 skips the drive root. For "C:\A\B" the loop creates "C:\A" at i = 4 and "C:\A\B"
  // at i = 6, each parent before its child.
  for (size_t i = 3; i <= path.size(); ++i)
    if (i == path.size() || path[i] == '\\') CreateDirectoryA(path.substr(0, i).c_str(), nullptr);
  // CreateDirectoryA also fails for a folder that exists, so its results are ignored and this
  // check decides. A plain file of that name gives false.
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool WriteText(const std::string& path, const char* text) {
  FILE* f = OpenStream(path.c_str(), "w");
  if (!f) return false;
  fputs(text, f);
  // fclose writes out what is still buffered, so a write that fails only then is reported too.
  return fclose(f) == 0;
}

}  // namespace

std::string SampleHostFolder() {
  std::string name = ProviderName;
  // The cast keeps a character above 127 from reaching toupper as a negative number, which is
  // undefined. An empty name is returned unchanged.
  if (!name.empty()) name[0] = (char)toupper((unsigned char)name[0]);
  return name;
}

const SampleMachine& Sample() {
  static const SampleMachine sample;
  return sample;
}

// With root "C:\T" Favorites becomes "C:\T\Favorites". browserPath is not set here and keeps its
// default outside root.
SampleMachine SampleMachineUnder(const std::string& root) {
  SampleMachine s;
  s.hostDir = root + "\\" + SampleHostFolder() + "\\";
  s.hostIni = s.hostDir + "hostcfg.ini";
  s.bookmarkFile = root + "\\Netscape\\bookmark.htm";
  s.favorites = root + "\\Favorites";
  return s;
}

bool PrepareSampleMachine() { return PrepareMachine(Sample()); }

bool PrepareMachine(const SampleMachine& s) {
  // &= does not short-circuit, so a failed step makes the result false but the later steps still
  // run.
  bool ok = true;
  // The empty value name sets the key's default value, which is where App Paths holds a program's
  // full path.
  ok &= SetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\IEXPLORE.EXE", "",
                  s.browserPath);
  char windir[300] = "";
  GetWindowsDirectoryA(windir, sizeof windir);
  ok &= WritePrivateProfileStringA(ProviderHostSoftwareSection, "KRNHostDir", s.hostDir.c_str(),
                                   (std::string(windir) + "\\win.ini").c_str()) != FALSE;
  // hostDir ends in a backslash, which is cut off here. The folder must exist before WriteText can
  // create the INI file in it.
  ok &= MakeDirs(s.hostDir.substr(0, s.hostDir.size() - 1));
  ok &= WriteText(s.hostIni,
                  "[User Information]\n"
                  "REGISTERED=NO\n"
                  "FINDPOPAREACODE=212\n"
                  "FINDPOPNUMBER=555-0142\n"
                  "\n"
                  "[Host]\n"
                  "Version=3.1\n");
  ok &= MakeDirs(s.bookmarkFile.substr(0, s.bookmarkFile.rfind('\\')));
  ok &= WriteText(s.bookmarkFile, kUsualBookmarkFile);
  ok &= SetString(HKEY_CURRENT_USER, "Software\\Netscape\\Netscape Navigator\\Main", "Home Page",
                  "http://home.netscape.com/");
  ok &= SetString(HKEY_CURRENT_USER, "Software\\Netscape\\Netscape Navigator\\Bookmark List", "File Location",
                  s.bookmarkFile);
  ok &= MakeDirs(s.favorites);
  ok &= SetString(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                  "Favorites", s.favorites);
  ok &= SetString(HKEY_CURRENT_USER, "Software\\Microsoft\\Internet Explorer\\Main", "Start Page",
                  "http://home.microsoft.com/");
  // Keys any Windows machine has, so a report shows the same on both kinds of machine.
  ok &= CreateKey(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings");
  ok &= CreateKey(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Services\\Winsock");
  ok &= CreateKey(HKEY_CURRENT_USER, "RemoteAccess");
  ok &= CreateKey(HKEY_USERS, ".Default\\RemoteAccess");
  return ok;
}

Watch SignupWatch(const std::string& hostIni, const std::string& bookmarkFile, const std::string& favorites) {
  Watch w;
  // PrepareMachine does not make all of these: of Winsock\Autodial, for example, it creates only
  // the parent key.
  w.keys = {
      {HKEY_CURRENT_USER, "Software\\Microsoft\\Internet Explorer\\Main"},
      {HKEY_CURRENT_USER, "Software\\Microsoft\\Internet Explorer\\Security"},
      {HKEY_CURRENT_USER, "Software\\Microsoft\\Internet Mail and News"},
      {HKEY_CURRENT_USER, "Software\\Netscape"},
      {HKEY_USERS, "Software\\Netscape"},
      {HKEY_CURRENT_USER, "RemoteAccess"},
      {HKEY_USERS, ".Default\\RemoteAccess"},
      {HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Services\\Winsock\\Autodial"},
      {HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings"},
  };
  w.iniFiles = {hostIni};
  w.textFiles = {bookmarkFile};
  w.folders = {favorites};
  return w;
}

Watch SampleWatch() {
  const SampleMachine& s = Sample();
  return SignupWatch(s.hostIni, s.bookmarkFile, s.favorites);
}

}  // namespace krnh

namespace krnh {

// Found with the module's own look-ups, so the report watches what the run will touch.
Watch DiscoverWatch() {
  char hostDir[kHostDirSize];
  FindHostDirectory(hostDir);
  std::string hostIni = MakeHostIniPath(hostDir).c_str();
  // Win32's INI functions look for a bare file name in the Windows directory, so a name without a
  // backslash gets that directory in front and the watch reads the same file.
  if (hostIni.find('\\') == std::string::npos) {
    char windir[300] = "";
    GetWindowsDirectoryA(windir, sizeof windir);
    hostIni = std::string(windir) + "\\" + hostIni;
  }
  BookmarkState bookmarks;
  LoadExistingBookmarks(bookmarks);
  return SignupWatch(hostIni, bookmarks.bookmarkFilePath.c_str(), bookmarks.favoritesPath.c_str());
}

}  // namespace krnh
