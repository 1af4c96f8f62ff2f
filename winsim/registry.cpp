// The registry: keys below the predefined roots, names compared without case and kept
// as written, values as type plus bytes, counted handles, and the switches that make a
// key refuse full access or writes.
#include <cstring>
#include <iterator>
#include <set>
#include <unordered_map>
#include <utility>

#include "winsim/registry_tree.h"

namespace winsim {
namespace detail {

namespace {

// Holds the registry as a tree of keys and serves the Windows calls on it. g_roots owns the trees
// through shared pointers, while each key points back to its parent with a plain one. A call first
// asks Fails, then turns its handle into a key, walks the subkey path, checks access and the
// switches, and only then reads or changes the tree. Changes are noted in g_changes, which lets
// RestoreRegistry skip a copy when nothing happened. ResetRegistry or RestoreRegistry must run
// first, since the roots are null until then.
const char* const kRootNames[kRootCount] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",     "HKEY_LOCAL_MACHINE",
                                            "HKEY_USERS",        "HKEY_PERFORMANCE_DATA", "HKEY_CURRENT_CONFIG",
                                            "HKEY_DYN_DATA"};
// The place of HKEY_USERS in kRootNames; RootHandle and g_roots use the same numbering.
const int kUsersRoot = 3;

std::shared_ptr<RegKey> g_roots[kRootCount];

struct Handle {
  // Shared ownership keeps a deleted key in memory while a handle is open, so that Resolve can
  // read its deleted flag.
  std::shared_ptr<RegKey> key;
  // Fixed when the handle is made; a later DenyFullAccess does not reduce it.
  REGSAM access;
};
// Holds only handles made by NewHandle; the predefined ones are recognized by value and have no
// entry.
std::unordered_map<uintptr_t, Handle> g_handles;
// Never reused, so a handle kept from an earlier machine is simply invalid.
uintptr_t g_nextHandle = 0x1000;

// Fault switches, by predefined key and upper-case path.
std::set<std::pair<int, std::string>> g_denyFull;
// Matches one exact key, not those below it. It is checked on each value write or delete, so it
// also applies to handles opened earlier.
std::set<std::pair<int, std::string>> g_refuseWrites;
bool g_refuseBelowUsers = false;

// What changed since the machine started, by upper-case full name: the name as created,
// and whether a value was set or removed (a key only made can lie on the way to another).
std::map<std::string, KeyChange> g_changes;

// Climbs to the root, giving for example HKEY_USERS\A\B. It needs the parent links intact, so it
// must run before MarkDeleted cuts them.
std::string FullName(const RegKey* key) {
  std::string name;
  for (; key; key = key->parent) name = name.empty() ? key->name : key->name + "\\" + name;
  return name;
}

// emplace leaves an existing entry alone, so the first spelling stays, and |= never takes
// valuesChanged back: a key made and then given a value ends up true.
void NoteChange(const RegKey* key, bool values) {
  const std::string name = FullName(key);
  KeyChange& change = g_changes.emplace(Upper(name), KeyChange{name, false}).first->second;
  change.valuesChanged |= values;
}

// A deep copy that shares no key with the source. Parents are set to the new keys, and the deleted
// flag is not carried over.
std::shared_ptr<RegKey> CopyTree(const RegKey& from, RegKey* parent) {
  auto to = std::make_shared<RegKey>();
  to->name = from.name;
  to->parent = parent;
  to->root = from.root;
  to->values = from.values;
  for (const auto& child : from.children) to->children[child.first] = CopyTree(*child.second, to.get());
  return to;
}

// The kept registry the machine's is an unchanged copy of, if any.
unsigned long g_copyOf = 0;
// Incremented before use, so ids start at 1 and 0 in g_copyOf can mean that the tree is no copy.
unsigned long g_lastKept = 0;

void DropHandlesAndSwitches() {
  // Handles still open belong to the old machine; dropping them frees its keys.
  g_handles.clear();
  g_denyFull.clear();
  g_refuseWrites.clear();
  g_refuseBelowUsers = false;
}

// DeleteKey notes each root it empties as changed, which is why both callers clear g_changes
// afterwards.
void ClearRegistry() {
  DropHandlesAndSwitches();
  for (int i = 0; i < kRootCount; ++i)
    if (g_roots[i]) DeleteKey(g_roots[i].get());
  g_copyOf = 0;
}

// Marks the whole subtree, so that a handle to any key in it reports ERROR_KEY_DELETED. The parent
// link is cut because the parent may be freed while such a handle keeps this key alive.
void MarkDeleted(RegKey* key) {
  key->deleted = true;
  key->parent = nullptr;
  for (auto& child : key->children) MarkDeleted(child.second.get());
}

// The predefined key and upper-case path of a key, for the fault switches.
std::pair<int, std::string> PathOf(const RegKey* key) {
  std::string path;
  while (key && key->root < 0) {
    path = path.empty() ? Upper(key->name) : Upper(key->name) + "\\" + path;
    key = key->parent;
  }
  // HKEY_LOCAL_MACHINE\Software\App gives {2, "SOFTWARE\APP"}, and a root gives its index with an
  // empty path. A key cut from the tree ends without a root and gets -1.
  return {key ? key->root : -1, path};
}

// Builds the same pair as PathOf, or the switches would never match. A null path means the root
// itself, and doubled or trailing backslashes drop out.
std::pair<int, std::string> RuleOf(HKEY root, const char* path) {
  int index = -1;
  for (int i = 0; i < kRootCount; ++i)
    if (RootHandle(i) == root) index = i;
  std::string joined;
  for (const std::string& part : SplitKeyPath(path ? path : "")) joined += (joined.empty() ? "" : "\\") + Upper(part);
  return {index, joined};
}

// The test for an empty set comes first, so the path is not built on every call when no switch is
// set.
bool DeniesFull(const RegKey* key) { return !g_denyFull.empty() && g_denyFull.count(PathOf(key)); }
bool RefusesWrites(const RegKey* key) { return !g_refuseWrites.empty() && g_refuseWrites.count(PathOf(key)); }

int PredefinedIndex(HKEY h) {
  for (int i = 0; i < kRootCount; ++i)
    if (RootHandle(i) == h) return i;
  return -1;
}

// The key behind a handle and what the handle may do with it.
LONG Resolve(HKEY h, std::shared_ptr<RegKey>* key, REGSAM* access) {
  // Predefined keys need no entry and come with full access; a denial set on a root takes effect
  // where callers ask DeniesFull.
  int root = PredefinedIndex(h);
  if (root >= 0) {
    *key = g_roots[root];
    *access = KEY_ALL_ACCESS;
    return ERROR_SUCCESS;
  }
  auto it = g_handles.find((uintptr_t)h);
  if (it == g_handles.end()) return ERROR_INVALID_HANDLE;
  if (it->second.key->deleted) return ERROR_KEY_DELETED;
  *key = it->second.key;
  *access = it->second.access;
  return ERROR_SUCCESS;
}

// A call's key: counted for the fault sweep first (a chosen failure is access denied),
// then resolved.
LONG Reach(const char* call, HKEY h, std::shared_ptr<RegKey>* key, REGSAM* access) {
  if (Fails(call)) return ERROR_ACCESS_DENIED;
  return Resolve(h, key, access);
}

// Values run 1000, 1004, 1008 hex and so on. Opening one key twice gives two handles, each to be
// closed on its own.
HKEY NewHandle(const std::shared_ptr<RegKey>& key, REGSAM access) {
  uintptr_t value = g_nextHandle;
  g_nextHandle += 4;
  g_handles[value] = Handle{key, access};
  return (HKEY)value;
}

// Finds the owning pointer for a plain one. The key must still be in the tree: after MarkDeleted
// there is no parent to look in, and [] would add an empty entry for an unknown name.
std::shared_ptr<RegKey> SharedOf(RegKey* key) {
  if (key->root >= 0) return g_roots[key->root];
  return key->parent->children[Upper(key->name)];
}

// What a handle gets: with MAXIMUM_ALLOWED all the key grants, else what was asked for.
LONG Grant(const RegKey* key, REGSAM desired, REGSAM* granted) {
  // The WOW64 bits choose a registry view and are no rights; left in, they would count as more
  // than KEY_READ below.
  desired &= ~(REGSAM)(KEY_WOW64_32KEY | KEY_WOW64_64KEY);
  bool full = !DeniesFull(key);
  if (desired & MAXIMUM_ALLOWED) {
    *granted = full ? KEY_ALL_ACCESS : KEY_READ;
    return ERROR_SUCCESS;
  }
  // On a denied key, reading rights are granted as asked, while any bit outside KEY_READ fails the
  // whole request.
  if (!full && (desired & ~(REGSAM)KEY_READ)) return ERROR_ACCESS_DENIED;
  *granted = desired;
  return ERROR_SUCCESS;
}

// Null or empty text gives no parts and so means the key itself. One leading backslash is an
// error, but a trailing one is dropped by SplitKeyPath.
LONG SplitSubKey(const char* sub, std::vector<std::string>* parts) {
  if (!sub || !*sub) {
    parts->clear();
    return ERROR_SUCCESS;
  }
  if (sub[0] == '\\') return ERROR_BAD_PATHNAME;
  *parts = SplitKeyPath(sub);
  return ERROR_SUCCESS;
}

// Goes down without creating anything; no parts gives the base itself. *out is written only on
// success.
LONG Walk(RegKey* base, const std::vector<std::string>& parts, RegKey** out) {
  if (base->root == kPerformanceRoot && !parts.empty()) return ERROR_FILE_NOT_FOUND;
  RegKey* key = base;
  for (const std::string& part : parts) {
    key = FindChild(key, part);
    if (!key) return ERROR_FILE_NOT_FOUND;
  }
  *out = key;
  return ERROR_SUCCESS;
}

// Does not ask Fails, as both callers have already done so under their own names; asking again
// would count the call twice. phkResult must not be null.
LONG OpenKey(HKEY hKey, LPCSTR lpSubKey, REGSAM sam, PHKEY phkResult) {
  std::shared_ptr<RegKey> base;
  REGSAM access;
  LONG rc = Resolve(hKey, &base, &access);
  if (rc != ERROR_SUCCESS) return rc;
  std::vector<std::string> parts;
  RegKey* key = nullptr;
  // The order in the condition matters: Walk runs only on parts that SplitSubKey accepted, and rc
  // keeps the first error.
  if ((rc = SplitSubKey(lpSubKey, &parts)) != ERROR_SUCCESS || (rc = Walk(base.get(), parts, &key)) != ERROR_SUCCESS) {
    *phkResult = nullptr;
    return rc;
  }
  REGSAM granted;
  if ((rc = Grant(key, sam, &granted)) != ERROR_SUCCESS) {
    *phkResult = nullptr;
    return rc;
  }
  *phkResult = NewHandle(SharedOf(key), granted);
  return ERROR_SUCCESS;
}

// The types for which setting and querying take care of a missing final NUL.
bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// The result of a chosen failure. It comes before the parameter checks, so phk may still be null
// here.
LONG Fail(PHKEY phk) {
  if (phk) *phk = nullptr;
  return ERROR_ACCESS_DENIED;
}

}  // namespace

// The cases must keep the order of kRootNames, as an index found here is used for both.
HKEY RootHandle(int index) {
  switch (index) {
    case 0: return HKEY_CLASSES_ROOT;
    case 1: return HKEY_CURRENT_USER;
    case 2: return HKEY_LOCAL_MACHINE;
    case 3: return HKEY_USERS;
    case 4: return HKEY_PERFORMANCE_DATA;
    case 5: return HKEY_CURRENT_CONFIG;
    case 6: return HKEY_DYN_DATA;
    default: return nullptr;
  }
}

const char* RootName(int index) { return index >= 0 && index < kRootCount ? kRootNames[index] : ""; }

RegKey* Root(int index) { return index >= 0 && index < kRootCount ? g_roots[index].get() : nullptr; }

// Makes the lookup form of a name. Child maps, switches and changes are all keyed by it, while the
// key itself keeps its spelling.
std::string Upper(const std::string& s) {
  std::string out(s);
  for (char& c : out) c = UpperOf(c);
  return out;
}

std::vector<std::string> SplitKeyPath(const std::string& path) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= path.size()) {
    size_t j = path.find('\\', i);
    if (j == std::string::npos) j = path.size();
    if (j > i) parts.push_back(path.substr(i, j - i));
    i = j + 1;
  }
  return parts;
}

