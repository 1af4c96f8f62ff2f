// Files by Windows path through platform/files.h and the Win32 file calls: trailing dots
// and blanks, device names, names without case (in all of code page 1252), the length
// limits, and stdio streams that translate line ends as the Windows runtime does.
#include <errno.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/framework/string.h"
#include "tests/winsim/winsim_test.h"

namespace {

using winsimtest::ConformanceTest;
using Names = std::vector<std::string>;

class FilesTest : public ConformanceTest {
 protected:
  static std::string ReadAll(const std::string& path, const char* mode) {
    FILE* f = OpenStream(path.c_str(), mode);
    if (!f) return "<null>";
    std::string out;
    int c;
    while ((c = getc(f)) != EOF) out += (char)c;
    fclose(f);
    return out;
  }
  static bool Write(const std::string& path, const char* mode, const std::string& text) {
    FILE* f = OpenStream(path.c_str(), mode);
    if (!f) return false;
    bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
    return fclose(f) == 0 && ok;
  }
};

// ---- Paths --------------------------------------------------------------------------------

TEST_F(FilesTest, ExistingNamesAreFoundWhateverTheirCase) {
  ASSERT_TRUE(CreateDirectoryA(In("Favorites").c_str(), nullptr));
  ASSERT_TRUE(Write(In("Favorites\\Kestrune.url"), "w", "[InternetShortcut]\n"));
  EXPECT_EQ("[InternetShortcut]\n", ReadAll(In("FAVORITES\\kestrune.URL"), "r"));
  EXPECT_EQ("[InternetShortcut]\n", ReadAll("c:\\KRNHTEST\\favorites\\KESTRUNE.url", "r"));
  // Writing by another spelling replaces the same file; a new file joins the existing folder.
  ASSERT_TRUE(Write(In("favorites\\KESTRUNE.url"), "w", "new\n"));
  ASSERT_TRUE(Write(In("FAVORITES\\Other.url"), "w", "o\n"));
  EXPECT_EQ("new\r\n", Bytes(In("Favorites\\Kestrune.url")));
  EXPECT_EQ("o\r\n", Bytes(In("Favorites\\Other.url")));
  EXPECT_EQ(Names{"Favorites"}, Find(In("*")));
  EXPECT_EQ((Names{"Kestrune.url", "Other.url"}), Find(In("FAVORITES\\*")));
  EXPECT_EQ(Names{"Kestrune.url"}, Find(In("favorites\\kestrune.URL"))) << "found by name, listed as stored";
  EXPECT_FALSE(CreateDirectoryA(In("FAVORITES").c_str(), nullptr));
  EXPECT_EQ(ERROR_ALREADY_EXISTS, GetLastError());
}

TEST_F(FilesTest, CaseTwinsOfCodePage1252) {
  // Which bytes name one file: the letters beyond ASCII with a twin in the code page, and
  // the signs among them that have none.
  struct Pair {
    const char* a;
    const char* b;
    bool same;
  } pairs[] = {{"\xDC", "\xFC", true}, {"\x8A", "\x9A", true},  {"\x8C", "\x9C", true}, {"\x8E", "\x9E", true},
               {"\x9F", "\xFF", true}, {"\xC0", "\xE0", true},  {"\xDE", "\xFE", true}, {"\xD7", "\xF7", false},
               {"\xDF", "ss", false},  {"\xB5", "\xDF", false}, {"\x83", "\x9F", false}};
  for (const Pair& p : pairs) {
    const std::string a = In(std::string("J") + p.a + "rgen.url"), b = In(std::string("J") + p.b + "rgen.url");
    ASSERT_TRUE(Write(a, "wb", "a")) << p.a;
    EXPECT_EQ(p.same, Bytes(b) == "a") << p.a << " and " << p.b;
    ASSERT_EQ(0, RemoveFile(a.c_str()));
  }
}

TEST_F(FilesTest, NamesInCodePage1252) {
  // ANSI names are code page 1252: "\xE9" is "é", and the UTF-8 bytes of "é" are "Ã©".
  ASSERT_EQ(1252u, GetACP());
  ASSERT_EQ(0, MakeDirectory(In("Caf\xE9").c_str()));
  ASSERT_TRUE(Write(In("Caf\xE9\\R\xE9sum\xE9.txt"), "w", "x\n"));
  EXPECT_EQ("x\n", ReadAll(In("CAF\xC9\\r\xC9SUM\xC9.TXT"), "r")) << "case over the whole code page";
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(In("Caf\xC3\xA9").c_str()));
  ASSERT_EQ(0, MakeDirectory(In("Caf\xC3\xA9").c_str()));
  EXPECT_EQ((Names{"Caf\xC3\xA9", "Caf\xE9"}), Find(In("*")));
  EXPECT_EQ(Names{"R\xE9sum\xE9.txt"}, Find(In("caf\xC9\\*")));
  // Every byte from 0x80 up is a character of a name and comes back as it went in (in
  // two names: in UTF-8 one would pass the 255 bytes a Linux name may have).
  std::string low, high;
  for (int c = 0x80; c <= 0xFF; ++c) (c < 0xC0 ? low : high) += (char)c;
  ASSERT_TRUE(Write(In("Caf\xC3\xA9\\" + low), "wb", "l"));
  ASSERT_TRUE(Write(In("Caf\xC3\xA9\\" + high), "wb", "h"));
  EXPECT_EQ((Names{low, high}), Find(In("Caf\xC3\xA9\\*")));
  EXPECT_EQ("l", Bytes(In("caf\xC3\xA9\\" + low)));
  EXPECT_EQ("h", Bytes(In("caf\xC3\xA9\\" + high)));
  // The tree the change report and preview list, in the same bytes.
  EXPECT_EQ(
      (Names{"Caf\xC3\xA9\\", "Caf\xC3\xA9\\" + low, "Caf\xC3\xA9\\" + high, "Caf\xE9\\", "Caf\xE9\\R\xE9sum\xE9.txt"}),
      krnhtest::Machine::ListTree(Folder()));
}

