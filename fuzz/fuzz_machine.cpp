#include "fuzz/fuzz_machine.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <unordered_map>

#include "harness/hardening_host.h"
#include "harness/sample_machine.h"
#include "winsim/winsim.h"

namespace fs = std::filesystem;

namespace fuzzmachine {

namespace {

const char kMachinePrefix[] = "krnh-fuzz-";

using hardening::Upper;

struct Machine {
  std::string root;
  bool built = false;
  // The machine as first built, read back whole, and its registry kept apart.
  hardening::Snapshot first;
  std::shared_ptr<const winsim::KeptRegistry> registry;
  // What a run may change, and so what is put back for the next input: host folders
  // emptied, host files given their first bytes (or removed when they had none).
  hardening::Targets targets;
  struct Folder {
    std::string name, host;
  };
  struct File {
    std::string name, host;
    const std::string* bytes;
  };
  std::vector<Folder> emptied;
  std::vector<File> restored;
  // Host paths of the target files by the Windows paths the fuzz target names them with.
  std::map<std::string, std::string> hostPaths;
  // Files the fuzz target itself wrote since Fresh(), by upper-case Windows path.
  std::map<std::string, std::string> written;
  int openFiles = 0;

  // The kernel's reports of changes in the machine's folders: one watch per folder of
  // the first build, by the folder's upper-case Windows name ("" for the machine root).
  int watch = -1;
  std::unordered_map<int, std::string> folders;
  bool lost = false;  // a full queue or a folder without a watch: changes unknown
  std::set<std::string> sinceFresh, sinceStart;
  bool started = false;
  // Put back already, by the check that ended the last run.
  bool renewed = false;

  const bool verify = getenv("KRNH_FUZZ_VERIFY") != nullptr;
};

Machine& M() {
  static Machine m;
  return m;
}

std::string TempDir() {
  const char* tmp = getenv("TMPDIR");
  return tmp && *tmp ? tmp : "/tmp";
}

// A crash or a timeout ends a process without its exit handlers, so each new machine
// first clears the folders of fuzz processes that are gone.
void RemoveStaleMachines(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  const size_t prefix = sizeof kMachinePrefix - 1;
  while (struct dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name.compare(0, prefix, kMachinePrefix) != 0 || name.size() == prefix ||
        name.find_first_not_of("0123456789", prefix) != std::string::npos || name.size() > prefix + 9)
      continue;
    const pid_t pid = (pid_t)atol(name.c_str() + prefix);
    // Alive, or someone else's to ask about.
    if (pid == getpid() || kill(pid, 0) == 0 || errno != ESRCH) continue;
    const std::string path = dir + "/" + name;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) continue;
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  closedir(d);
}

void RemoveMachine() {
  std::error_code ec;
  fs::remove_all(M().root, ec);
}

void Note(const std::string& path) {
  Machine& m = M();
  m.sinceFresh.insert(path);
  if (m.started) m.sinceStart.insert(path);
}

void ReadEvents() {
  Machine& m = M();
  if (m.watch < 0) return;
  alignas(struct inotify_event) static char buf[1 << 16];
  for (;;) {
    const ssize_t n = read(m.watch, buf, sizeof buf);
    if (n <= 0) return;  // EAGAIN: nothing more
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const struct inotify_event*>(buf + at);
      at += (ssize_t)(sizeof *e + e->len);
      if (e->mask & IN_Q_OVERFLOW) m.lost = true;
      if (e->mask & IN_IGNORED) continue;
      auto folder = m.folders.find(e->wd);
      if (folder == m.folders.end()) continue;
      const std::string name = e->len ? Upper(e->name) : "";
      if (name.empty()) {
        // The folder itself moved or went.
        if (folder->second.empty()) m.lost = true;
        Note(folder->second);
      } else {
        Note(folder->second.empty() ? name + ":" : folder->second + "\\" + name);
      }
    }
  }
}

