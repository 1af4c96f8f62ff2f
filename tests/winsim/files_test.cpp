// Windows paths on the machine's drive folders, and stdio streams that translate line
// ends as the Windows runtime does in text mode.
#include <errno.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/framework/string.h"
#include "winsim_test.h"

namespace {

using winsimtest::WinsimTest;

class FilesTest : public WinsimTest {
 protected:
  static std::string ReadAll(const char* path, const char* mode) {
    FILE* f = OpenStream(path, mode);
    if (!f) return "<null>";
    std::string out;
    int c;
    while ((c = getc(f)) != EOF) out += (char)c;
    fclose(f);
    return out;
  }
  static bool Write(const char* path, const char* mode, const std::string& text) {
    FILE* f = OpenStream(path, mode);
    if (!f) return false;
    bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
    return fclose(f) == 0 && ok;
  }
};

// ---- Path mapping -------------------------------------------------------------------------

TEST_F(FilesTest, WindowsPathsMapIntoTheDriveFolders) {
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

TEST_F(FilesTest, DotDotNeverClimbsAboveTheDriveRoot) {
  const char* const escapes[] = {
      "C:\\..",
      "C:\\..\\..\\..\\etc\\passwd",
      "..\\..\\outside",
      "C:/../../outside",
      "\\..\\..\\x",
      "C:\\WINDOWS\\..\\..\\..\\x",
      "C:..\\x",
      "C:\\a\\b\\..\\..\\..\\..\\x",
      "C:\\.. \\x",
      "C:\\..\\.\\..\\/..\\x",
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

TEST_F(FilesTest, EveryMappedPathStaysInsideItsDrive) {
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

TEST_F(FilesTest, NamesWindowsRefusesDoNotMap) {
  const char* const refused[] = {
      "C:\\CON",        "C:\\con.txt",    "NUL",           "C:\\WINDOWS\\nul.ini", "C:\\aux",
      "C:\\PRN.log",    "C:\\COM1",       "C:\\com9.txt",  "C:\\LPT1",             "C:\\lpt9.x.y",
      "C:\\CON \\x",    "C:\\conout$",    "C:\\a<b",       "C:\\a>b",              "C:\\a:b",
      "C:\\a\"b",       "C:\\a|b",        "C:\\a?b",       "C:\\a*b",              "C:\\tab\there",
      "C:\\nl\nhere",   "C:\\dir\\CON\\f",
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

TEST_F(FilesTest, ADeviceNameNeverCreatesAFile) {
  EXPECT_EQ(nullptr, OpenStream("C:\\NUL", "w"));
  EXPECT_EQ(nullptr, OpenStream("CON", "a+"));
  EXPECT_EQ(nullptr, OpenStream("C:\\WINDOWS\\Favorites\\com1.url", "w"));
  EXPECT_NE(0, MakeDirectory("C:\\aux"));
  EXPECT_FALSE(CreateDirectoryA("C:\\LPT2", nullptr));
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", "C:\\prn.ini"));
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", "nul"));
  std::vector<std::string> entries;
  for (auto& e : std::filesystem::recursive_directory_iterator(root_)) entries.push_back(e.path().string());
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ((std::vector<std::string>{root_ + "/c", root_ + "/c/WINDOWS"}), entries);
}

TEST_F(FilesTest, ExistingNamesAreFoundWhateverTheirCase) {
  ASSERT_TRUE(CreateDirectoryA("C:\\WINDOWS\\Favorites", nullptr));
  ASSERT_TRUE(Write("C:\\WINDOWS\\Favorites\\Kestrune.url", "w", "[InternetShortcut]\n"));
  EXPECT_EQ("[InternetShortcut]\n", ReadAll("c:\\windows\\FAVORITES\\kestrune.URL", "r"));
  // Writing by another spelling replaces the same file; a new file joins the existing folder.
  ASSERT_TRUE(Write("C:\\windows\\favorites\\KESTRUNE.url", "w", "new\n"));
  ASSERT_TRUE(Write("c:\\Windows\\FAVORITES\\Other.url", "w", "o\n"));
  EXPECT_EQ("new\r\n", HostBytes(root_ + "/c/WINDOWS/Favorites/Kestrune.url"));
  EXPECT_EQ("o\r\n", HostBytes(root_ + "/c/WINDOWS/Favorites/Other.url"));
  std::vector<std::string> names;
  for (auto& e : std::filesystem::directory_iterator(root_ + "/c/WINDOWS")) names.push_back(e.path().filename());
  EXPECT_EQ(std::vector<std::string>{"Favorites"}, names);
  EXPECT_FALSE(CreateDirectoryA("C:\\windows\\FAVORITES", nullptr));
  EXPECT_EQ(ERROR_ALREADY_EXISTS, GetLastError());
}

// ---- Text and binary streams -----------------------------------------------------------

TEST_F(FilesTest, TextModeWritesEachNewlineAsCrLf) {
  FILE* f = OpenStream("C:\\bookmark.htm", "w");
  ASSERT_NE(nullptr, f);
  fputs("<DL><p>\n", f);
  fprintf(f, "    <DT><A HREF=\"%s\">%s</A>\n", "http://k/", "Kestrune");
  fputs("no newline", f);
  ASSERT_EQ(0, fclose(f));
  EXPECT_EQ("<DL><p>\r\n    <DT><A HREF=\"http://k/\">Kestrune</A>\r\nno newline", HostBytes(root_ + "/c/bookmark.htm"));
  ASSERT_TRUE(Write("C:\\bin.dat", "wb", "a\nb\r\n"));
  EXPECT_EQ("a\nb\r\n", HostBytes(root_ + "/c/bin.dat"));
  // A large write crosses the stream's buffers without losing a byte.
  std::string big;
  for (int i = 0; i < 5000; ++i) big += "line " + std::to_string(i) + "\n";
  ASSERT_TRUE(Write("C:\\big.txt", "w", big));
  std::string want;
  for (int i = 0; i < 5000; ++i) want += "line " + std::to_string(i) + "\r\n";
  EXPECT_EQ(want, HostBytes(root_ + "/c/big.txt"));
  EXPECT_EQ(big, ReadAll("C:\\big.txt", "r"));
}

TEST_F(FilesTest, TextModeReadsCrLfAsNewline) {
  WriteHost(root_ + "/c/in.txt", "one\r\ntwo\rthree\n\r\nlast");
  FILE* f = OpenStream("C:\\in.txt", "r");
  ASSERT_NE(nullptr, f);
  std::vector<std::string> lines;
  char buf[499];
  while (fgets(buf, sizeof buf, f)) lines.push_back(buf);
  EXPECT_TRUE(feof(f));
  fclose(f);
  EXPECT_EQ((std::vector<std::string>{"one\n", "two\rthree\n", "\n", "last"}), lines);
  EXPECT_EQ("one\r\ntwo\rthree\n\r\nlast", ReadAll("C:\\in.txt", "rb"));
  // A CR LF split across the stream's read-ahead is still one newline.
  for (size_t at : {4095u, 4096u, 8191u}) {
    WriteHost(root_ + "/c/edge.txt", std::string(at, 'x') + "\r\ny\r");
    EXPECT_EQ(std::string(at, 'x') + "\ny\r", ReadAll("C:\\edge.txt", "r")) << at;
  }
}

TEST_F(FilesTest, CtrlZEndsATextRead) {
  WriteHost(root_ + "/c/z.txt", std::string("ab\r\n\x1A" "cd", 7));
  FILE* f = OpenStream("C:\\z.txt", "r");
  ASSERT_NE(nullptr, f);
  char buf[64];
  ASSERT_NE(nullptr, fgets(buf, sizeof buf, f));
  EXPECT_STREQ("ab\n", buf);
  EXPECT_EQ(nullptr, fgets(buf, sizeof buf, f));
  EXPECT_TRUE(feof(f));
  fclose(f);
  EXPECT_EQ(std::string("ab\r\n\x1A" "cd", 7), ReadAll("C:\\z.txt", "rb"));
}

TEST_F(FilesTest, ReadLineWorksOnTheStream) {
  WriteHost(root_ + "/c/r.txt", std::string(600, 'q') + "\r\nshort\r\n");
  FILE* f = OpenStream("C:\\r.txt", "r");
  ASSERT_NE(nullptr, f);
  CString line;
  ASSERT_TRUE(ReadLine(f, line));
  EXPECT_EQ(std::string(600, 'q') + "\n", std::string((const char*)line));
  ASSERT_TRUE(ReadLine(f, line));
  EXPECT_EQ("short\n", std::string((const char*)line));
  EXPECT_FALSE(ReadLine(f, line));
  fclose(f);
}

TEST_F(FilesTest, AppendModes) {
  // "a+" creates the file, and every write goes to its end.
  ASSERT_TRUE(Write("C:\\list.htm", "a+", "<DL><p>\n"));
  ASSERT_TRUE(Write("C:\\list.htm", "a+", "  </DL><P>\n"));
  FILE* f = OpenStream("C:\\list.htm", "a+");
  ASSERT_NE(nullptr, f);
  fseek(f, 0, SEEK_SET);
  fputs("end\n", f);
  fclose(f);
  EXPECT_EQ("<DL><p>\r\n  </DL><P>\r\nend\r\n", HostBytes(root_ + "/c/list.htm"));
  ASSERT_TRUE(Write("C:\\list.htm", "a", "a\n"));
  EXPECT_EQ("<DL><p>\r\n  </DL><P>\r\nend\r\na\r\n", HostBytes(root_ + "/c/list.htm"));
  // "a+" reads from the start too.
  f = OpenStream("C:\\list.htm", "a+");
  ASSERT_NE(nullptr, f);
  char buf[32];
  ASSERT_NE(nullptr, fgets(buf, sizeof buf, f));
  EXPECT_STREQ("<DL><p>\n", buf);
  fclose(f);
  // A Ctrl-Z ending the file goes when it is opened for appending in text mode.
  WriteHost(root_ + "/c/z.htm", "x\r\n\x1A");
  ASSERT_TRUE(Write("C:\\z.htm", "a+", "y\n"));
  EXPECT_EQ("x\r\ny\r\n", HostBytes(root_ + "/c/z.htm"));
}

TEST_F(FilesTest, ReadWriteAndTruncatingModes) {
  WriteHost(root_ + "/c/f.txt", "12345\r\n");
  ASSERT_TRUE(Write("C:\\f.txt", "w", "a\n"));
  EXPECT_EQ("a\r\n", HostBytes(root_ + "/c/f.txt"));
  FILE* f = OpenStream("C:\\f.txt", "r+");
  ASSERT_NE(nullptr, f);
  EXPECT_EQ('a', getc(f));
  fseek(f, 0, SEEK_SET);
  fputs("b", f);
  fclose(f);
  EXPECT_EQ("b\r\n", HostBytes(root_ + "/c/f.txt"));
  f = OpenStream("C:\\f.txt", "w+b");
  ASSERT_NE(nullptr, f);
  fputs("x\ny", f);
  rewind(f);
  char buf[8] = "";
  ASSERT_EQ(3u, fread(buf, 1, 3, f));
  EXPECT_EQ("x\ny", std::string(buf, 3));
  fclose(f);
  for (const char* mode : {"rb", "rt", "r+b", "rb+", "wt", "a+b", "ab+", "w+"}) {
    FILE* g = OpenStream("C:\\f.txt", mode);
    EXPECT_NE(nullptr, g) << mode;
    if (g) fclose(g);
  }
  for (const char* mode : {"", "x", "rw", "r++", "rbt", "br", "wbb"}) EXPECT_EQ(nullptr, OpenStream("C:\\f.txt", mode)) << mode;
  EXPECT_EQ(nullptr, OpenStream("C:\\f.txt", nullptr));
  EXPECT_EQ(nullptr, OpenStream(nullptr, "r"));
}

TEST_F(FilesTest, OpenFailures) {
  errno = 0;
  EXPECT_EQ(nullptr, OpenStream("C:\\missing.txt", "r"));
  EXPECT_EQ(ENOENT, errno);
  EXPECT_EQ(nullptr, OpenStream("C:\\no\\folder.txt", "w"));
  EXPECT_FALSE(HostExists(root_ + "/c/no"));
  EXPECT_EQ(nullptr, OpenStream("C:\\WINDOWS", "r"));
  EXPECT_EQ(nullptr, OpenStream("E:\\x.txt", "w"));
}

TEST_F(FilesTest, HostOnly_AReadOnlyFileKeepsItsBytes) {
  // chmod on the machine's folder; root would otherwise write through it.
  WriteHost(root_ + "/c/ro.txt", "keep");
  chmod((root_ + "/c/ro.txt").c_str(), 0444);
  EXPECT_EQ(nullptr, OpenStream("C:\\ro.txt", "w"));
  EXPECT_EQ(nullptr, OpenStream("C:\\ro.txt", "a+"));
  EXPECT_EQ("keep", ReadAll("C:\\ro.txt", "r"));
  EXPECT_FALSE(DeleteFileA("C:\\ro.txt"));
  EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
  EXPECT_NE(0, RemoveFile("C:\\ro.txt"));
  EXPECT_EQ((DWORD)(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY), GetFileAttributesA("C:\\ro.txt"));
  EXPECT_EQ("keep", HostBytes(root_ + "/c/ro.txt"));
}

TEST_F(FilesTest, ReadOnlyIsTheOneAttributeKept) {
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

TEST_F(FilesTest, TrailingDotsAndBlanksAsWindowsDropsThem) {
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

// ---- Directories and removal -------------------------------------------------------------

TEST_F(FilesTest, DirectoriesAndRemoval) {
  EXPECT_EQ(0, MakeDirectory("C:\\WINDOWS\\Favorites"));
  EXPECT_EQ(-1, MakeDirectory("c:\\windows\\favorites"));
  EXPECT_EQ(EEXIST, errno);
  EXPECT_EQ(-1, MakeDirectory("C:\\missing\\child"));
  EXPECT_EQ(ENOENT, errno);
  EXPECT_EQ((DWORD)FILE_ATTRIBUTE_DIRECTORY, GetFileAttributesA("C:\\WINDOWS\\FAVORITES"));

  ASSERT_TRUE(Write("C:\\WINDOWS\\Favorites\\x.url", "w", "x\n"));
  EXPECT_EQ((DWORD)FILE_ATTRIBUTE_ARCHIVE, GetFileAttributesA("C:\\WINDOWS\\Favorites\\X.URL"));
  EXPECT_FALSE(RemoveDirectoryA("C:\\WINDOWS\\Favorites"));
  EXPECT_EQ(ERROR_DIR_NOT_EMPTY, GetLastError());
  EXPECT_NE(0, RemoveFile("C:\\WINDOWS\\Favorites")) << "remove() takes files only";
  EXPECT_FALSE(DeleteFileA("C:\\WINDOWS\\Favorites"));
  EXPECT_EQ(0, RemoveFile("C:\\WINDOWS\\Favorites\\X.url"));
  EXPECT_EQ(-1, RemoveFile("C:\\WINDOWS\\Favorites\\X.url"));
  EXPECT_EQ(ENOENT, errno);
  EXPECT_TRUE(RemoveDirectoryA("c:\\windows\\favorites"));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA("C:\\WINDOWS\\Favorites"));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA("C:\\WINDOWS\\Favorites\\x"));
  EXPECT_EQ(ERROR_PATH_NOT_FOUND, GetLastError());
  EXPECT_FALSE(RemoveDirectoryA("C:\\")) << "a drive root stays";

  ASSERT_TRUE(Write("C:\\gone.txt", "w", ""));
  EXPECT_TRUE(DeleteFileA("c:\\GONE.TXT"));
  EXPECT_FALSE(DeleteFileA("C:\\gone.txt"));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());
  EXPECT_FALSE(CreateDirectoryA("C:\\a\\b", nullptr));
  EXPECT_EQ(ERROR_PATH_NOT_FOUND, GetLastError());
  std::string deep = "C:\\" + std::string(MAX_PATH - 12, 'd');
  EXPECT_FALSE(CreateDirectoryA(deep.c_str(), nullptr)) << "no room for a file below it";
  EXPECT_EQ(ERROR_FILENAME_EXCED_RANGE, GetLastError());
}

TEST_F(FilesTest, TheWindowsDirectory) {
  char dir[300];
  EXPECT_EQ(10u, GetWindowsDirectoryA(dir, sizeof dir));
  EXPECT_STREQ("C:\\WINDOWS", dir);
  EXPECT_EQ((DWORD)FILE_ATTRIBUTE_DIRECTORY, GetFileAttributesA(dir));
  char small[5] = "keep";
  EXPECT_EQ(11u, GetWindowsDirectoryA(small, sizeof small)) << "the size needed, NUL included";
  EXPECT_STREQ("keep", small);
}

TEST_F(FilesTest, ResetEmptiesTheMachineFolder) {
  ASSERT_TRUE(Write("C:\\left.txt", "w", "x"));
  std::filesystem::create_directories(root_ + "/d/stuff");
  winsim::Reset(winsimtest::MachineRoot());
  std::vector<std::string> entries;
  for (auto& e : std::filesystem::recursive_directory_iterator(root_)) entries.push_back(e.path().string());
  EXPECT_EQ((std::vector<std::string>{root_ + "/c", root_ + "/c/WINDOWS"}), [&] {
    std::sort(entries.begin(), entries.end());
    return entries;
  }());
}

}  // namespace