TEST_F(FilesTest, TrailingDotsAndBlanksGo) {
  ASSERT_TRUE(Write(In("x.txt. . "), "w", "x"));
  ASSERT_EQ(0, MakeDirectory(In("dir. ").c_str()));
  EXPECT_EQ((Names{"dir", "x.txt"}), Find(In("*")));
  EXPECT_EQ("x", ReadAll(In("x.txt.."), "r"));
  ASSERT_TRUE(Write(In("dir.\\f"), "w", "f"));
  EXPECT_EQ("f", Bytes(In("dir\\f")));
  EXPECT_EQ((DWORD)FILE_ATTRIBUTE_DIRECTORY, GetFileAttributesA(In("dir . .").c_str()));
}

TEST_F(FilesTest, DotDotStopsAtTheDriveRoot) {
  ASSERT_TRUE(Write("C:\\..\\..\\..\\krnhtest\\escaped.txt", "w", "x"));
  EXPECT_EQ("x", Bytes(In("escaped.txt")));
  EXPECT_EQ("x", ReadAll("C:\\krnhtest\\sub\\..\\.\\escaped.txt", "r"));
  EXPECT_EQ("x", ReadAll("C:/krnhtest//escaped.txt", "r"));
  EXPECT_EQ((DWORD)FILE_ATTRIBUTE_ARCHIVE, GetFileAttributesA("C:\\krnhtest\\..\\..\\krnhtest\\escaped.txt"));
}

