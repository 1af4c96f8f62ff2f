/*
 * Runs bytes through the module's own stream and parser by first putting them in a scratch file,
 * since those work on files. ReadAsModule hands Seen to the parser, which calls it back with the
 * lines it sees to build up the reading; a second pass collects the plain text. ReadBookmarkLines
 * does the same for a bookmark file, without the callback.
 */
#include "tools/krnh/reader.h"

#include <cstdio>

#include "config/bookmarks.h"
#include "config/config_keys.h"
#include "platform/files.h"
#include "tools/krnh/system.h"

namespace krnh {

namespace {

// The bytes in a file of their own, removed again when done.
class ScratchFile {
 public:
  // ok_ needs every byte written and a clean fclose, because a buffered write may fail only at the
  // close.
  explicit ScratchFile(const std::string& bytes) {
    FILE* f = CreateScratchFile(&path_);
    if (!f) return;
    bool written = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok_ = (fclose(f) == 0) && written;
  }
  // path_ may be set though the stream could not be opened, so the path decides about removal, not
  // ok_.
  ~ScratchFile() {
    if (!path_.empty()) remove(path_.c_str());
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  bool ok() const { return ok_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  bool ok_ = false;
};

// Applied folder and bookmark lines also go into lists of their own. A bookmark takes the folder
// last seen, or "" before the first, so lines must arrive in file order.
void Seen(void* context, const LineSeen& seen) {
  ModuleReading& r = *static_cast<ModuleReading*>(context);
  ReadLineInfo line;
  line.text.assign(seen.text, (size_t)seen.length);
  line.outcome = seen.outcome;
  line.key = seen.key;
  line.keyAt = seen.keyAt;
  if (seen.key >= 0) {
    // The value runs from behind the key to before the line's last character. With keyAt 0, a key
    // length of 7 and a line of 12, it is the 4 characters from offset 7.
    const int at = seen.keyAt + kConfigKeys[seen.key].length;
    line.value.assign(seen.text + at, (size_t)(seen.length - 1 - at));
  }
  if (seen.outcome == kLineApplied && seen.key == kKeyFolder) {
    r.folders.push_back(JoinedFolderName(line.value.c_str()).c_str());
  } else if (seen.outcome == kLineApplied && seen.key == kKeyBook) {
    CString url, name;
    if (SplitBookmark(line.value.c_str(), url, name))
      r.bookmarks.push_back({r.folders.empty() ? "" : r.folders.back(), url.c_str(), name.c_str()});
  }
  r.lines.push_back(line);
}

}  // namespace

bool ReadBookmarkLines(const std::string& bytes, BookmarkIndex& lines) {
  FreeBookmarkIndex(lines);
  ScratchFile scratch(bytes);
  FILE* file = scratch.ok() ? OpenLocalStream(scratch.path().c_str(), "r") : nullptr;
  if (!file) return false;
  ReadBookmarkText(lines, file);
  fclose(file);
  return true;
}

ModuleReading ReadAsModule(const std::string& bytes) {
  ModuleReading r;
  ScratchFile scratch(bytes);
  if (!scratch.ok()) {
    r.error = "cannot write a scratch copy in the temporary folder";
    return r;
  }
  FILE* file = OpenLocalStream(scratch.path().c_str(), "r");
  if (!file) {
    r.error = "cannot open the scratch copy";
    return r;
  }
  // No Favorites folder and no bookmark file: the bookmark lines are taken, nothing written.
  BookmarkState bookmarks;
  ReadAutoConfigLines(file, r.settings, bookmarks, Seen, &r);
  fclose(file);

  // The parser has used up the first stream, so the copy is opened again. ok reports the parse,
  // not this pass.
  file = OpenLocalStream(scratch.path().c_str(), "r");
  if (file) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) r.text.append(buffer, n);
    fclose(file);
  }
  r.ok = true;
  return r;
}

}  // namespace krnh
