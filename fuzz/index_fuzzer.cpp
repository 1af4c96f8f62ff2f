// The duplicate search's index against the plain search, over any lines and names. The
// input is the lines, then optionally a byte 0xFF and the names; within either part a
// byte 0x01 ends an item. A line ends at its newline, which it keeps, or at a 0x01, which
// gives a line without one (as the reader leaves a line the memory could not hold).
// Besides the input's names, each line's middle and every join of two lines (a line's
// last characters with the next one's first) are searched for; every answer must be the
// plain search's. Every name is also searched as a folder's header.
#include <cstdint>
#include <string>
#include <vector>

#include "config/bookmark_index.h"
#include "config/bookmarks.h"
#include "fuzz/fuzz_machine.h"

using fuzzmachine::Check;

namespace {

std::vector<std::string> Items(const std::string& part, bool keepNewlines) {
  std::vector<std::string> items;
  std::string item;
  for (char c : part) {
    if (c == '\x01' || (keepNewlines && c == '\n')) {
      if (c == '\n') item += c;
      items.push_back(item);
      item.clear();
    } else {
      item += c;
    }
  }
  if (!item.empty()) items.push_back(item);
  return items;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t cut = input.find('\xff');
  const std::vector<std::string> lineTexts = Items(input.substr(0, cut), true);
  std::vector<std::string> names = cut == std::string::npos ? std::vector<std::string>()
                                                            : Items(input.substr(cut + 1), false);
  names.push_back("");

  CStringArray lines;
  for (const std::string& line : lineTexts) Check(lines.Add(line.c_str()) >= 0, "no room for a line", input);
  for (size_t i = 0; i < lineTexts.size() && i < 64; ++i) {
    const std::string& line = lineTexts[i];
    names.push_back(line.substr(line.size() / 4, line.size() / 2));
    if (i + 1 < lineTexts.size()) {
      const std::string& next = lineTexts[i + 1];
      for (size_t k = 1; k <= 3; ++k) {
        const std::string end = line.substr(line.size() > k ? line.size() - k : 0);
        names.push_back(end + next.substr(0, k));
        if (!end.empty() && end.back() == '\n') names.push_back(end.substr(0, end.size() - 1) + next.substr(0, k));
      }
    }
  }

  const size_t plainNames = names.size();
  for (size_t i = 0; i < plainNames; ++i) names.push_back(FolderHeaderText(names[i].c_str()).c_str());

  BookmarkIndex index;
  for (const std::string& name : names) {
    const bool plain = FindInLines(lines, name.c_str());
    const bool indexed = FindInIndexedLines(index, lines, name.c_str());
    Check(indexed == plain,
          "name \"" + hardening::Printable(name) + "\": the index says " + (indexed ? "held" : "not held") +
              ", the plain search " + (plain ? "held" : "not held"),
          input);
  }
  Check(BookmarkIndexBuilt(index), "the index was not built", input);
  return 0;
}