TEST_F(FilesTest, NulIsTheNullDevice) {
  // In any existing folder, with any extension: what is written goes nowhere.
  for (const char* name : {"NUL", "nul.txt", "Nul.url", "NUL .x"}) {
    FILE* f = OpenStream(In(name).c_str(), "w");
    ASSERT_NE(nullptr, f) << name;
    EXPECT_GE(fputs("gone\n", f), 0) << name;
    EXPECT_EQ(0, fclose(f)) << name;
    f = OpenStream(In(name).c_str(), "r");
    ASSERT_NE(nullptr, f) << name;
    EXPECT_EQ(EOF, getc(f)) << name;
    fclose(f);
    EXPECT_EQ((DWORD)FILE_ATTRIBUTE_ARCHIVE, GetFileAttributesA(In(name).c_str())) << name;
  }
  EXPECT_TRUE(Find(In("*")).empty()) << "no file was made";
  EXPECT_EQ(nullptr, OpenStream(In("missing\\nul").c_str(), "w")) << "the folder must exist";
}

TEST_F(FilesTest, CharactersNoNameMayHold) {
  for (const char* name : {"a<b", "a>b", "a\"b", "a|b", "a?b", "a*b", "tab\there"}) {
    EXPECT_EQ(nullptr, OpenStream(In(name).c_str(), "w")) << name;
    EXPECT_NE(0, MakeDirectory(In(name).c_str())) << name;
  }
  EXPECT_TRUE(Find(In("*")).empty());
}

TEST_F(FilesTest, PathsUpToTheirLimits) {
  // "C:\krnhtest\" is 12 characters. A file's path may have MAX_PATH - 1, a folder's 248
  // (room for an 8.3 name below it). Windows refuses longer ANSI paths; Wine takes them,
  // so the refusals are in the host suite.
  const std::string file = In(std::string(MAX_PATH - 13, 'a'));
  ASSERT_EQ((size_t)MAX_PATH - 1, file.size());
  EXPECT_TRUE(Write(file, "w", "x"));
  EXPECT_EQ("x", Bytes(file));
  const std::string folder = In(std::string(MAX_PATH - 24, 'd'));
  ASSERT_EQ((size_t)MAX_PATH - 12, folder.size());
  EXPECT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  EXPECT_EQ((Names{std::string(MAX_PATH - 13, 'a'), std::string(MAX_PATH - 24, 'd')}), Find(In("*")));
}

// ---- Text and binary streams -----------------------------------------------------------

TEST_F(FilesTest, TextModeWritesEachNewlineAsCrLf) {
  FILE* f = OpenStream(In("bookmark.htm").c_str(), "w");
  ASSERT_NE(nullptr, f);
  fputs("<DL><p>\n", f);
  fprintf(f, "    <DT><A HREF=\"%s\">%s</A>\n", "http://k/", "Kestrune");
  fputs("no newline", f);
  ASSERT_EQ(0, fclose(f));
  EXPECT_EQ("<DL><p>\r\n    <DT><A HREF=\"http://k/\">Kestrune</A>\r\nno newline", Bytes(In("bookmark.htm")));
  ASSERT_TRUE(Write(In("bin.dat"), "wb", "a\nb\r\n"));
  EXPECT_EQ("a\nb\r\n", Bytes(In("bin.dat")));
  // A large write crosses the stream's buffers without losing a byte.
  std::string big;
  for (int i = 0; i < 5000; ++i) big += "line " + std::to_string(i) + "\n";
  ASSERT_TRUE(Write(In("big.txt"), "w", big));
  std::string want;
  for (int i = 0; i < 5000; ++i) want += "line " + std::to_string(i) + "\r\n";
  EXPECT_EQ(want, Bytes(In("big.txt")));
  EXPECT_EQ(big, ReadAll(In("big.txt"), "r"));
}

