// The duplicate search against the line-by-line search it stands in for, over any
// bookmark file and names. The input is the bookmark file's bytes, then optionally a byte
// 0xFF and the names, a byte 0x01 ending each. The file is read as the run reads it, into
// one block; the line-by-line search takes its lines as text mode gives them
// (hardening::TextModeLines). Besides the input's names, each line's middle, every join of
// two lines (a line's last characters with the next one's first) and pieces of one to
// five bytes from everywhere in the file are searched for, so that every filter answers;
// every answer must be the line-by-line search's.
#include <cstdint>
#include <string>
#include <vector>

#include "config/bookmark_index.h"
#include "config/bookmarks.h"
#include "fuzz/fuzz_machine.h"
#include "harness/sample_machine.h"
#include "platform/files.h"

using fuzzmachine::Check;

namespace {

std::vector<std::string> Names(const std::string& part) {
  std::vector<std::string> items;
  std::string item;
  for (char c : part) {
    if (c == '\x01') {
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
  const std::string file = input.substr(0, cut);
  std::vector<std::string> names = cut == std::string::npos ? std::vector<std::string>() : Names(input.substr(cut + 1));
  names.push_back("");

  const std::vector<std::string> lines = hardening::TextModeLines(file);
  for (size_t i = 0; i < lines.size() && i < 64; ++i) {
    const std::string& line = lines[i];
    names.push_back(line.substr(line.size() / 4, line.size() / 2));
    if (i + 1 < lines.size()) {
      const std::string& next = lines[i + 1];
      for (size_t k = 1; k <= 3; ++k) {
        const std::string end = line.substr(line.size() > k ? line.size() - k : 0);
        names.push_back(end + next.substr(0, k));
        if (!end.empty() && end.back() == '\n') names.push_back(end.substr(0, end.size() - 1) + next.substr(0, k));
      }
    }
  }
  for (size_t at = 0; at < file.size() && names.size() < 400; at += 1 + file.size() / 64)
    for (size_t n = 1; n <= 5; ++n) names.push_back(file.substr(at, n));

  fuzzmachine::Fresh();
  const std::string& path = krnh::Sample().bookmarkFile;
  fuzzmachine::PutFile(path, file);
  fuzzmachine::Start();
  BookmarkIndex index;
  FILE* stream = OpenStream(path.c_str(), "r");
  Check(stream != nullptr, "the bookmark file would not open", input);
  Check(ReadBookmarkText(index, stream), "the bookmark file was not read whole", input);
  fclose(stream);
  for (const std::string& name : names) {
    // The module sees a name as the C string it is.
    const std::string text = name.substr(0, name.find('\0'));
    const bool plain = hardening::HeldByALine(lines, text);
    const bool indexed = FindInBookmarkText(index, text.c_str());
    Check(indexed == plain,
          "name \"" + hardening::Printable(text) + "\": the block says " + (indexed ? "held" : "not held") +
              ", the line-by-line search " + (plain ? "held" : "not held"),
          input);
  }
  FreeBookmarkIndex(index);
  fuzzmachine::CheckMachine(input);
  return 0;
}