RegKey* FindChild(RegKey* key, const std::string& name) {
  auto it = key->children.find(Upper(name));
  return it == key->children.end() ? nullptr : it->second.get();
}

// An existing child is returned with its old spelling and no change is noted, so repeating a
// create is harmless.
RegKey* AddChild(RegKey* key, const std::string& name) {
  if (RegKey* existing = FindChild(key, name)) return existing;
  auto child = std::make_shared<RegKey>();
  child->name = name;
  child->parent = key;
  // Taken before the move below empties child.
  RegKey* raw = child.get();
  key->children[Upper(name)] = std::move(child);
  // The parent is set by now, which FullName needs to give the whole name.
  NoteChange(raw, false);
  return raw;
}

// The pointer leads into the vector and holds only until a value is added or removed. An empty
// name finds the default value.
RegValue* FindValue(RegKey* key, const std::string& name) {
  for (RegValue& v : key->values)
    if (SameName(v.name, name)) return &v;
  return nullptr;
}

// An existing value keeps its spelling and its place, and a new one goes to the end, so
// enumeration follows the order of creation. The change is noted even if the data is the same.
void SetValue(RegKey* key, const std::string& name, DWORD type, const std::string& data) {
  NoteChange(key, true);
  if (RegValue* v = FindValue(key, name)) {
    v->type = type;
    v->data = data;
  } else {
    key->values.push_back(RegValue{name, type, data});
  }
}