TEST_F(FilesTest, TextModeReadsCrLfAsNewline) {
  Put(In("in.txt"), "one\r\ntwo\rthree\n\r\nlast");
  FILE* f = OpenStream(In("in.txt").c_str(), "r");
  ASSERT_NE(nullptr, f);
  std::vector<std::string> lines;
  char buf[499];
  while (fgets(buf, sizeof buf, f)) lines.push_back(buf);
  EXPECT_TRUE(feof(f));
  fclose(f);
  EXPECT_EQ((std::vector<std::string>{"one\n", "two\rthree\n", "\n", "last"}), lines);
  EXPECT_EQ("one\r\ntwo\rthree\n\r\nlast", ReadAll(In("in.txt"), "rb"));
  // A CR LF split across the stream's read-ahead is still one newline.
  for (size_t at : {511u, 512u, 4095u, 4096u, 8191u}) {
    Put(In("edge.txt"), std::string(at, 'x') + "\r\ny\r");
    EXPECT_EQ(std::string(at, 'x') + "\ny\r", ReadAll(In("edge.txt"), "r")) << at;
  }
}

TEST_F(FilesTest, CtrlZEndsATextRead) {
  Put(In("z.txt"), std::string("ab\r\n\x1A"
                               "cd",
                               7));
  FILE* f = OpenStream(In("z.txt").c_str(), "r");
  ASSERT_NE(nullptr, f);
  char buf[64];
  ASSERT_NE(nullptr, fgets(buf, sizeof buf, f));
  EXPECT_STREQ("ab\n", buf);
  EXPECT_EQ(nullptr, fgets(buf, sizeof buf, f));
  EXPECT_TRUE(feof(f));
  fclose(f);
  EXPECT_EQ(std::string("ab\r\n\x1A"
                        "cd",
                        7),
            ReadAll(In("z.txt"), "rb"));
}

// Each line as the reader hands it on: its text, "+" when whole, and "=" when it repeats
// the line before it.
struct LineCase {
  const char* what;
  std::string bytes;  // on disk
  Names lines;
};

class LineReaderTest : public FilesTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineReaderTest, HandsOnEachLineAsTheRuntimeReadsIt) {
  const LineCase& c = GetParam();
  ASSERT_TRUE(Write(In("l.txt"), "wb", c.bytes));
  FILE* f = OpenStream(In("l.txt").c_str(), "r");
  ASSERT_NE(nullptr, f);
  Names got;
  {
    LineReader reader(f);
    LineText line;
    while (ReadNextLine(reader, line)) {
      // Whole means ending in the newline, and a NUL byte never belongs to a text.
      EXPECT_EQ(line.whole, line.length > 0 && line.text[line.length - 1] == '\n') << c.what;
      EXPECT_EQ(std::string(line.text, (size_t)line.length).find('\0'), std::string::npos) << c.what;
      got.push_back(std::string(line.text, (size_t)line.length) + (line.whole ? "+" : "") + (line.repeat ? "=" : ""));
    }
    EXPECT_FALSE(ReadNextLine(reader, line)) << "stays at the end";
  }
  fclose(f);
  EXPECT_EQ(c.lines, got) << c.what;
}

std::string Repeat(char c, size_t n) { return std::string(n, c); }

INSTANTIATE_TEST_SUITE_P(
    Lines, LineReaderTest,
    ::testing::Values(
        LineCase{"CR LF is a newline", "a\r\nb\r\n", {"a\n+", "b\n+"}},
        LineCase{"a lone CR stays", "a\rb\r\r\n", {"a\rb\r\n+"}},
        LineCase{"a NUL ends the text, not the line", std::string("ab\0cd\r\nnext\n", 12), {"ab", "next\n+"}},
        LineCase{"a NUL first leaves the empty text before the first line", std::string("\0x\ny\n", 5), {"=", "y\n+"}},
        LineCase{"texts cut alike repeat", std::string("ab\0x\nab\0y\n", 10), {"ab", "ab="}},
        LineCase{"a repeat only directly after", "x\nx\ny\nx\n", {"x\n+", "x\n+=", "y\n+", "x\n+"}},
        LineCase{"empty lines", "\n\n\r\n", {"\n+", "\n+=", "\n+="}},
        LineCase{"the last line without its newline", "a\nb", {"a\n+", "b"}},
        LineCase{"Ctrl-Z ends the file",
                 "a\n\x1A"
                 "b\n",
                 {"a\n+"}},
        LineCase{"an empty file", "", {}},
        LineCase{"lines across the first buffer's end",
                 Repeat('p', 4095) + "\n" + Repeat('q', 4096) + "\n" + Repeat('r', 4097) + "\nend\n",
                 {Repeat('p', 4095) + "\n+", Repeat('q', 4096) + "\n+", Repeat('r', 4097) + "\n+", "end\n+"}},
        LineCase{"a long line repeated, the buffer grown and moved",
                 "s\n" + Repeat('L', 20000) + "\r\n" + Repeat('L', 20000) + "\r\n" + Repeat('L', 19999) + "\r\n",
                 {"s\n+", Repeat('L', 20000) + "\n+", Repeat('L', 20000) + "\n+=", Repeat('L', 19999) + "\n+"}},
        LineCase{"a NUL far into a long line",
                 Repeat('m', 9000) + std::string("\0", 1) + Repeat('n', 9000) + "\nz\n",
                 {Repeat('m', 9000), "z\n+"}}));

