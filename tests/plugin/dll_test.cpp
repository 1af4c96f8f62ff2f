// The built module file, loaded by path as a browser loads it: its registration data,
// its exports and imports, and one instance driven through it.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "config/provider_values.h"
#include "harness/machine.h"
#include "harness/test_browser.h"

namespace {

// Gives an empty string when KRNH_DLL is not set, so that DllTest::SetUp can stop the test with a
// message rather than a null pointer going into WindowsPath.
std::string DllPath() {
  const char* path = getenv("KRNH_DLL");
  return path ? krnhtest::WindowsPath(path) : std::string();
}

// A module handle is the address the image is mapped at, so the DOS header sits at offset 0 and
// its e_lfanew is the distance to the NT headers. The result points into the image itself and goes
// stale when the module is unloaded.
const IMAGE_NT_HEADERS* HeadersOf(HMODULE module) {
  const BYTE* base = reinterpret_cast<const BYTE*>(module);
  return reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
}

// The loaded module's import table: each library (lower case) with the functions it is
// asked for by name; an import by ordinal is listed as "#<ordinal>".
std::map<std::string, std::set<std::string>> ImportsOf(HMODULE module) {
  std::map<std::string, std::set<std::string>> imports;
  const BYTE* base = reinterpret_cast<const BYTE*>(module);
  const IMAGE_DATA_DIRECTORY& dir = HeadersOf(module)->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  // A zero address means the image has no import table; reading on would take the DOS header at
  // the base for a descriptor.
  if (!dir.VirtualAddress) return imports;
  // The descriptor array carries no count: an entry with a zero Name ends it. Names and tables are
  // stored as offsets from the image base, hence the base added at each step.
  for (const IMAGE_IMPORT_DESCRIPTOR* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress);
       d->Name; ++d) {
    std::string library = reinterpret_cast<const char*>(base + d->Name);
    // The tests look libraries up in lower case, so "KERNEL32.dll" has to become "kernel32.dll"
    // here. The cast keeps bytes above 0x7F from reaching tolower as negative numbers.
    for (char& c : library) c = (char)tolower((unsigned char)c);
    // The entry is created even if no function follows, so a library imported for nothing still
    // shows in the result. A second descriptor for the same library adds to the same set.
    std::set<std::string>& names = imports[library];
    // The lookup table keeps the names; the address table holds the bound addresses now.
    if (!d->OriginalFirstThunk) {
      // This text is in no list of expected functions, so ImportsOnlyWhatTheModuleCalls fails on
      // such a library instead of passing over it.
      names.insert("(no lookup table)");
      continue;
    }
    // The entries are read as 32-bit ones, as a 32-bit image holds them; a zero entry ends the
    // table.
    for (const IMAGE_THUNK_DATA32* t = reinterpret_cast<const IMAGE_THUNK_DATA32*>(base + d->OriginalFirstThunk);
         t->u1.AddressOfData; ++t) {
      // The top bit marks an import by ordinal and the low 16 bits are its number: 0x80000011 is
      // listed as "#17". Without that bit the value is the offset of a hint followed by the name.
      if (IMAGE_SNAP_BY_ORDINAL32(t->u1.Ordinal)) names.insert("#" + std::to_string(IMAGE_ORDINAL32(t->u1.Ordinal)));
      else names.insert(reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + t->u1.AddressOfData)->Name);
    }
  }
  return imports;
}

// Holds the path that the tests either read version data from directly or hand to TestBrowser to
// load. Each test loads the module for itself, so none depends on what another left loaded.
class DllTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path = DllPath();
    // A fatal failure in SetUp keeps the test body from running, so the tests use path without
    // checking it.
    ASSERT_FALSE(path.empty()) << "KRNH_DLL names the module to load";
  }
  std::string path;
};

TEST_F(DllTest, RegistrationDataNamesTheMimeType) {
  krnhtest::Registration r;
  std::string error;
  ASSERT_TRUE(krnhtest::ReadRegistration(path, &r, &error)) << error;
  // The language comes first and the code page second, both in hex: 0409 is US English and 04e4 is
  // 1252.
  EXPECT_EQ("040904e4", r.translation);
  EXPECT_EQ(ProviderMimeType, r.mimeType);
  EXPECT_EQ(ProviderFileExtension, r.fileExtents);
  EXPECT_EQ(ProviderFileOpenName, r.fileOpenName);
}