bool DeleteValue(RegKey* key, const std::string& name) {
  for (size_t i = 0; i < key->values.size(); ++i) {
    if (SameName(key->values[i].name, name)) {
      // Noted only when a value is really found, so a failed delete leaves the registry unchanged
      // for RestoreRegistry.
      NoteChange(key, true);
      key->values.erase(key->values.begin() + (long)i);
      return true;
    }
  }
  return false;
}

void DeleteKey(RegKey* key) {
  // Must come first, while the parent links still give the full name. Only this key is noted, not
  // the subkeys that go with it.
  NoteChange(key, true);
  if (key->root >= 0) {
    // A root stays; only what is in it goes.
    for (auto& child : key->children) MarkDeleted(child.second.get());
    key->children.clear();
    key->values.clear();
    return;
  }
  RegKey* parent = key->parent;
  // Parent and owner are both fetched before MarkDeleted clears the link. The extra reference
  // keeps the key alive until the function ends, even after the parent drops it.
  std::shared_ptr<RegKey> keep = SharedOf(key);
  MarkDeleted(key);
  if (parent) parent->children.erase(Upper(key->name));
}

void ResetRegistry() {
  ClearRegistry();
  for (int i = 0; i < kRootCount; ++i) {
    g_roots[i] = std::make_shared<RegKey>();
    g_roots[i]->name = kRootNames[i];
    // An index of 0 or more is what marks a key as a root; PathOf and DeleteKey rely on it.
    g_roots[i]->root = i;
  }
  g_changes.clear();
}

