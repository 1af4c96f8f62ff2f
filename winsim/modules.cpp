// Libraries: the names a test registered, each with its table of exports, loaded and
// freed with counts as the Windows loader keeps them.
#include <cstring>
#include <map>

#include "winsim/internal.h"

namespace winsim {

namespace {

// Simulates the loader with two tables of libraries keyed by LoaderName: registered ones, and
// planted ones that LoadLibraryA finds only by bare name. Planting moves a whole Module between
// the tables, so its handle and load count go with it. LoadLibraryA raises the count and
// FreeLibrary lowers it, and a library whose count is zero stays in its table but can't be used
// through its handle. The separate counter maps outlive single loads and answer the test's
// questions about them.
struct Module {
  std::vector<Export> exports;
  std::vector<std::string> names;  // copies, so the caller's table may go
  HMODULE handle;
  int loads = 0;
};

std::map<std::string, Module> g_modules;  // by loader name, "rasapi32.dll"
// Counts every LoadLibraryA call with a non-empty name, including those that fail or find nothing.
std::map<std::string, int> g_attempts;
// A copy of the load count of registered libraries, which LoadLibraryA and FreeLibrary must keep
// in step.
std::map<std::string, int> g_loadCounts;
std::map<std::string, Module> g_planted;  // found by bare name only
// A running total that FreeLibrary doesn't lower, unlike the Module's own count.
std::map<std::string, int> g_plantedLoads;
uintptr_t g_nextModule = 0x10000000;  // never reused

// How the loader names a library: the file name without its folder, in lower case,
// with ".dll" added when there is no extension (a final "." means none).
std::string LoaderName(const char* name) {
  // "C:\X\RasApi32" becomes "rasapi32.dll", "foo.drv" keeps its extension, and "foo." becomes
  // "foo".
  std::string n(name ? name : "");
  size_t cut = n.find_last_of("\\/:");
  if (cut != std::string::npos) n = n.substr(cut + 1);
  n = detail::Lower(n);
  if (!n.empty() && n.back() == '.') {
    n.pop_back();
  } else if (n.find('.') == std::string::npos) {
    n += ".dll";
  }
  return n;
}

// Searches both tables by value, so an unknown handle yields null. The pointer is good only until
// that entry is moved or erased.
Module* ByHandle(HMODULE h) {
  if (!h) return nullptr;
  for (auto* map : {&g_modules, &g_planted})
    for (auto& m : *map)
      if (m.second.handle == h) return &m.second;
  return nullptr;
}

// Looks at registered libraries only; an empty answer tells FreeLibrary that the library is
// planted and has no entry to update in g_loadCounts.
std::string NameOf(HMODULE h) {
  for (auto& m : g_modules)
    if (m.second.handle == h) return m.first;
  return "";
}

}  // namespace

namespace detail {
void ResetModules() {
  // g_nextModule is left alone, so handles from before the reset match nothing registered later.
  g_modules.clear();
  g_attempts.clear();
  g_loadCounts.clear();
  g_planted.clear();
  g_plantedLoads.clear();
}
}  // namespace detail

void RegisterModule(const char* name, const std::vector<Export>& exports) {
  Module m;
  m.handle = (HMODULE)g_nextModule;
  g_nextModule += 0x10000;
  for (const Export& e : exports) m.names.push_back(e.name ? e.name : "");
  // Names and exports share their indexes. The name pointer is dropped here so that nothing reads
  // the caller's memory later.
  for (size_t i = 0; i < exports.size(); ++i) m.exports.push_back(Export{nullptr, exports[i].proc});
  std::string key = LoaderName(name);
  auto old = g_modules.find(key);
  if (old != g_modules.end()) {
    // Replaced while loaded: the same handle and count, the new table.
    m.handle = old->second.handle;
    m.loads = old->second.loads;
  }
  g_modules[key] = std::move(m);
}

void PlantModule(const char* name) {
  auto it = g_modules.find(LoaderName(name));
  if (it == g_modules.end()) return;
  g_planted[it->first] = it->second;
  g_modules.erase(it);
}

void UnplantModule(const char* name) {
  auto it = g_planted.find(LoaderName(name));
  if (it == g_planted.end()) return;
  g_modules[it->first] = it->second;
  g_planted.erase(it);
}

int PlantedLoads(const char* name) {
  auto it = g_plantedLoads.find(LoaderName(name));
  return it == g_plantedLoads.end() ? 0 : it->second;
}

void UnregisterModule(const char* name) {
  std::string key = LoaderName(name);
  // The attempt count is kept, as is a planted library of the same name.
  g_modules.erase(key);
  g_loadCounts.erase(key);
}

int LoadCount(const char* name) {
  auto it = g_loadCounts.find(LoaderName(name));
  return it == g_loadCounts.end() ? 0 : it->second;
}

int LoadAttempts(const char* name) {
  auto it = g_attempts.find(LoaderName(name));
  return it == g_attempts.end() ? 0 : it->second;
}

}  // namespace winsim