// The provider's own strings come from provider_values.h, so another provider's build passes
// without a change here. The internal name and the file name are literals, the same for each
// provider.
TEST_F(DllTest, VersionStrings) {
  struct Key {
    const char* name;
    const char* value;
  } keys[] = {
      {"FileDescription", ProviderFileDescription},
      {"ProductName", ProviderProductName},
      {"InternalName", "NPKRNH"},
      {"OriginalFilename", "NPKRNH.DLL"},
      {"FileVersion", KrnhVersion},
      {"ProductVersion", KrnhVersion},
      {"CompanyName", ProviderCompanyName},
      {"LegalCopyright", ProviderLegalCopyright},
  };
  for (const Key& k : keys) {
    std::string value, error;
    // A string that cannot be read ends the test, while one that merely differs is reported and
    // the loop goes on to the next.
    ASSERT_TRUE(krnhtest::ReadVersionString(path, k.name, &value, &error)) << error;
    EXPECT_EQ(k.value, value) << k.name;
  }
}

TEST_F(DllTest, FixedVersionInfoMarksA32BitDll) {
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
  ASSERT_NE(0u, size);
  std::vector<char> data(size);
  ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, data.data()));
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(data.data(), "\\", (void**)&info, &length));
  // Checked before the first field is read, so that a short block is not read past its end.
  ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(0xFEEF04BDu, info->dwSignature);
  // The numbers say what the version strings say.
  unsigned v[4] = {0, 0, 0, 0};
  // Three numbers are enough; a fourth that is absent keeps the 0 from the initialiser. "1.2.3"
  // gives 1, 2, 3, 0.
  ASSERT_LE(3, sscanf(KrnhVersion, "%u.%u.%u.%u", &v[0], &v[1], &v[2], &v[3])) << KrnhVersion;
  EXPECT_EQ((v[0] << 16) | v[1], info->dwFileVersionMS);
  EXPECT_EQ((v[2] << 16) | v[3], info->dwFileVersionLS);
  EXPECT_EQ((v[0] << 16) | v[1], info->dwProductVersionMS);
  EXPECT_EQ((v[2] << 16) | v[3], info->dwProductVersionLS);
  EXPECT_EQ((DWORD)VFT_DLL, info->dwFileType);
  EXPECT_EQ((DWORD)VOS__WINDOWS32, info->dwFileOS);
}

TEST_F(DllTest, ExactlyThreeExportsByNameAndOrdinal) {
  krnhtest::TestBrowser browser;
  std::string error;
  ASSERT_TRUE(browser.LoadModule(path, &error)) << error;
  const char* names[] = {"NP_GetEntryPoints", "NP_Initialize", "NP_Shutdown"};
  for (unsigned i = 0; i < 3; ++i) {
    FARPROC byName = browser.ExportByName(names[i]);
    ASSERT_NE(nullptr, byName) << names[i];
    // Ordinals count from 1, hence i + 1. Equal addresses show that the name and the ordinal lead
    // to the same function.
    EXPECT_EQ(byName, browser.ExportByOrdinal(i + 1)) << names[i] << " is ordinal " << i + 1;
  }
  // Undecorated, and nothing else exported.
  for (const char* name :
       {"_NP_GetEntryPoints@4", "NP_GetEntryPoints@4", "NP_Initialize@4", "NP_Shutdown@0", "NPP_New", "NPN_MemAlloc"})
    EXPECT_EQ(nullptr, browser.ExportByName(name)) << name;
  EXPECT_EQ(nullptr, browser.ExportByOrdinal(4));

  // The lookups above only show that certain names are absent. The counts in the export directory
  // rule out any other export.
  const BYTE* base = reinterpret_cast<const BYTE*>(browser.module());
  const IMAGE_DATA_DIRECTORY& dir =
      HeadersOf(browser.module())->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  ASSERT_NE(0u, dir.VirtualAddress);
  const IMAGE_EXPORT_DIRECTORY* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
  EXPECT_EQ(1u, exports->Base);
  EXPECT_EQ(3u, exports->NumberOfFunctions);
  EXPECT_EQ(3u, exports->NumberOfNames);
  EXPECT_STREQ("NPKRNH.DLL", reinterpret_cast<const char*>(base + exports->Name));
}

