// Host only: how Windows paths map into the simulated machine's drive folders, what
// those folders hold on the Linux disk, and the faults a chmod makes.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/winsim/winsim_host.h"

namespace {

using winsimtest::WinsimTest;

class FilesHostTest : public WinsimTest {
 protected:
  static bool Write(const char* path, const char* mode, const std::string& text) {
    FILE* f = OpenStream(path, mode);
    if (!f) return false;
    bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
    return fclose(f) == 0 && ok;
  }
  std::vector<std::string> Everything() const {
    std::vector<std::string> entries;
    for (auto& e : std::filesystem::recursive_directory_iterator(root_)) entries.push_back(e.path().string());
    std::sort(entries.begin(), entries.end());
    return entries;
  }
};

TEST_F(FilesHostTest, WindowsPathsMapIntoTheDriveFolders) {
  WriteHost(root_ + "/c/WINDOWS/win.ini", "");
  std::filesystem::create_directories(root_ + "/c/Program Files/Netscape");
  struct Case {
    const char* path;
    std::string host;  // relative to the root; "" when it cannot be mapped
  } cases[] = {
      {"C:\\WINDOWS\\win.ini", "/c/WINDOWS/win.ini"},
      {"c:\\windows\\WIN.INI", "/c/WINDOWS/win.ini"},
      {"C:/Windows/Win.ini", "/c/WINDOWS/win.ini"},
      {"C:\\PROGRAM FILES\\netscape\\New File.htm", "/c/Program Files/Netscape/New File.htm"},
      {"C:\\", "/c"},
      {"C:", "/c"},
      {"c:foo.txt", "/c/foo.txt"},
      {"\\foo\\bar", "/c/foo/bar"},
      {"relative\\x.ini", "/c/relative/x.ini"},
      {"C:\\\\WINDOWS\\\\\\win.ini", "/c/WINDOWS/win.ini"},
      {"C:\\WINDOWS\\.\\win.ini", "/c/WINDOWS/win.ini"},
      {"C:\\a\\..\\WINDOWS\\win.ini", "/c/WINDOWS/win.ini"},
      {"C:\\x.txt. . ", "/c/x.txt"},
      // Before a separator only one dot goes, and no blank, as Wine shows.
      {"C:\\dir.\\f", "/c/dir/f"},
      {"C:\\dir..\\f", "/c/dir./f"},
      {"C:\\dir \\f", "/c/dir /f"},
      {"C:\\dir. \\f", "/c/dir. /f"},
      {"C:\\dir.\\", "/c/dir"},
      {"C:\\....\\f", "/c/.../f"},
      {"C:\\...\\f", ""},
      {"C:\\...", "/c"},
      // Code page 1252 on the disk in UTF-8, as Wine keeps it.
      {"C:\\Caf\xE9\\\x80.txt", "/c/Caf\xC3\xA9/\xE2\x82\xAC.txt"},
      {"C:\\Caf\xC3\xA9", "/c/Caf\xC3\x83\xC2\xA9"},
      {"D:\\x", ""},
      {"1:\\x", ""},
      {"\\\\server\\share\\x", ""},
      {"\\\\.\\C:\\x", ""},
      {"\\\\?\\C:\\x", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    std::string want = c.host.empty() ? "" : root_ + c.host;
    EXPECT_EQ(want, winsim::HostPath(c.path)) << c.path;
  }
  EXPECT_EQ("", winsim::HostPath(nullptr));
  // A drive exists when its folder does.
  std::filesystem::create_directories(root_ + "/d");
  EXPECT_EQ(root_ + "/d/x", winsim::HostPath("d:\\x"));
}

TEST_F(FilesHostTest, UTF8NamesOnTheDiskAreFoundByTheirAnsiNames) {
  WriteHost(root_ + "/c/Caf\xC3\xA9/R\xC3\xA9sum\xC3\xA9.txt", "r");
  WriteHost(root_ + "/c/\xE6\x97\xA5\xE6\x9C\xAC.txt", "j");  // outside code page 1252
  WriteHost(root_ + "/c/bad\xFF.txt", "b");                   // not UTF-8 at all
  FILE* f = OpenStream("C:\\CAF\xC9\\r\xC9sum\xC9.TXT", "r");
  ASSERT_NE(nullptr, f);
  EXPECT_EQ('r', getc(f));
  fclose(f);
  // Names the code page cannot hold list with "?" and cannot be opened by any ANSI name.
  WIN32_FIND_DATAA fd;
  std::vector<std::string> names;
  HANDLE h = FindFirstFileA("C:\\*", &fd);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  do names.push_back(fd.cFileName);
  while (FindNextFileA(h, &fd));
  FindClose(h);
  EXPECT_EQ((std::vector<std::string>{"??.txt", "bad?.txt", "Caf\xE9", "WINDOWS"}), names)
      << "no \".\" or \"..\" at a drive's root, names in NTFS order";
  EXPECT_EQ(nullptr, OpenStream("C:\\??.txt", "r"));
  EXPECT_EQ(nullptr, OpenStream("C:\\bad\xFF.txt", "r"));
}

TEST_F(FilesHostTest, DotDotNeverClimbsAboveTheDriveRoot) {
  const char* const escapes[] = {
      "C:\\..",      "C:\\..\\..\\..\\etc\\passwd", "..\\..\\outside", "C:/../../outside",
      "\\..\\..\\x", "C:\\WINDOWS\\..\\..\\..\\x",  "C:..\\x",         "C:\\a\\b\\..\\..\\..\\..\\x",
      "C:\\.. \\x",  "C:\\..\\.\\..\\/..\\x",
  };
  for (const char* p : escapes) {
    std::string host = winsim::HostPath(p);
    ASSERT_FALSE(host.empty()) << p;
    EXPECT_TRUE(host == root_ + "/c" || host.compare(0, root_.size() + 3, root_ + "/c/") == 0) << p << " -> " << host;
    EXPECT_EQ(std::string::npos, (host + "/").find("/../")) << p;
  }
  EXPECT_EQ(root_ + "/c/etc/passwd", winsim::HostPath("C:\\..\\..\\..\\etc\\passwd"));
  // Written through such a path, the file lands inside the machine.
  ASSERT_TRUE(Write("C:\\..\\..\\..\\escaped.txt", "w", "x"));
  EXPECT_TRUE(HostExists(root_ + "/c/escaped.txt"));
  EXPECT_FALSE(HostExists(std::filesystem::path(root_).parent_path().string() + "/escaped.txt"));
}

TEST_F(FilesHostTest, EveryMappedPathStaysInsideItsDrive) {
  // Every combination of a few hostile parts, three deep.
  const std::vector<std::string> parts = {"..", ".", "", "...", ". .", "a", "..\\..", "/", "C:", ".. ", "x/.."};
  for (const std::string& a : parts)
    for (const std::string& b : parts)
      for (const std::string& c : parts) {
        std::string p = "C:\\" + a + "\\" + b + "\\" + c;
        std::string host = winsim::HostPath(p.c_str());
        if (host.empty()) continue;
        EXPECT_TRUE(host == root_ + "/c" || host.compare(0, root_.size() + 3, root_ + "/c/") == 0) << p;
        for (const char* bad : {"/../", "/./"}) EXPECT_EQ(std::string::npos, (host + "/").find(bad)) << p;
        EXPECT_NE("/..", host.substr(host.size() - 3)) << p;
      }
}

TEST_F(FilesHostTest, NamesWindowsRefusesDoNotMap) {
  const char* const refused[] = {
      "C:\\CON",      "C:\\con.txt",     "NUL",         "C:\\WINDOWS\\nul.ini",
      "C:\\aux",      "C:\\PRN.log",     "C:\\COM1",    "C:\\com9.txt",
      "C:\\LPT1",     "C:\\lpt9.x.y",    "C:\\CON \\x", "C:\\conout$",
      "C:\\a<b",      "C:\\a>b",         "C:\\a:b",     "C:\\a\"b",
      "C:\\a|b",      "C:\\a?b",         "C:\\a*b",     "C:\\tab\there",
      "C:\\nl\nhere", "C:\\dir\\CON\\f", "C:\\COM\xB9", "C:\\lpt\xB2.txt",
  };
  for (const char* p : refused) EXPECT_EQ("", winsim::HostPath(p)) << p;
  // Near misses are ordinary names.
  for (const char* p : {"C:\\CONSOLE", "C:\\COM10", "C:\\COM0", "C:\\nul_", "C:\\LPT", "C:\\AUXILIARY.txt"})
    EXPECT_EQ(root_ + std::string("/c/") + (p + 3), winsim::HostPath(p)) << p;
  // A path of MAX_PATH characters or more does not map.
  std::string longPath = "C:\\" + std::string(MAX_PATH - 4, 'a');
  EXPECT_NE("", winsim::HostPath(longPath.c_str()));
  longPath += "a";
  EXPECT_EQ("", winsim::HostPath(longPath.c_str()));
}

TEST_F(FilesHostTest, ADeviceNameNeverCreatesAFile) {
  // Devices other than NUL, which a test under Wine cannot open without touching a port.
  EXPECT_EQ(nullptr, OpenStream("CON", "a+"));
  EXPECT_EQ(nullptr, OpenStream("C:\\WINDOWS\\Favorites\\com1.url", "w"));
  EXPECT_NE(0, MakeDirectory("C:\\aux"));
  EXPECT_FALSE(CreateDirectoryA("C:\\LPT2", nullptr));
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", "C:\\prn.ini"));
  EXPECT_EQ((std::vector<std::string>{root_ + "/c", root_ + "/c/WINDOWS"}), Everything());
}

TEST_F(FilesHostTest, AReadOnlyFileKeepsItsBytes) {
  // chmod on the machine's folder; root would otherwise write through it.
  WriteHost(root_ + "/c/ro.txt", "keep");
  chmod((root_ + "/c/ro.txt").c_str(), 0444);
  EXPECT_EQ(nullptr, OpenStream("C:\\ro.txt", "w"));
  EXPECT_EQ(nullptr, OpenStream("C:\\ro.txt", "a+"));
  FILE* f = OpenStream("C:\\ro.txt", "r");
  ASSERT_NE(nullptr, f);
  fclose(f);
  EXPECT_FALSE(DeleteFileA("C:\\ro.txt"));
  EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
  EXPECT_NE(0, RemoveFile("C:\\ro.txt"));
  EXPECT_EQ((DWORD)(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY), GetFileAttributesA("C:\\ro.txt"));
  EXPECT_EQ("keep", HostBytes(root_ + "/c/ro.txt"));
}

TEST_F(FilesHostTest, ReadOnlyIsTheOneAttributeKept) {
  ASSERT_TRUE(Write("C:\\ro.acf", "w", "x"));
  EXPECT_TRUE(SetFileAttributesA("C:\\ro.acf", FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ((DWORD)(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY), GetFileAttributesA("C:\\RO.ACF"));
  EXPECT_NE(0, RemoveFile("C:\\ro.acf")) << "remove() keeps a read-only file";
  EXPECT_FALSE(DeleteFileA("C:\\ro.acf"));
  EXPECT_TRUE(SetFileAttributesA("C:\\ro.acf.", FILE_ATTRIBUTE_NORMAL)) << "by any name of the file";
  EXPECT_EQ((DWORD)FILE_ATTRIBUTE_ARCHIVE, GetFileAttributesA("C:\\ro.acf"));
  EXPECT_TRUE(SetFileAttributesA("C:\\ro.acf", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_TRUE(SetFileAttributesA("C:\\ro.acf", 0));
  EXPECT_EQ((DWORD)FILE_ATTRIBUTE_ARCHIVE, GetFileAttributesA("C:\\ro.acf"));
  EXPECT_EQ(0, RemoveFile("C:\\ro.acf"));

  // A folder takes the call and stays a plain folder.
  ASSERT_TRUE(CreateDirectoryA("C:\\dir", nullptr));
  EXPECT_TRUE(SetFileAttributesA("C:\\dir", FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ((DWORD)FILE_ATTRIBUTE_DIRECTORY, GetFileAttributesA("C:\\dir"));
  EXPECT_TRUE(Write("C:\\dir\\in.txt", "w", "x"));
  EXPECT_FALSE(SetFileAttributesA("C:\\gone.txt", FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());
  EXPECT_FALSE(SetFileAttributesA("C:\\gone\\x.txt", FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(ERROR_PATH_NOT_FOUND, GetLastError());
}

TEST_F(FilesHostTest, TrailingDotsAndBlanksAsWindowsDropsThem) {
  // A folder made with them is made without them; a path through it must then name it
  // as made, but for one dot, which Windows drops there too.
  EXPECT_EQ(0, MakeDirectory("C:\\Inc."));
  EXPECT_EQ(0, MakeDirectory("C:\\Sp "));
  EXPECT_TRUE(HostExists(root_ + "/c/Inc"));
  EXPECT_TRUE(HostExists(root_ + "/c/Sp"));
  EXPECT_TRUE(Write("C:\\Inc.\\x.url", "w", "x"));
  EXPECT_TRUE(HostExists(root_ + "/c/Inc/x.url"));
  EXPECT_EQ(nullptr, OpenStream("C:\\Sp \\y.url", "w"));
  EXPECT_EQ(nullptr, OpenStream("C:\\Inc..\\y.url", "w"));
  EXPECT_TRUE(Write("C:\\Sp\\y.url. ", "w", "y"));
  EXPECT_TRUE(HostExists(root_ + "/c/Sp/y.url"));
  EXPECT_EQ(-1, MakeDirectory("C:\\..."));
  EXPECT_EQ(EEXIST, errno) << "what is left is the drive itself";
}

TEST_F(FilesHostTest, AnsiPathsOfMaxPathCharactersOrMoreAreRefused) {
  // Windows' ANSI calls take MAX_PATH - 1 characters, and a folder 248 (room for an 8.3
  // name below it); Wine takes longer ones.
  const std::string dir = "C:\\" + std::string(120, 'a');  // no Linux name is longer than 255
  ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
  const std::string fits = dir + "\\" + std::string(MAX_PATH - 1 - dir.size() - 1, 'f');
  ASSERT_EQ((size_t)MAX_PATH - 1, fits.size());
  ASSERT_TRUE(Write(fits.c_str(), "w", "x"));
  const std::string tooLong = fits + "b";
  EXPECT_FALSE(Write(tooLong.c_str(), "w", "x"));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(tooLong.c_str()));
  EXPECT_EQ(ERROR_FILENAME_EXCED_RANGE, GetLastError());
  const std::string folder = "C:\\" + std::string(MAX_PATH - 12 - 3, 'd');
  EXPECT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  EXPECT_FALSE(CreateDirectoryA((folder + "e").c_str(), nullptr));
  EXPECT_EQ(ERROR_FILENAME_EXCED_RANGE, GetLastError());
  EXPECT_NE(0, MakeDirectory((folder + "e").c_str()));
}

TEST_F(FilesHostTest, AppendingInTextModeDropsAFinalCtrlZ) {
  // As the Windows runtime's "a+" does; Wine's runtime keeps the Ctrl-Z.
  WriteHost(root_ + "/c/z.htm", "x\r\n\x1A");
  ASSERT_TRUE(Write("C:\\z.htm", "a+", "y\n"));
  EXPECT_EQ("x\r\ny\r\n", HostBytes(root_ + "/c/z.htm"));
  WriteHost(root_ + "/c/b.htm", "x\x1A");
  ASSERT_TRUE(Write("C:\\b.htm", "a+b", "y"));
  EXPECT_EQ("x\x1Ay", HostBytes(root_ + "/c/b.htm")) << "binary keeps it";
}

TEST_F(FilesHostTest, TheFirstOfBAndTCounts) {
  // msvcrt stops reading the mode at the second of them; Wine's runtime lets the last win.
  WriteHost(root_ + "/c/m.txt", "a\r\nb");
  for (const char* mode : {"rbt", "rtb"}) {
    FILE* f = OpenStream("C:\\m.txt", mode);
    ASSERT_NE(nullptr, f) << mode;
    char buf[8] = "";
    size_t n = fread(buf, 1, sizeof buf, f);
    fclose(f);
    EXPECT_EQ(mode[1] == 'b' ? "a\r\nb" : "a\nb", std::string(buf, n)) << mode;
  }
}

TEST_F(FilesHostTest, ADriveRootStays) { EXPECT_FALSE(RemoveDirectoryA("C:\\")); }

TEST_F(FilesHostTest, TheWindowsDirectoryIsCWindows) {
  char dir[300];
  EXPECT_EQ(10u, GetWindowsDirectoryA(dir, sizeof dir));
  EXPECT_STREQ("C:\\WINDOWS", dir);
  EXPECT_TRUE(HostExists(root_ + "/c/WINDOWS"));
}

TEST_F(FilesHostTest, ResetEmptiesTheMachineFolder) {
  ASSERT_TRUE(Write("C:\\left.txt", "w", "x"));
  std::filesystem::create_directories(root_ + "/d/stuff");
  winsim::Reset(winsimtest::MachineRoot());
  EXPECT_EQ((std::vector<std::string>{root_ + "/c", root_ + "/c/WINDOWS"}), Everything());
}

}  // namespace