void RestoreRegistry(const KeptRegistry& kept) {
  // Nothing changed since the copy was made: it still is one.
  if (g_copyOf == kept.id && g_changes.empty()) {
    DropHandlesAndSwitches();
    return;
  }
  // The tree differs from the kept one, or its origin is unknown, so it is replaced by a new deep
  // copy. The kept trees stay untouched and can be restored again.
  ClearRegistry();
  for (int i = 0; i < kRootCount; ++i) g_roots[i] = CopyTree(*kept.roots[i], nullptr);
  g_copyOf = kept.id;
  // Comes last, since ClearRegistry has just noted the emptied roots; left in, they would defeat
  // the shortcut next time.
  g_changes.clear();
}

}  // namespace detail

// Matches this exact key. Such a key still opens for reading, but gets no new subkeys and cannot
// be deleted by name; ResetRegistry and RestoreRegistry lift the switch.
void DenyFullAccess(HKEY root, const char* path) { detail::g_denyFull.insert(detail::RuleOf(root, path)); }

void RefuseWrites(HKEY root, const char* path) { detail::g_refuseWrites.insert(detail::RuleOf(root, path)); }

// Concerns only keys made directly under HKEY_USERS; deeper ones can still be created below a key
// that exists.
void RefuseCreateBelowUsersRoot(bool refuse) { detail::g_refuseBelowUsers = refuse; }