TEST_F(FilesTest, LineReaderWithoutAStreamReadsNothing) {
  LineReader reader(nullptr);
  LineText line;
  EXPECT_FALSE(ReadNextLine(reader, line));
}

TEST_F(FilesTest, AppendModes) {
  // "a+" creates the file, and every write goes to its end.
  const std::string list = In("list.htm");
  ASSERT_TRUE(Write(list, "a+", "<DL><p>\n"));
  ASSERT_TRUE(Write(list, "a+", "  </DL><P>\n"));
  FILE* f = OpenStream(list.c_str(), "a+");
  ASSERT_NE(nullptr, f);
  fseek(f, 0, SEEK_SET);
  fputs("end\n", f);
  fclose(f);
  EXPECT_EQ("<DL><p>\r\n  </DL><P>\r\nend\r\n", Bytes(list));
  ASSERT_TRUE(Write(list, "a", "a\n"));
  EXPECT_EQ("<DL><p>\r\n  </DL><P>\r\nend\r\na\r\n", Bytes(list));
  // "a+" reads from the start too.
  f = OpenStream(list.c_str(), "a+");
  ASSERT_NE(nullptr, f);
  char buf[32];
  ASSERT_NE(nullptr, fgets(buf, sizeof buf, f));
  EXPECT_STREQ("<DL><p>\n", buf);
  fclose(f);
  // (Windows' runtime drops a Ctrl-Z ending the file when "a+" opens it in text mode;
  // Wine's keeps it: see the host suite.)
}

TEST_F(FilesTest, ReadWriteAndTruncatingModes) {
  const std::string file = In("f.txt");
  Put(file, "12345\r\n");
  ASSERT_TRUE(Write(file, "w", "a\n"));
  EXPECT_EQ("a\r\n", Bytes(file));
  FILE* f = OpenStream(file.c_str(), "r+");
  ASSERT_NE(nullptr, f);
  EXPECT_EQ('a', getc(f));
  fseek(f, 0, SEEK_SET);
  fputs("b", f);
  fclose(f);
  EXPECT_EQ("b\r\n", Bytes(file));
  f = OpenStream(file.c_str(), "w+b");
  ASSERT_NE(nullptr, f);
  fputs("x\ny", f);
  rewind(f);
  char buf[8] = "";
  ASSERT_EQ(3u, fread(buf, 1, 3, f));
  EXPECT_EQ("x\ny", std::string(buf, 3));
  fclose(f);
  for (const char* mode : {"rb", "rt", "r+b", "rb+", "wt", "a+b", "ab+", "w+"}) {
    FILE* g = OpenStream(file.c_str(), mode);
    EXPECT_NE(nullptr, g) << mode;
    if (g) fclose(g);
  }
  // msvcrt stops reading a mode at a letter repeated or unknown and ignores the rest.
  for (const char* mode : {"rw", "r++", "rbt", "wbb", "rx"}) {
    FILE* g = OpenStream(file.c_str(), mode);
    EXPECT_NE(nullptr, g) << mode;
    if (g) fclose(g);
  }
  // (Where "b" and "t" both stand, the first counts in msvcrt and the last in Wine's: see
  // the host suite.)
  Put(file, "a\r\nb");
  FILE* g = OpenStream(file.c_str(), "rw");
  ASSERT_NE(nullptr, g);
  EXPECT_EQ(EOF, fputc('z', g)) << "opened for reading only";
  fclose(g);
  EXPECT_EQ("a\r\nb", Bytes(file));
  for (const char* mode : {"", "x", "br", "+r"}) EXPECT_EQ(nullptr, OpenStream(file.c_str(), mode)) << mode;
  EXPECT_EQ(nullptr, OpenStream(file.c_str(), nullptr));
  EXPECT_EQ(nullptr, OpenStream(nullptr, "r"));
}

