// The test browser: a small plug-in host. It loads the module (the DLL by path on
// win32, or the entry points linked into the test program on either target), reads its
// registration data, hands it a host function table and drives instances through the
// plug-in interface as a browser does.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/provider_values.h"
#include "harness/machine.h"
#include "platform/npapi.h"

namespace krnhtest {

typedef NPError(WINAPI* NP_GetEntryPointsProc)(NPPluginFuncs*);
typedef NPError(WINAPI* NP_InitializeProc)(NPNetscapeFuncs*);
typedef NPError(WINAPI* NP_ShutdownProc)();

struct EntryPoints {
  NP_GetEntryPointsProc getEntryPoints = nullptr;
  NP_InitializeProc initialize = nullptr;
  NP_ShutdownProc shutdown = nullptr;
};

// The module's own entry points, linked into this program (harness/linked_module.cpp).
EntryPoints LinkedEntryPoints();

// What the browser learns from the module's version resource.
struct Registration {
  std::string mimeType;      // "MIMEType"
  std::string fileExtents;   // "FileExtents"
  std::string fileOpenName;  // "FileOpenName"
  std::string translation;   // the string block read, e.g. "040904e4"
};

// Reads the registration data of a module file through its version resource (win32;
// on the host there are no module files and this fails).
bool ReadRegistration(const std::string& modulePath, Registration* out, std::string* error);
// Any string value of the same block ("FileDescription", "ProductVersion", ...).
bool ReadVersionString(const std::string& modulePath, const std::string& key, std::string* value, std::string* error);

// The host's allocator behind memalloc/memfree: malloc and free, counted, and able to
// refuse. One set of counters for the process: the table's functions carry no context.
struct HostAllocator {
  static void Reset();
  static void SetFailing(bool fail);  // memalloc then returns null
  static int Allocations();           // successful memalloc calls
  static int FailedAllocations();     // memalloc calls refused
  static int Frees();                 // memfree calls
  static int Outstanding();           // allocated and not yet freed
  static uint32 LastRequest();        // the size asked for last
};

class TestBrowser {
 public:
  TestBrowser();
  ~TestBrowser();  // shuts the module down if it was initialised, then unloads it
  TestBrowser(const TestBrowser&) = delete;
  TestBrowser& operator=(const TestBrowser&) = delete;

  // Every step the browser takes, as a line ("NPP_New(mode=1) -> 0"). Off by default.
  std::function<void(const std::string&)> onStep;
  // Called with a module file once it is loaded, before any of its exports runs; false
  // (with a reason) fails the load. The fault-injection mode attaches here
  // (tests/support/iat_faults_win32.h).
  std::function<bool(HMODULE, std::string*)> onModuleLoaded;

  // ---- The module ----
  // Loads a module file and resolves its three exports (win32 only).
  bool LoadModule(const std::string& path, std::string* error);
  void UseEntryPoints(const EntryPoints& entryPoints);
  // Frees the module file now, as a browser that unloads it without NP_Shutdown; the
  // browser forgets the module and its entry points (win32 only).
  void UnloadModule();
  const EntryPoints& entryPoints() const { return entry_; }
  HMODULE module() const { return module_; }
  // Looks an export up by name or by ordinal in the loaded module file.
  FARPROC ExportByName(const char* name) const;
  FARPROC ExportByOrdinal(unsigned ordinal) const;

  // ---- The two tables ----
  NPNetscapeFuncs& hostFuncs() { return host_; }
  NPPluginFuncs& pluginFuncs() { return funcs_; }
  // NP_GetEntryPoints with a table of the full size, then NP_Initialize with a host
  // table of the full size and version 0.<minor>; 0 when both succeed.
  NPError Start();
  NPError GetEntryPoints();
  NPError Initialize();
  NPError Shutdown();
  bool initialised() const { return initialised_; }

  // ---- Windows ----
  // A top-level frame "Netscape - <page title>" with a child window for the instance.
  void OpenFrame(const std::string& pageTitle);
  TopWindow* frame() { return frame_.get(); }
  ChildWindow* child() { return child_.get(); }
  // Closes the child window (the browser destroys the instance area itself).
  void DestroyChild();

  // ---- Instances, through the plug-in table ----
  NPError NewInstance(NPP_t* npp, uint16 mode = NP_EMBED);
  NPError SetWindow(NPP_t* npp, HWND hwnd);
  NPError DestroyInstance(NPP_t* npp);

  struct Delivery {
    NPError newStream = -1;
    uint16 streamType = 0;
    long long bytesWritten = 0;  // what NPP_Write accepted in total
    int writeCalls = 0;
    bool asFileCalled = false;
    NPError destroyStream = -1;
    bool ok = false;  // the whole delivery went as the interface says
    std::string error;
  };
  // Delivers a local file to an instance as the interface does for NP_ASFILE: a new
  // stream with the URL given (null: a stream without one), the file's bytes through
  // NPP_WriteReady/NPP_Write, the path through NPP_StreamAsFile, then the stream's end.
  // The path is passed on as given.
  Delivery DeliverFile(NPP_t* npp, const std::string& path, const char* url);
  // The same from the provider's sign-up server (SignupUrl).
  Delivery DeliverFile(NPP_t* npp, const std::string& path);
  // The MIME type NPP_NewStream is given: the build's registered type unless set (null:
  // a stream without a type).
  const char* streamType = ProviderMimeType;

  // One instance from start to end: new instance, the frame's child window (if open),
  // one file delivered from url (null: none), instance destroyed. False when a step failed.
  bool RunInstanceFrom(const std::string& path, const char* url, uint16 mode = NP_EMBED);
  // The same from the provider's sign-up server.
  bool RunInstance(const std::string& path, uint16 mode = NP_EMBED);

  // Messages waiting for this thread are dispatched; true when the frame has closed.
  bool PumpMessages();

 private:
  void Step(const std::string& line);

  EntryPoints entry_;
  HMODULE module_ = nullptr;
  NPNetscapeFuncs host_;
  NPPluginFuncs funcs_;
  bool initialised_ = false;
  std::unique_ptr<TopWindow> frame_;
  std::unique_ptr<ChildWindow> child_;
};

// Puts a top-level window on screen, as a browser's frame is: only visible windows are
// painted. Under Wine the window is shown without being activated; the simulated
// machine has no screen to show it on.
void ShowFrame(HWND frame);

// A URL for the file name of path on the provider's first sign-up origin (any origin
// will do when the provider file lists none).
std::string SignupUrl(const std::string& path);

// A path with forward slashes turned into backslashes, as Win32 prefers it.
std::string WindowsPath(const std::string& path);

}  // namespace krnhtest