int OpenKeyHandles() { return (int)detail::g_handles.size(); }

// Copies the trees only, not handles or switches. g_copyOf is not set here, so the first restore
// of this copy is a full one even if nothing changed.
std::shared_ptr<const KeptRegistry> KeepRegistry() {
  auto kept = std::make_shared<KeptRegistry>();
  kept->id = ++detail::g_lastKept;
  for (int i = 0; i < detail::kRootCount; ++i) kept->roots[i] = detail::CopyTree(*detail::g_roots[i], nullptr);
  return kept;
}

// Sorted by upper-case full name, the order of the map.
std::vector<KeyChange> ChangedKeys() {
  std::vector<KeyChange> out;
  for (const auto& change : detail::g_changes) out.push_back(change.second);
  return out;
}

}  // namespace winsim

using namespace winsim::detail;

LSTATUS WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult) {
  (void)ulOptions;
  // Asked before any check, so a call with bad arguments is counted too.
  if (Fails("RegOpenKeyExA")) return Fail(phkResult);
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  // A predefined key with no subkey is handed back as it is.
  if ((!lpSubKey || !*lpSubKey) && PredefinedIndex(hKey) >= 0) {
    *phkResult = hKey;
    return ERROR_SUCCESS;
  }
  return OpenKey(hKey, lpSubKey, samDesired, phkResult);
}

LSTATUS WINAPI RegOpenKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
  if (Fails("RegOpenKeyA")) return Fail(phkResult);
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  // No subkey: the same handle back, not a new one.
  if (!lpSubKey || !*lpSubKey) {
    *phkResult = hKey;
    return ERROR_SUCCESS;
  }
  // With MAXIMUM_ALLOWED a denied key still opens, but only with KEY_READ.
  return OpenKey(hKey, lpSubKey, MAXIMUM_ALLOWED, phkResult);
}

// Opens what exists and makes the levels that are missing. Levels made before a refusal stay.
LSTATUS WINAPI RegCreateKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
  if (Fails("RegCreateKeyA")) return Fail(phkResult);
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  std::shared_ptr<RegKey> base;
  REGSAM access;
  LONG rc = Resolve(hKey, &base, &access);
  if (rc != ERROR_SUCCESS) return rc;
  std::vector<std::string> parts;
  if ((rc = SplitSubKey(lpSubKey, &parts)) != ERROR_SUCCESS) {
    *phkResult = nullptr;
    return rc;
  }
  RegKey* key = base.get();
  for (const std::string& part : parts) {
    RegKey* next = FindChild(key, part);
    if (!next) {
      // The tests look at the parent, and only when the child is missing, so existing subkeys of a
      // denied key can still be reached.
      bool refused = key->root == kPerformanceRoot || DeniesFull(key) ||
                     (key->root == kUsersRoot && g_refuseBelowUsers) || part.size() > 255;
      if (refused) {
        *phkResult = nullptr;
        // A name of 256 characters or more is reported as a bad parameter even if another rule
        // refuses it as well.
        return part.size() > 255 ? ERROR_INVALID_PARAMETER : ERROR_ACCESS_DENIED;
      }
      next = AddChild(key, part);
    }
    key = next;
  }
  REGSAM granted;
  // The result can be ignored: with MAXIMUM_ALLOWED, Grant always succeeds.
  Grant(key, MAXIMUM_ALLOWED, &granted);
  *phkResult = NewHandle(SharedOf(key), granted);
  return ERROR_SUCCESS;
}