TEST_F(FilesTest, OpenFailures) {
  errno = 0;
  EXPECT_EQ(nullptr, OpenStream(In("missing.txt").c_str(), "r"));
  EXPECT_EQ(ENOENT, errno);
  errno = 0;
  EXPECT_EQ(nullptr, OpenStream(In("no\\folder.txt").c_str(), "w"));
  EXPECT_EQ(ENOENT, errno);
  EXPECT_FALSE(Exists(In("no")));
  ASSERT_EQ(0, MakeDirectory(In("dir").c_str()));
  errno = 0;
  EXPECT_EQ(nullptr, OpenStream(In("dir").c_str(), "r"));
  EXPECT_EQ(EACCES, errno);
  EXPECT_EQ(nullptr, OpenStream("Q:\\x.txt", "w"));
}

// ---- Directories and removal -------------------------------------------------------------

TEST_F(FilesTest, DirectoriesAndRemoval) {
  const std::string fav = In("Favorites");
  EXPECT_EQ(0, MakeDirectory(fav.c_str()));
  errno = 0;
  EXPECT_EQ(-1, MakeDirectory(In("FAVORITES").c_str()));
  EXPECT_EQ(EEXIST, errno);
  errno = 0;
  EXPECT_EQ(-1, MakeDirectory(In("missing\\child").c_str()));
  EXPECT_EQ(ENOENT, errno);
  EXPECT_EQ((DWORD)FILE_ATTRIBUTE_DIRECTORY, GetFileAttributesA(In("FAVORITES").c_str()));

  ASSERT_TRUE(Write(fav + "\\x.url", "w", "x\n"));
  EXPECT_EQ((DWORD)FILE_ATTRIBUTE_ARCHIVE, GetFileAttributesA((fav + "\\X.URL").c_str()));
  EXPECT_FALSE(RemoveDirectoryA(fav.c_str()));
  EXPECT_EQ(ERROR_DIR_NOT_EMPTY, GetLastError());
  EXPECT_NE(0, RemoveFile(fav.c_str())) << "remove() takes files only";
  EXPECT_FALSE(DeleteFileA(fav.c_str()));
  EXPECT_EQ(0, RemoveFile((fav + "\\X.url").c_str()));
  errno = 0;
  EXPECT_EQ(-1, RemoveFile((fav + "\\X.url").c_str()));
  EXPECT_EQ(ENOENT, errno);
  EXPECT_TRUE(RemoveDirectoryA(In("favorites").c_str()));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(fav.c_str()));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((fav + "\\x").c_str()));
  EXPECT_EQ(ERROR_PATH_NOT_FOUND, GetLastError());

  ASSERT_TRUE(Write(In("gone.txt"), "w", ""));
  EXPECT_TRUE(DeleteFileA(In("GONE.TXT").c_str()));
  EXPECT_FALSE(DeleteFileA(In("gone.txt").c_str()));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());
  EXPECT_FALSE(CreateDirectoryA(In("a\\b").c_str(), nullptr));
  EXPECT_EQ(ERROR_PATH_NOT_FOUND, GetLastError());
}

