// Names from the delivered file never reach outside Favorites, nor a device.
#include <algorithm>
#include <string>
#include <vector>

#include "harness/hardening.h"
#include "tests/bookmarks/bookmark_fixture.h"

namespace bmtest {
namespace {

using Tree = std::vector<std::string>;

// Long names cut short in the case lists.
std::string Printable(const std::string& s) { return hardening::Printable(s, 40); }

struct NameCase {
  std::string name;
  bool folderPlain;
  bool shortcutPlain;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << '"' << Printable(c.name) << '"'; }

class PlainName : public ::testing::TestWithParam<NameCase> {};

TEST_P(PlainName, IsJudgedAsAFolderAndAsAShortcut) {
  const NameCase& c = GetParam();
  EXPECT_EQ(c.folderPlain, IsPlainFolderName(c.name.c_str())) << "folder \"" << c.name << "\"";
  EXPECT_EQ(c.shortcutPlain, IsPlainShortcutName(c.name.c_str())) << "shortcut \"" << c.name << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Names, PlainName,
    ::testing::Values(
        // Ordinary names, punctuation Windows allows.
        NameCase{"Kestrune", true, true}, NameCase{"Kestrune Home", true, true}, NameCase{"a.b", true, true},
        NameCase{" leading", true, true}, NameCase{"100%s %n", true, true}, NameCase{"a,b;c&d", true, true},
        NameCase{"[x] (y) {z} #1 $2 'q' ~", true, true}, NameCase{"\xe4\xf6\xfc", true, true}, NameCase{"", true, true},
        // Path syntax.
        NameCase{".", false, false}, NameCase{"..", false, false}, NameCase{"a\\b", false, false},
        NameCase{"\\", false, false}, NameCase{"a/b", false, false}, NameCase{"C:", false, false},
        NameCase{"C:evil", false, false}, NameCase{"evil:stream", false, false},
        // Windows strips a folder's trailing dots and blanks, and a name must be left; a
        // shortcut's name is followed by ".url".
        NameCase{"...", false, true}, NameCase{".. ", false, true}, NameCase{". .", false, true},
        NameCase{"Kestrune Inc.", true, true}, NameCase{"trailing ", true, true}, NameCase{"x. .", true, true},
        NameCase{"CON.", false, false}, NameCase{"nul ", false, false},
        // Devices, in any case, with an extension or blanks before it.
        NameCase{"CON", false, false}, NameCase{"con", false, false}, NameCase{"Con.txt", false, false},
        NameCase{"CON .x", false, false}, NameCase{"NUL", false, false}, NameCase{"nul.url", false, false},
        NameCase{"PRN", false, false}, NameCase{"AUX", false, false}, NameCase{"COM1", false, false},
        NameCase{"com9", false, false}, NameCase{"COM0", false, false}, NameCase{"LPT1", false, false},
        NameCase{"lpt3.doc", false, false}, NameCase{"COM\xb9", false, false}, NameCase{"LPT\xb2", false, false},
        NameCase{"CONIN$", false, false}, NameCase{"conout$.x", false, false}, NameCase{"CLOCK$", false, false},
        // Near misses that are ordinary names.
        NameCase{"CONSOLE", true, true}, NameCase{"COM10", true, true}, NameCase{"NULL", true, true},
        NameCase{"ACON", true, true}, NameCase{"LPT", true, true}, NameCase{"COMA", true, true},
        NameCase{"x.CON", true, true}, NameCase{"CON_", true, true},
        // Characters no file name may hold.
        NameCase{"a<b", false, false}, NameCase{"a>b", false, false}, NameCase{"a\"b", false, false},
        NameCase{"a|b", false, false}, NameCase{"a?b", false, false}, NameCase{"a*b", false, false},
        NameCase{"a\tb", false, false}, NameCase{"a\rb", false, false}, NameCase{"\x01", false, false},
        NameCase{"\x1f", false, false}));

TEST(PlainNameNull, IsNotPlain) {
  EXPECT_FALSE(IsPlainFolderName(nullptr));
  EXPECT_FALSE(IsPlainShortcutName(nullptr));
}

// ---- Hostile names through a whole run ---------------------------------------------

struct HostileCase {
  std::string folder;
  std::string name;
  Tree favorites;  // what Favorites holds afterwards
};

// Everything below root except Favorites' contents.
Tree OutsideFavorites(const std::string& root, const std::string& favoritesRelative) {
  Tree all = Machine::ListTree(root);
  Tree out;
  std::string inside = favoritesRelative;
  for (char& c : inside) c = (char)tolower((unsigned char)c);
  for (const std::string& entry : all) {
    std::string lower = entry;
    for (char& c : lower) c = (char)tolower((unsigned char)c);
    if (lower.size() > inside.size() && lower.compare(0, inside.size(), inside) == 0) continue;
    out.push_back(entry);
  }
  return out;
}

void PrintTo(const HostileCase& c, std::ostream* os) {
  *os << "folder \"" << Printable(c.folder) << "\", name \"" << Printable(c.name) << '"';
}

class HostileName : public BookmarkTest, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileName, CreatesNothingOutsideFavorites) {
  const HostileCase& c = GetParam();
  UseBookmarkFile("");  // no name is ever a duplicate: every line is written
  const std::string favRelative = kFav.substr(kRoot.size() + 1) + "\\";
  const Tree scratchBefore = OutsideFavorites(kRoot, favRelative);
  const Tree driveBefore = krnhtest::OnHost() ? OutsideFavorites("C:\\", "krnhtest\\" + favRelative) : Tree{};