TEST_F(DllTest, ImportsOnlySystemLibraries) {
  krnhtest::TestBrowser browser;
  std::string error;
  ASSERT_TRUE(browser.LoadModule(path, &error)) << error;
  const std::set<std::string> allowed = {"kernel32.dll", "user32.dll", "advapi32.dll", "msvcrt.dll", "rasapi32.dll"};
  std::map<std::string, std::set<std::string>> imports = ImportsOf(browser.module());
  for (const auto& library : imports) EXPECT_TRUE(allowed.count(library.first)) << "imports " << library.first;
  // An empty import table would pass the loop above without one check; these two lines make it
  // fail.
  EXPECT_TRUE(imports.count("kernel32.dll"));
  EXPECT_TRUE(imports.count("user32.dll"));
}

// Only what the module's own code calls: nothing of the mingw start-up code (TLS and
// critical-section calls, GetModuleHandle, _initterm, the process's atexit) nor of
// mingw's printf (locale and wide-character functions). A function the module comes to
// call is added here.
TEST_F(DllTest, ImportsOnlyWhatTheModuleCalls) {
  krnhtest::TestBrowser browser;
  std::string error;
  ASSERT_TRUE(browser.LoadModule(path, &error)) << error;
  // This is an upper limit: the loop goes from the imports to this list, so a function listed here
  // but no longer imported goes unreported.
  const std::map<std::string, std::set<std::string>> called = {
      {"advapi32.dll",
       {"RegCloseKey", "RegCreateKeyA", "RegOpenKeyA", "RegOpenKeyExA", "RegQueryValueExA", "RegSetValueExA"}},
      {"kernel32.dll",
       {"FreeLibrary", "GetFileAttributesA", "GetPrivateProfileStringA", "GetProcAddress", "GetSystemDirectoryA",
        "GetWindowsDirectoryA", "LoadLibraryA", "SetFileAttributesA", "WritePrivateProfileStringA"}},
      {"msvcrt.dll",
       {"_fsopen", "_mkdir", "_vsnprintf", "calloc", "fclose", "fflush", "fread", "free", "fseek", "ftell", "realloc",
        "remove", "strchr", "strcmp", "strlen", "strpbrk", "strstr", "time", "vfprintf"}},
      {"user32.dll",
       {"BeginPaint", "CallWindowProcA", "DefWindowProcA", "EndPaint", "GetAncestor", "GetDesktopWindow", "GetWindow",
        "GetWindowLongA", "GetWindowTextA", "InvalidateRect", "IsWindow", "MessageBoxA", "PostMessageA",
        "SetWindowLongA", "UpdateWindow"}},
      {"rasapi32.dll", {"RasSetEntryDialParamsA"}},
  };
  for (const auto& library : ImportsOf(browser.module())) {
    auto known = called.find(library.first);
    // For a library that is not listed, known is the end iterator and every name of it fails; the
    // test against end comes first so that it is not dereferenced.
    for (const std::string& name : library.second)
      EXPECT_TRUE(known != called.end() && known->second.count(name)) << library.first << " " << name;
  }
}

// Loaded as the browser's other modules are: a Windows GUI image for Windows 4.0, with
// no TLS directory (whose callbacks came only with the runtime's start-up code).
TEST_F(DllTest, GuiImageForWindows40) {
  krnhtest::TestBrowser browser;
  std::string error;
  ASSERT_TRUE(browser.LoadModule(path, &error)) << error;
  const IMAGE_OPTIONAL_HEADER32& optional = HeadersOf(browser.module())->OptionalHeader;
  EXPECT_EQ(IMAGE_SUBSYSTEM_WINDOWS_GUI, optional.Subsystem);
  EXPECT_EQ(4, optional.MajorOperatingSystemVersion);
  EXPECT_EQ(0, optional.MinorOperatingSystemVersion);
  EXPECT_EQ(4, optional.MajorSubsystemVersion);
  EXPECT_EQ(0, optional.MinorSubsystemVersion);
  EXPECT_EQ(0u, optional.DataDirectory[IMAGE_DIRECTORY_ENTRY_TLS].VirtualAddress);
  EXPECT_NE(0u, optional.AddressOfEntryPoint);
}