using namespace winsim;

HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName) {
  // Asked before the arguments are checked, so a call with a bad name still takes a number in the
  // fault sweep.
  bool failed = detail::Fails("LoadLibraryA");
  if (!lpLibFileName || !*lpLibFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string key = LoaderName(lpLibFileName);
  g_attempts[key]++;
  if (failed) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // With "ras.dll" planted, "ras.dll" gets the planted library, while "C:\ras.dll" goes on to the
  // registered ones.
  const bool bare = !strpbrk(lpLibFileName, "\\/:");
  auto planted = g_planted.find(key);
  if (bare && planted != g_planted.end()) {
    planted->second.loads++;
    g_plantedLoads[key]++;
    return planted->second.handle;
  }
  auto it = g_modules.find(key);
  if (it == g_modules.end()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  it->second.loads++;
  g_loadCounts[key] = it->second.loads;
  return it->second.handle;
}

FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  if (detail::Fails("GetProcAddress")) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  Module* m = ByHandle(hModule);
  if (!m || m->loads <= 0) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  // A value this small is a number, not a pointer, and must not be read as a string. Null lands
  // here as ordinal 0 and is refused.
  if ((uintptr_t)lpProcName < 0x10000) {
    // By ordinal: the exports are numbered from 1 in the order registered.
    size_t ordinal = (size_t)(uintptr_t)lpProcName;
    if (ordinal >= 1 && ordinal <= m->exports.size()) return m->exports[ordinal - 1].proc;
  } else {
    // Export names are compared exactly, case included, unlike library names.
    for (size_t i = 0; i < m->names.size(); ++i)
      if (m->names[i] == lpProcName) return m->exports[i].proc;
  }
  SetLastError(ERROR_PROC_NOT_FOUND);
  return nullptr;
}

BOOL WINAPI FreeLibrary(HMODULE hLibModule) {
  Module* m = ByHandle(hLibModule);
  if (!m || m->loads <= 0) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  // The entry stays even at zero, so loading the library again gives the same handle. Freeing
  // isn't counted in the fault sweep.
  m->loads--;
  const std::string name = NameOf(hLibModule);
  if (!name.empty()) g_loadCounts[name] = m->loads;
  return TRUE;
}

HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName) {
  if (detail::Fails("GetModuleHandleA")) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  // The program itself.
  if (!lpModuleName) return (HMODULE)(uintptr_t)0x400000;
  auto planted = g_planted.find(LoaderName(lpModuleName));
  // A planted library that isn't loaded doesn't hide a registered one of the same name. The load
  // count isn't raised, so the caller owes no FreeLibrary.
  if (planted != g_planted.end() && planted->second.loads > 0) return planted->second.handle;
  auto it = g_modules.find(LoaderName(lpModuleName));
  if (it == g_modules.end() || it->second.loads <= 0) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return it->second.handle;
}