void WatchFolders() {
  Machine& m = M();
  if (m.watch >= 0) close(m.watch);
  m.folders.clear();
  m.lost = false;
  m.watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (m.watch < 0) {
    m.lost = true;
    return;
  }
  const uint32_t mask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                        IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;
  auto add = [&](const std::string& host, const std::string& name) {
    const int wd = inotify_add_watch(m.watch, host.c_str(), mask);
    if (wd < 0) m.lost = true;
    else m.folders[wd] = name;
  };
  add(m.root, "");
  for (const auto& f : m.first.files)
    if (f.second == "<dir>") add(winsim::HostPath((f.first.size() == 2 ? f.first + "\\" : f.first).c_str()), f.first);
}

// Whether every change reported lies inside the targets, by hardening's own rule: each
// reported file and each key given or stripped of a value counts as changed, and a key
// only made is let pass where it lies on the way to a target.
bool AllInside(const std::set<std::string>& paths, const hardening::Targets& targets) {
  Machine& m = M();
  if (m.lost) return false;
  hardening::Snapshot was, is;
  for (const std::string& p : paths) {
    was.files[p] = "was";
    is.files[p] = "is";
  }
  for (const winsim::KeyChange& k : winsim::ChangedKeys()) {
    const std::string name = Upper(k.name);
    if (k.valuesChanged || m.first.keys.count(name)) {
      was.keys[name] = {"was"};
      is.keys[name] = {"is"};
    } else {
      is.keys[name];
    }
  }
  return hardening::StrayChanges(was, is, targets).empty();
}

void Build() {
  Machine& m = M();
  winsim::Reset(m.root);
  if (!krnh::PrepareSampleMachine()) Fail("the sample machine could not be set up", "");
  CreateDirectoryA("C:\\Download", nullptr);
  m.first = hardening::Capture();
  m.registry = winsim::KeepRegistry();
  m.targets = hardening::SampleTargets({DeliveredPath()});
  m.emptied.clear();
  m.restored.clear();
  m.hostPaths.clear();
  for (const std::string& folder : m.targets.folders)
    m.emptied.push_back({Upper(folder), winsim::HostPath(folder.c_str())});
  for (const std::string& file : m.targets.files) {
    auto bytes = m.first.files.find(Upper(file));
    m.restored.push_back(
        {Upper(file), winsim::HostPath(file.c_str()), bytes == m.first.files.end() ? nullptr : &bytes->second});
  }
  WatchFolders();
  m.built = true;
}

bool WriteHostFile(const std::string& host, const std::string& bytes) {
  const int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const bool ok = write(fd, bytes.data(), bytes.size()) == (ssize_t)bytes.size();
  return close(fd) == 0 && ok;
}

// Puts back what changed since Fresh(); every change was reported and lies inside the
// targets, so the rest is as first built.
void PutBack() {
  Machine& m = M();
  for (const Machine::Folder& folder : m.emptied) {
    auto below = m.sinceFresh.lower_bound(folder.name + "\\");
    if (below == m.sinceFresh.end() || below->compare(0, folder.name.size() + 1, folder.name + "\\") != 0) continue;
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder.host, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
      std::error_code rm;
      fs::remove_all(it->path(), rm);
    }
  }
  for (const Machine::File& file : m.restored) {
    if (!m.sinceFresh.count(file.name)) continue;
    // Removed first, so the file also gets its first permissions back.
    unlink(file.host.c_str());
    if (file.bytes && !WriteHostFile(file.host, *file.bytes)) Fail("could not put " + file.name + " back", "");
  }
}

// The target files keep their host paths from one build to the next; anything else (a
// shortcut in a folder the last run made in another case) is looked up each time.
std::string HostPathOf(const std::string& windowsPath) {
  Machine& m = M();
  auto known = m.hostPaths.find(windowsPath);
  if (known != m.hostPaths.end()) return known->second;
  const std::string host = winsim::HostPath(windowsPath.c_str());
  for (const Machine::File& file : m.restored)
    if (file.host == host) m.hostPaths[windowsPath] = host;
  return host;
}