  Run({"FOLDER=" + c.folder, "BOOK=http://evil.example/, " + c.name, "BOOKEND="});

  EXPECT_EQ(scratchBefore, OutsideFavorites(kRoot, favRelative));
  if (krnhtest::OnHost()) {
    // The simulated drive is small enough to list whole.
    EXPECT_EQ(driveBefore, OutsideFavorites("C:\\", "krnhtest\\" + favRelative));
  } else {
    for (const char* escaped : {"C:\\evil", "C:\\evil.url", "C:\\x.url", "C:\\evil\\x.url"})
      EXPECT_FALSE(Machine::Exists(escaped)) << escaped;
  }
  EXPECT_EQ(c.favorites, Machine::ListTree(kFav));
  // Bookmark lines do not depend on the name being usable as a path.
  EXPECT_NE(std::string::npos, Appended().find(BookLine("http://evil.example/", c.name)));
}

std::vector<HostileCase> HostileCases() {
  const Tree none;
  const Tree okDir{"ok\\"};
  return {
      // Climbing out by folder.
      {"..\\..\\..\\evil", "x", none},
      {"..\\..\\..\\..\\evil", "x", none},
      {"../../evil", "x", none},
      {"..", "x", none},
      {"/..", "x", none},
      {"../", "x", none},
      {".", "x", none},
      {"./..", "x", none},
      {"...", "x", none},
      {". .", "x", none},
      {".. ", "x", none},
      {"\\evil", "x", none},
      {"C:\\evil", "x", none},
      {"C:", "x", none},
      {"C:evil", "x", none},
      {"\\\\.\\C:\\evil", "x", none},
      // Climbing out by bookmark name.
      {"ok", "..\\..\\..\\evil", okDir},
      {"ok", "..\\..\\..\\..\\..\\evil", okDir},
      {"ok", "../../../evil", okDir},
      {"ok", "..", okDir},
      {"ok", ".", okDir},
      {"", "..\\evil", none},
      {"", "\\evil", none},
      {"", "C:\\evil", none},
      {"", "C:evil", none},
      {"ok", "evil:stream", okDir},
      {"ok", "\\\\.\\C:\\evil", okDir},
      // Devices.
      {"ok", "CON", okDir},
      {"ok", "nul", okDir},
      {"ok", "NUL.txt", okDir},
      {"ok", "COM1", okDir},
      {"ok", "LPT1", okDir},
      {"ok", "AUX .x", okDir},
      {"NUL", "x", none},
      {"COM1", "COM1", none},
      {"con.d", "x", none},
      // Characters Windows refuses.
      {"ok", "evil?", okDir},
      {"ok", "evil*", okDir},
      {"e<v>l", "x", none},
      {"ok", "a|b", okDir},
      {"ok", "a\"b", okDir},
      {"ok", "tab\there", okDir},
      // Very long names.
      {std::string(300, 'd'), "x", none},
      {std::string(240, 'd'), "x", none},
      {"ok", std::string(300, 'n'), okDir},
      {"ok", std::string(250, 'n'), okDir},
      // Plain after all, and kept inside: a formatter's escapes, and "../evil", whose one
      // "/" is taken out to leave the single name "..evil".
      {"ok", "%s%s%n", {"ok\\", "ok\\%s%s%n.url"}},
      {"../evil", "x", {"..evil\\", "..evil\\x.url"}},
  };
}

INSTANTIATE_TEST_SUITE_P(Names, HostileName, ::testing::ValuesIn(HostileCases()));

}  // namespace
}  // namespace bmtest