TEST_F(DllTest, DrivesOneInstanceThroughTheLoadedModule) {
  krnhtest::Machine machine;
  krnhtest::TestBrowser browser;
  std::string error;
  ASSERT_TRUE(browser.LoadModule(path, &error)) << error;
  ASSERT_EQ(NPERR_NO_ERROR, browser.Start());
  EXPECT_EQ(6, browser.pluginFuncs().version);
  // The event entry serves platforms other than Windows, so the module leaves it null.
  EXPECT_EQ(nullptr, browser.pluginFuncs().event);

  browser.OpenFrame("Sign-up");
  HWND area = browser.child()->hwnd();
  NPP_t npp = {nullptr, nullptr};
  ASSERT_EQ(NPERR_NO_ERROR, browser.NewInstance(&npp));
  EXPECT_EQ(1, krnhtest::HostAllocator::Allocations()) << "the record comes from the browser's allocator";
  ASSERT_EQ(NPERR_NO_ERROR, browser.SetWindow(&npp, area));
  // The procedure has changed, so the instance has taken the window over; the two clicks below
  // depend on that.
  EXPECT_NE(browser.child()->ownProc(), (WNDPROC)GetWindowLongPtrA(area, GWLP_WNDPROC));
  // A left click stays in the module, a right click reaches the browser.
  size_t before = browser.child()->received().size();
  SendMessageA(area, WM_LBUTTONDOWN, 0, 0);
  SendMessageA(area, WM_RBUTTONDOWN, 0, 0);
  // Messages from before the clicks are cut off, so the comparison shows that the right click
  // alone came through.
  std::vector<UINT> got(browser.child()->received().begin() + (long)before, browser.child()->received().end());
  EXPECT_EQ(std::vector<UINT>{WM_RBUTTONDOWN}, got);

  std::string file = std::string(krnhtest::Machine::Scratch()) + "\\loaded.acf";
  ASSERT_TRUE(krnhtest::Machine::WriteFile(file, "no keys in this one\n"));
  krnhtest::TestBrowser::Delivery d = browser.DeliverFile(&npp, file);
  EXPECT_TRUE(d.ok) << d.error;
  EXPECT_EQ(NP_ASFILE, d.streamType);
  EXPECT_FALSE(krnhtest::Machine::Exists(file)) << "the run read and deleted it";

  ASSERT_EQ(NPERR_NO_ERROR, browser.DestroyInstance(&npp));
  EXPECT_EQ(browser.child()->ownProc(), (WNDPROC)GetWindowLongPtrA(area, GWLP_WNDPROC));
  // Counted before Shutdown, which frees whatever is left over and would hide a record that
  // NPP_Destroy had kept.
  EXPECT_EQ(0, krnhtest::HostAllocator::Outstanding());
  EXPECT_EQ(NPERR_NO_ERROR, browser.Shutdown());
  EXPECT_TRUE(machine.MessageBoxes().empty());
}

// A browser that unloads the module while an instance still holds its window, without
// NP_Shutdown: the window gets its own procedure back as the module goes, so its next
// messages reach the browser rather than code that is no longer there.
TEST_F(DllTest, UnloadedWithAnInstanceLiveTheWindowGetsItsProcedureBack) {
  krnhtest::Machine machine;
  krnhtest::TestBrowser browser;
  std::string error;
  ASSERT_TRUE(browser.LoadModule(path, &error)) << error;
  ASSERT_EQ(NPERR_NO_ERROR, browser.Start());
  browser.OpenFrame("Sign-up");
  HWND area = browser.child()->hwnd();
  NPP_t npp = {nullptr, nullptr};
  ASSERT_EQ(NPERR_NO_ERROR, browser.NewInstance(&npp));
  ASSERT_EQ(NPERR_NO_ERROR, browser.SetWindow(&npp, area));
  // Without this the check after the unload would prove nothing, as a window never taken over also
  // has its own procedure.
  ASSERT_NE(browser.child()->ownProc(), (WNDPROC)GetWindowLongPtrA(area, GWLP_WNDPROC));
  browser.UnloadModule();
  // The handle is null only once the last reference has gone. The messages sent below would then
  // run into unmapped memory if the window still pointed into the module.
  EXPECT_EQ(nullptr, GetModuleHandleA("NPKRNH.DLL")) << "the module is gone";
  EXPECT_EQ(browser.child()->ownProc(), (WNDPROC)GetWindowLongPtrA(area, GWLP_WNDPROC));
  const size_t before = browser.child()->received().size();
  SendMessageA(area, WM_LBUTTONDOWN, 0, 0);
  SendMessageA(area, WM_PAINT, 0, 0);
  // While the instance holds the window a left click stays in the module, so its arrival here
  // shows that the procedure really was put back.
  EXPECT_EQ(before + 2, browser.child()->received().size()) << "both reach the browser";
  EXPECT_TRUE(machine.MessageBoxes().empty());
}

}  // namespace