// The machine as first built, for the next input.
void Renew() {
  Machine& m = M();
  ReadEvents();
  if (AllInside(m.sinceFresh, m.targets)) PutBack();
  else Build();
  winsim::Restart(*m.registry);
  m.written.clear();
  ReadEvents();
  m.sinceFresh.clear();
  m.sinceStart.clear();
  m.started = false;
  m.renewed = true;
  if (m.verify) {
    const hardening::Snapshot now = hardening::Capture();
    Check(now.files == m.first.files && now.keys == m.first.keys, "the machine was not put back as first built", "");
  }
}

}  // namespace

const char* DeliveredPath() { return "C:\\Download\\signup.acf"; }

void Fresh() {
  Machine& m = M();
  if (!m.built) {
    const std::string tmp = TempDir();
    RemoveStaleMachines(tmp);
    m.root = tmp + "/" + kMachinePrefix + std::to_string(getpid());
    atexit(RemoveMachine);
    Build();
    Renew();
  } else if (!m.renewed) {
    Renew();
  }
  m.renewed = false;
}

void PutFile(const std::string& windowsPath, const std::string& bytes) {
  if (!WriteHostFile(HostPathOf(windowsPath), bytes)) Fail("could not write " + windowsPath, "");
  M().written[Upper(windowsPath)] = bytes;
}

bool GetFile(const std::string& windowsPath, std::string* bytes) {
  const int fd = open(HostPathOf(windowsPath).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bytes->clear();
  char buf[1 << 14];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) bytes->append(buf, (size_t)n);
  close(fd);
  return n == 0;
}

bool Exists(const std::string& windowsPath) {
  std::string unused;
  return GetFile(windowsPath, &unused);
}

void Start() {
  Machine& m = M();
  ReadEvents();
  m.sinceStart.clear();
  m.started = true;
  m.openFiles = hardening::OpenFiles();
}

std::vector<std::string> StrayChanges(const hardening::Targets& targets) {
  Machine& m = M();
  ReadEvents();
  const bool inside = AllInside(m.sinceStart, targets);
  if (inside && !m.verify) return {};
  // Something outside the targets was touched: the whole machine decides, as at Start().
  hardening::Snapshot before = m.first;
  for (const auto& w : m.written) before.files[w.first] = w.second;
  std::vector<std::string> stray = hardening::StrayChanges(before, hardening::Capture(), targets);
  if (inside && !stray.empty()) Fail("the reported changes missed " + stray.front(), "");
  return stray;
}

hardening::Snapshot FilesBelow(const std::string& windowsFolder) {
  hardening::Snapshot s;
  const std::string folder = Upper(windowsFolder);
  hardening::ReadHostTree(
      winsim::HostPath(windowsFolder.c_str()),
      [&](const fs::path& relative) {
        std::string name = folder;
        for (const auto& part : relative) name += "\\" + Upper(part.string());
        return name;
      },
      &s.files);
  return s;
}

void Fail(const std::string& what, const std::string& input) {
  fprintf(stderr, "\n==krnh-fuzz== CHECK FAILED: %s\n==krnh-fuzz== input: %s\n", what.c_str(),
          hardening::Printable(input, 400).c_str());
  fflush(stderr);
  abort();
}

void Check(bool ok, const std::string& what, const std::string& input) {
  if (!ok) Fail(what, input);
}

void CheckMachine(const std::string& input) {
  Machine& m = M();
  Check(winsim::OpenKeyHandles() == 0, std::to_string(winsim::OpenKeyHandles()) + " key handles left open", input);
  const int files = hardening::OpenFiles();
  Check(files == m.openFiles, "open files " + std::to_string(m.openFiles) + " -> " + std::to_string(files), input);
  const std::vector<std::string> stray = StrayChanges(m.targets);
  if (!stray.empty()) {
    std::string all;
    for (const std::string& s : stray) all += "\n  " + s;
    Fail("changes outside the run's targets:" + all, input);
  }
  // Put back now, so the run leaves nothing of its own allocated: libFuzzer then checks
  // every input for leaks instead of giving up on a target that seems to keep memory.
  Renew();
}

}  // namespace fuzzmachine
