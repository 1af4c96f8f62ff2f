// The bookmark steps against any bookmark file. The input is the bookmark file's bytes,
// then optionally a line "--acf--" and a sign-up file whose bookmark lines are applied in
// order; without it, the sample sign-up file's bookmark lines are. The bookmark file must
// end as the old bytes plus exactly what the bookmark rules append, every new file must
// be a shortcut inside Favorites holding one of the file's URLs, and nothing else changes.
// Every folder header appended gets exactly one end, and a second run appends nothing
// (when the old bytes let a reader see what was appended).
#include <algorithm>
#include <cstdint>
#include <set>
#include <string>

#include "config/bookmarks.h"
#include "fuzz/fuzz_machine.h"
#include "harness/sample_machine.h"

using fuzzmachine::Check;

namespace {

const char kSeparator[] = "\n--acf--\n";

const char kSampleLines[] =
    "FOLDER=Kestrune/Network\n"
    "BOOK=http://www.kestrune.net/, Kestrune Home\n"
    "BOOK=http://support.kestrune.net/, Kestrune Support\n"
    "BOOKEND=\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t cut = input.find(kSeparator);
  const std::string existing = cut == std::string::npos ? input : input.substr(0, cut);
  const std::string signup = cut == std::string::npos ? std::string(kSampleLines) : input.substr(cut + 9);
  const std::vector<std::pair<int, std::string>> lines = hardening::ModelRead(signup).bookmarkLines;

  fuzzmachine::Fresh();
  const krnh::SampleMachine& sample = krnh::Sample();
  fuzzmachine::PutFile(sample.bookmarkFile, existing);
  const hardening::Snapshot before = fuzzmachine::FilesBelow(sample.favorites);
  fuzzmachine::Start();

  std::set<std::string> urls;
  const auto run = [&] {
    BookmarkState state;
    LoadExistingBookmarks(state);
    for (const auto& line : lines) {
      switch (line.first) {
        case 12: AddBookmarkFolder(state, line.second.c_str()); break;
        case 13: {
          AddBookmark(state, line.second.c_str());
          size_t comma = line.second.find(',');
          if (comma != std::string::npos) urls.insert(line.second.substr(0, comma));
          break;
        }
        case 14: EndBookmarkFolder(state); break;
      }
    }
    FinishBookmarks(state);
  };
  run();

  std::string after;
  fuzzmachine::GetFile(sample.bookmarkFile, &after);
  const std::string expected = hardening::AppendedBytes(existing, hardening::ModelBookmarkAppends(existing, lines));
  Check(after == expected,
        "bookmark file holds \"" + hardening::Printable(after, 2000) + "\", expected \"" +
            hardening::Printable(expected, 2000) + "\"",
        input);

  // The headers and ends written pair up.
  Check(hardening::FolderBlocksBalanced(after.substr(std::min(existing.size(), after.size()))),
        "the folder headers and ends appended do not pair up", input);

  // Whatever appeared in Favorites is a folder or a shortcut to one of the file's URLs.
  const hardening::Snapshot now = fuzzmachine::FilesBelow(sample.favorites);
  for (const std::string& change : hardening::ChangesBelow(before, now, sample.favorites)) {
    Check(change[0] == '+', "Favorites entry changed or removed: " + change, input);
    std::string full = sample.favorites + "\\" + change.substr(1);
    std::string upper;
    for (char c : full) upper += (c >= 'a' && c <= 'z') ? (char)(c - 32) : c;
    const std::string& bytes = now.files.at(upper);
    if (bytes == "<dir>") continue;
    Check(change.size() >= 5 && change.compare(change.size() - 4, 4, ".URL") == 0, "not a shortcut: " + change, input);
    bool known = false;
    // A CR would end the URL's line in the shortcut and start a key of the file's choosing.
    for (const std::string& url : urls)
      if (url.find('\r') == std::string::npos && bytes == "[InternetShortcut]\r\nURL=" + url + "\r\n") known = true;
    Check(known, "shortcut " + change + " holds \"" + hardening::Printable(bytes) + "\"", input);
  }
  // A Ctrl-Z or a NUL in the old bytes hides what is appended after it from the next read.
  if (existing.find_first_of(std::string("\0\x1a", 2)) == std::string::npos) {
    run();
    std::string again;
    fuzzmachine::GetFile(sample.bookmarkFile, &again);
    Check(again == after,
          "a second run appended \"" + hardening::Printable(again.substr(std::min(after.size(), again.size())), 2000) +
              "\"",
          input);
  }
  fuzzmachine::CheckMachine(input);
  return 0;
}
