// The test browser's Win32 side: registration data from a module file's version
// resource, and frames put on screen.
#include <cstdio>
#include <cstring>

#include "harness/test_browser.h"

namespace krnhtest {

namespace {

// Fills data with the raw version resource and block with the eight hex digits naming its string
// block. Later queries return pointers into data, so it must stay alive and unresized while they
// are in use. A null error is allowed.
bool LoadVersionInfo(const std::string& modulePath, std::vector<char>* data, std::string* block, std::string* error) {
  std::string path = WindowsPath(modulePath);
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
  if (size == 0) {
    if (error) *error = "no version resource in " + path + " (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  data->assign(size, '\0');
  if (!GetFileVersionInfoA(path.c_str(), 0, size, data->data())) {
    if (error) *error = "cannot read the version resource of " + path;
    return false;
  }
  // The browser reads the string block its translation names.
  struct LangCodePage {
    WORD language;
    WORD codePage;
  }* translation = nullptr;
  UINT length = 0;
  // Only the first language and code page pair counts, and the length check keeps a cut-short
  // entry from being read.
  if (VerQueryValueA(data->data(), "\\VarFileInfo\\Translation", (void**)&translation, &length) && translation &&
      length >= sizeof(LangCodePage)) {
    char name[16];
    // Language 0x0409 with code page 0x04E4 gives "040904e4". The zero padding matters, since a
    // dropped leading zero would name another block.
    snprintf(name, sizeof name, "%04x%04x", translation->language, translation->codePage);
    *block = name;
  } else {
    *block = "040904e4";
  }
  return true;
}

bool QueryString(std::vector<char>& data, const std::string& block, const std::string& key, std::string* value) {
  std::string query = "\\StringFileInfo\\" + block + "\\" + key;
  char* text = nullptr;
  UINT length = 0;
  // A missing key leaves value untouched. The length bounds strnlen, so the copy ends at the first
  // NUL or at the stored size, whichever comes first.
  if (!VerQueryValueA(data.data(), query.c_str(), (void**)&text, &length) || !text) return false;
  *value = std::string(text, strnlen(text, length));
  return true;
}

}  // namespace

// Shown without being activated, so the focus stays where it was.
void ShowFrame(HWND frame) { ShowWindow(frame, SW_SHOWNOACTIVATE); }

bool ReadVersionString(const std::string& modulePath, const std::string& key, std::string* value, std::string* error) {
  std::vector<char> data;
  std::string block;
  if (!LoadVersionInfo(modulePath, &data, &block, error)) return false;
  if (!QueryString(data, block, key, value)) {
    if (error) *error = "no \"" + key + "\" in block " + block;
    return false;
  }
  return true;
}

bool ReadRegistration(const std::string& modulePath, Registration* out, std::string* error) {
  std::vector<char> data;
  // Gathered in a local first: out is written only once all three strings are found, so a failed
  // read leaves it as it was.
  Registration r;
  if (!LoadVersionInfo(modulePath, &data, &r.translation, error)) return false;
  struct Field {
    const char* key;
    std::string* value;
  } fields[] = {{"MIMEType", &r.mimeType}, {"FileExtents", &r.fileExtents}, {"FileOpenName", &r.fileOpenName}};
  for (const Field& f : fields) {
    if (!QueryString(data, r.translation, f.key, f.value)) {
      if (error) *error = std::string("no \"") + f.key + "\" in block " + r.translation;
      return false;
    }
  }
  *out = r;
  return true;
}

}  // namespace krnhtest
