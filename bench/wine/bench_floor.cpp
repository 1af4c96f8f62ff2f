// krnh-bench-floor: the floor of the run that krnh-bench-run times, under the same
// runtime: the least the run's design needs. Each file read once, as text, in blocks; one
// open of the bookmark file for all the appends; each shortcut written; the sign-up file
// deleted; and the run's own registry and INI calls, replayed from the calls file that
// krnh-bench-run wrote (each key opened once, written values one byte long). Prints
// "floor <lines> <bookmarks> <kind>" and the milliseconds of each repeat.
//
//   krnh-bench-floor <lines> <bookmarks> <kind> <repeats> <calls file>
#include <map>
#include <vector>

#include "bench/wine/wine_bench.h"

namespace {

struct Call {
  std::string name, subject;
};

std::vector<Call> ReadCalls(const char* path, bool* ok) {
  std::vector<Call> calls;
  FILE* f = fopen(path, "r");
  *ok = f != nullptr;
  if (!f) return calls;
  char line[4096];
  while (fgets(line, sizeof line, f)) {
    std::string text(line);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    const size_t tab = text.find('\t');
    if (tab != std::string::npos) calls.push_back(Call{text.substr(0, tab), text.substr(tab + 1)});
  }
  fclose(f);
  return calls;
}

HKEY Root(const std::string& name) {
  static const std::pair<const char*, HKEY> kRoots[] = {{"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
                                                        {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
                                                        {"HKEY_USERS", HKEY_USERS},
                                                        {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT}};
  for (const auto& r : kRoots)
    if (name == r.first) return r.second;
  return nullptr;
}

// "<null>" stands for a null text in the calls file.
const char* Text(const std::string& s) { return s == "<null>" ? nullptr : s.c_str(); }

class Replay {
 public:
  ~Replay() {
    for (auto& k : keys_) RegCloseKey(k.second);
  }

  void Make(const Call& call) {
    char buffer[1000];
    if (call.name == "GetWindowsDirectoryA") {
      GetWindowsDirectoryA(buffer, sizeof buffer);
    } else if (call.name == "GetPrivateProfileStringA" || call.name == "WritePrivateProfileStringA") {
      // "<file> [<section>] <key>"
      const size_t open = call.subject.find(" ["), close = call.subject.find("] ", open);
      if (open == std::string::npos || close == std::string::npos) return;
      const std::string file = call.subject.substr(0, open), section = call.subject.substr(open + 2, close - open - 2),
                        key = call.subject.substr(close + 2);
      if (call.name[0] == 'G')
        GetPrivateProfileStringA(Text(section), Text(key), "", buffer, sizeof buffer, Text(file));
      else WritePrivateProfileStringA(Text(section), Text(key), "x", Text(file));
    } else if (call.name == "RegQueryValueExA" || call.name == "RegSetValueExA") {
      // "<key> : <value name>"
      const size_t colon = call.subject.find(" : ");
      if (colon == std::string::npos) return;
      HKEY key = Key(call.subject.substr(0, colon), false);
      const char* value = Text(call.subject.substr(colon + 3));
      DWORD size = sizeof buffer;
      if (!key) return;
      if (call.name == "RegQueryValueExA") RegQueryValueExA(key, value, nullptr, nullptr, (BYTE*)buffer, &size);
      else RegSetValueExA(key, value, 0, REG_SZ, (const BYTE*)"x", 2);
    } else {
      Key(call.subject, call.name == "RegCreateKeyA");
    }
  }

 private:
  HKEY Key(const std::string& name, bool create) {
    auto it = keys_.find(name);
    if (it != keys_.end()) return it->second;
    const size_t slash = name.find('\\');
    HKEY root = Root(name.substr(0, slash));
    if (!root) return nullptr;
    if (slash == std::string::npos) return root;
    const std::string sub = name.substr(slash + 1);
    HKEY key = nullptr;
    const LONG rc =
        create ? RegCreateKeyA(root, sub.c_str(), &key) : RegOpenKeyExA(root, sub.c_str(), 0, KEY_ALL_ACCESS, &key);
    if (rc != ERROR_SUCCESS) return nullptr;
    keys_[name] = key;
    return key;
  }

  std::map<std::string, HKEY> keys_;
};

}  // namespace

int main(int argc, char** argv) {
  krnhbench::Args args;
  if (argc < 6 ||
      !krnhbench::ParseArgs(argc, argv, 1, "krnh-bench-floor <lines> <bookmarks> <kind> <repeats> <calls file>", &args))
    return 2;
  bool ok = false;
  const std::vector<Call> calls = ReadCalls(argv[5], &ok);
  if (!ok) {
    fprintf(stderr, "krnh-bench-floor: cannot read %s (krnh-bench-run writes it)\n", argv[5]);
    return 1;
  }
  const krnhbench::Cell& cell = args.cell;
  const std::string bookmarkText = krnhbench::BookmarkFile(cell.lines);
  const std::string signupText = krnhbench::SignupFile(cell);
  const krnh::SampleMachine& s = krnh::Sample();

  krnhbench::PrintCell("floor", cell);
  for (int i = 0; i < args.repeats; ++i) {
    if (!krnhbench::PrepareCell(cell, bookmarkText, signupText)) {
      fprintf(stderr, "krnh-bench-floor: cannot prepare the machine\n");
      return 1;
    }
    LARGE_INTEGER from, to;
    QueryPerformanceCounter(&from);
    int written;
    {
      Replay replay;
      for (const Call& call : calls) replay.Make(call);
      written = krnhbench::FloorFiles(cell, s.bookmarkFile.c_str(), krnhbench::kSignupPath, s.favorites);
    }
    QueryPerformanceCounter(&to);
    if (written != cell.bookmarks) {
      fprintf(stderr, "krnh-bench-floor: %d bookmarks written, not %d\n", written, cell.bookmarks);
      return 1;
    }
    printf(" %.3f", krnhbench::Milliseconds(from, to));
    fflush(stdout);
  }
  printf("\n");
  return 0;
}