LSTATUS WINAPI RegCloseKey(HKEY hKey) {
  if (PredefinedIndex(hKey) >= 0) return ERROR_SUCCESS;
  auto it = g_handles.find((uintptr_t)hKey);
  if (it == g_handles.end()) return ERROR_INVALID_HANDLE;
  // Drops the handle's share of the key, which frees a deleted key if this was the last one.
  // Closing the same handle again gives ERROR_INVALID_HANDLE.
  g_handles.erase(it);
  return ERROR_SUCCESS;
}

LSTATUS WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                                LPDWORD lpcbData) {
  std::shared_ptr<RegKey> key;
  REGSAM access;
  LONG rc = Reach("RegQueryValueExA", hKey, &key, &access);
  if (rc != ERROR_SUCCESS) return rc;
  if (lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
  if (!(access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  // A null name and an empty one both mean the default value.
  const RegValue* v = FindValue(key.get(), lpValueName ? lpValueName : "");
  if (!v) return ERROR_FILE_NOT_FOUND;
  DWORD size = (DWORD)v->data.size();
  if (lpType) *lpType = v->type;
  if (lpData) {
    // Too small a buffer gets no data, only the size needed; the type has already been given.
    // Without a buffer, the size comes back with success instead.
    if (*lpcbData < size) {
      *lpcbData = size;
      return ERROR_MORE_DATA;
    }
    memcpy(lpData, v->data.data(), size);
    // A string stored without its NUL gets one when there is room, as Windows NT does.
    if (IsStringType(v->type) && size && v->data[size - 1] != '\0' && *lpcbData > size) lpData[size] = 0;
  }
  // The stored size, without a NUL added above: "abc" stored as 3 bytes, read into a buffer of 4,
  // gets its NUL but reports 3.
  if (lpcbData) *lpcbData = size;
  return ERROR_SUCCESS;
}

LSTATUS WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                              DWORD cbData) {
  (void)Reserved;
  std::shared_ptr<RegKey> key;
  REGSAM access;
  LONG rc = Reach("RegSetValueExA", hKey, &key, &access);
  if (rc != ERROR_SUCCESS) return rc;
  if (!(access & KEY_SET_VALUE) || key->root == kPerformanceRoot || RefusesWrites(key.get()))
    return ERROR_ACCESS_DENIED;
  if (!lpData && cbData) return ERROR_NOACCESS;
  // For the string "abc" passed with size 3, the byte after it is looked at; as it is NUL, 4 bytes
  // are stored.
  DWORD size = cbData;
  // Windows NT counts a string's NUL that the caller left out of the size.
  if (IsStringType(dwType) && size && lpData[size - 1] && !lpData[size]) size++;
  SetValue(key.get(), lpValueName ? lpValueName : "", dwType,
           std::string(reinterpret_cast<const char*>(lpData ? lpData : (const BYTE*)""), size));
  return ERROR_SUCCESS;
}

LSTATUS WINAPI RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
  std::shared_ptr<RegKey> key;
  REGSAM access;
  LONG rc = Reach("RegDeleteValueA", hKey, &key, &access);
  if (rc != ERROR_SUCCESS) return rc;
  if (!(access & KEY_SET_VALUE) || RefusesWrites(key.get())) return ERROR_ACCESS_DENIED;
  return DeleteValue(key.get(), lpValueName ? lpValueName : "") ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

LSTATUS WINAPI RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
  if (Fails("RegDeleteKeyA")) return ERROR_ACCESS_DENIED;
  if (!lpSubKey) return ERROR_INVALID_PARAMETER;
  std::shared_ptr<RegKey> base;
  REGSAM access;
  LONG rc = Resolve(hKey, &base, &access);
  if (rc != ERROR_SUCCESS) return rc;
  std::vector<std::string> parts;
  RegKey* key = nullptr;
  // An empty subkey, unlike a null one, is allowed and means the key behind hKey itself.
  if ((rc = SplitSubKey(lpSubKey, &parts)) != ERROR_SUCCESS || (rc = Walk(base.get(), parts, &key)) != ERROR_SUCCESS)
    return rc;
  // Windows NT deletes only a key without subkeys, and never a root.
  if (key->root >= 0 || !key->children.empty() || DeniesFull(key)) return ERROR_ACCESS_DENIED;
  // Its values go too, and handles still open on it report ERROR_KEY_DELETED from now on.
  DeleteKey(key);
  return ERROR_SUCCESS;
}

LSTATUS WINAPI RegDeleteTreeA(HKEY hKey, LPCSTR lpSubKey) {
  std::shared_ptr<RegKey> base;
  REGSAM access;
  LONG rc = Reach("RegDeleteTreeA", hKey, &base, &access);
  if (rc != ERROR_SUCCESS) return rc;
  if (!lpSubKey) {
    // Everything below the key goes; the key itself stays.
    if (DeniesFull(base.get())) return ERROR_ACCESS_DENIED;
    while (!base->children.empty()) DeleteKey(base->children.begin()->second.get());
    // The base does not pass through DeleteKey, so its loss of values has to be noted here, before
    // they are cleared.
    if (!base->values.empty()) NoteChange(base.get(), true);
    base->values.clear();
    return ERROR_SUCCESS;
  }
  std::vector<std::string> parts;
  RegKey* key = nullptr;
  if ((rc = SplitSubKey(lpSubKey, &parts)) != ERROR_SUCCESS || (rc = Walk(base.get(), parts, &key)) != ERROR_SUCCESS)
    return rc;
  if (DeniesFull(key)) return ERROR_ACCESS_DENIED;
  if (key->root >= 0) {
    DeleteKey(key);  // emptied; a root itself cannot go
    return ERROR_ACCESS_DENIED;
  }
  DeleteKey(key);
  return ERROR_SUCCESS;
}

LSTATUS WINAPI RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                             LPSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
  (void)lpReserved;
  std::shared_ptr<RegKey> key;
  REGSAM access;
  LONG rc = Reach("RegEnumKeyExA", hKey, &key, &access);
  if (rc != ERROR_SUCCESS) return rc;
  if (!lpName || !lpcchName) return ERROR_INVALID_PARAMETER;
  if (!(access & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
  // The index is a position among the present children, so deleting one moves those after it down;
  // a caller that deletes as it goes should keep asking for index 0.
  if (dwIndex >= key->children.size()) return ERROR_NO_MORE_ITEMS;
  auto it = key->children.begin();
  std::advance(it, dwIndex);
  const std::string& name = it->second->name;
  // The size must include room for the NUL: a name of 5 characters needs at least 6.
  if (name.size() >= *lpcchName) return ERROR_MORE_DATA;
  memcpy(lpName, name.c_str(), name.size() + 1);
  *lpcchName = (DWORD)name.size();
  if (lpClass && lpcchClass && *lpcchClass) lpClass[0] = 0;
  // No class is stored for a key, so an empty one is reported.
  if (lpcchClass) *lpcchClass = 0;
  if (lpftLastWriteTime) lpftLastWriteTime->dwLowDateTime = lpftLastWriteTime->dwHighDateTime = 0;
  return ERROR_SUCCESS;
}

LSTATUS WINAPI RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
                             LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  std::shared_ptr<RegKey> key;
  REGSAM access;
  LONG rc = Reach("RegEnumValueA", hKey, &key, &access);
  if (rc != ERROR_SUCCESS) return rc;
  if (!lpValueName || !lpcchValueName || lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
  if (!(access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  if (dwIndex >= key->values.size()) return ERROR_NO_MORE_ITEMS;
  const RegValue& v = key->values[dwIndex];
  if (v.name.size() >= *lpcchValueName) return ERROR_MORE_DATA;
  memcpy(lpValueName, v.name.c_str(), v.name.size() + 1);
  *lpcchValueName = (DWORD)v.name.size();
  if (lpType) *lpType = v.type;
  DWORD size = (DWORD)v.data.size();
  if (lpData) {
    // The name, its length and the type have been written by this point; only the data is held
    // back, and the size needed is returned.
    if (*lpcbData < size) {
      *lpcbData = size;
      return ERROR_MORE_DATA;
    }
    // Copies the bytes exactly as stored; unlike RegQueryValueExA, it adds no NUL to a string.
    memcpy(lpData, v.data.data(), size);
  }
  if (lpcbData) *lpcbData = size;
  return ERROR_SUCCESS;
}