// A file another program holds open, sharing reading and writing but not deletion, stays
// until it is let go, and can still be read, written and given attributes.
TEST_F(FilesTest, AHeldFileCannotBeRemoved) {
  const std::string path = In("held.acf");
  ASSERT_TRUE(Write(path, "w", "text\n"));
  {
    krnhtest::HeldFile held(path);
    ASSERT_TRUE(held.ok());
    EXPECT_FALSE(DeleteFileA(path.c_str()));
    EXPECT_EQ((DWORD)ERROR_SHARING_VIOLATION, GetLastError());
    EXPECT_NE(0, RemoveFile(path.c_str()));
    EXPECT_TRUE(Write(path, "w", "other\n"));
    EXPECT_EQ("other\n", ReadAll(path, "r"));
    EXPECT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(Exists(path));
  }
  EXPECT_FALSE(krnhtest::HeldFile(In("missing.acf")).ok());
  EXPECT_EQ(0, RemoveFile(path.c_str())) << "let go, it can be removed";
}

TEST_F(FilesTest, FindFirstFileLists) {
  ASSERT_EQ(0, MakeDirectory(In("Sub").c_str()));
  ASSERT_TRUE(Write(In("Sub\\one.url"), "wb", "12345"));
  ASSERT_TRUE(Write(In("Sub\\Two.txt"), "w", ""));
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA(In("sub\\ONE.URL").c_str(), &fd);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  EXPECT_STREQ("one.url", fd.cFileName);
  EXPECT_EQ((DWORD)FILE_ATTRIBUTE_ARCHIVE, fd.dwFileAttributes);
  EXPECT_EQ(5u, fd.nFileSizeLow);
  EXPECT_FALSE(FindNextFileA(h, &fd));
  EXPECT_EQ(ERROR_NO_MORE_FILES, GetLastError());
  EXPECT_TRUE(FindClose(h));
  EXPECT_EQ((Names{"Two.txt", "one.url"}), Find(In("Sub\\*")));
  EXPECT_EQ((Names{"Two.txt", "one.url"}), Find(In("Sub\\*.*")));
  EXPECT_EQ(Names{"one.url"}, Find(In("Sub\\*.URL")));
  EXPECT_EQ(Names{"Two.txt"}, Find(In("Sub\\t?o.*")));
  // "." and ".." are listed in a folder below the root.
  h = FindFirstFileA(In("Sub\\*").c_str(), &fd);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  Names all;
  do all.push_back(fd.cFileName);
  while (FindNextFileA(h, &fd));
  FindClose(h);
  EXPECT_EQ(4u, all.size());
  EXPECT_NE(all.end(), std::find(all.begin(), all.end(), ".."));
  EXPECT_EQ(INVALID_HANDLE_VALUE, FindFirstFileA(In("Sub\\*.none").c_str(), &fd));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());
  EXPECT_EQ(INVALID_HANDLE_VALUE, FindFirstFileA(In("Missing\\*").c_str(), &fd));
  EXPECT_EQ(ERROR_PATH_NOT_FOUND, GetLastError());
}

TEST_F(FilesTest, TheWindowsDirectory) {
  char dir[300];
  UINT n = GetWindowsDirectoryA(dir, sizeof dir);
  EXPECT_EQ(strlen(dir), (size_t)n);
  std::string upper = dir;
  for (char& c : upper) c = (char)toupper((unsigned char)c);
  EXPECT_EQ("C:\\WINDOWS", upper) << dir;
  EXPECT_EQ((DWORD)FILE_ATTRIBUTE_DIRECTORY, GetFileAttributesA(dir));
  char small[5] = "keep";
  EXPECT_EQ(n + 1, GetWindowsDirectoryA(small, sizeof small)) << "the size needed, NUL included";
  EXPECT_STREQ("keep", small);
}

}  // namespace
