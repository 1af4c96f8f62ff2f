/*
 * Plays the browser's side of the Netscape plug-in interface and reports its steps as text lines.
 * LoadModule or UseEntryPoints supplies the three entry points; Start then has the module fill
 * funcs_ and hands it host_. The NPP calls go through funcs_, so they need GetEntryPoints first.
 * RunInstanceFrom strings them together: new instance, window, one delivered file, destroy. Memory
 * the module asks for through host_ comes from HostMemAlloc, counted in g_alloc, which all
 * browsers in the process share.
 */
#include "harness/test_browser.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/provider_values.h"

namespace krnhtest {

namespace {

// ---- The host allocator -------------------------------------------------------------

struct AllocatorState {
  bool failing = false;
  int allocations = 0;
  int failed = 0;
  int frees = 0;
  uint32 lastRequest = 0;
};
AllocatorState g_alloc;

void* HostMemAlloc(uint32 size) {
  // Noted before the refusal below, so LastRequest also reports the size of a refused request.
  g_alloc.lastRequest = size;
  if (g_alloc.failing) {
    // Counts only refusals switched on by SetFailing; a null from malloc itself is counted neither
    // here nor as an allocation.
    ++g_alloc.failed;
    return nullptr;
  }
  // malloc(0) may return null, which the module would take for a lack of memory, so at least one
  // byte is asked for.
  void* p = malloc(size ? size : 1);
  if (p) ++g_alloc.allocations;
  return p;
}

void HostMemFree(void* p) {
  ++g_alloc.frees;
  free(p);
}

std::string ErrorName(NPError e) {
  switch (e) {
    case NPERR_NO_ERROR: return "NPERR_NO_ERROR";
    case NPERR_GENERIC_ERROR: return "NPERR_GENERIC_ERROR";
    case NPERR_INVALID_INSTANCE_ERROR: return "NPERR_INVALID_INSTANCE_ERROR";
    case NPERR_INVALID_FUNCTABLE_ERROR: return "NPERR_INVALID_FUNCTABLE_ERROR";
    case NPERR_OUT_OF_MEMORY_ERROR: return "NPERR_OUT_OF_MEMORY_ERROR";
    case NPERR_INCOMPATIBLE_VERSION_ERROR: return "NPERR_INCOMPATIBLE_VERSION_ERROR";
    case NPERR_INVALID_PARAM: return "NPERR_INVALID_PARAM";
    // Codes without a name here keep their number: -1, the start value in Delivery, would read
    // "error -1".
    default: return "error " + std::to_string(e);
  }
}

std::string HandleText(const void* p) {
  char buf[32];
  snprintf(buf, sizeof buf, "%p", p);
  return buf;
}

}  // namespace

std::string WindowsPath(const std::string& path) {
  std::string out = path;
  for (char& c : out)
    if (c == '/') c = '\\';
  return out;
}

// ---- HostAllocator ----------------------------------------------------------------------

void HostAllocator::Reset() { g_alloc = AllocatorState(); }
void HostAllocator::SetFailing(bool fail) { g_alloc.failing = fail; }
int HostAllocator::Allocations() { return g_alloc.allocations; }
int HostAllocator::FailedAllocations() { return g_alloc.failed; }
int HostAllocator::Frees() { return g_alloc.frees; }
int HostAllocator::Outstanding() { return g_alloc.allocations - g_alloc.frees; }
uint32 HostAllocator::LastRequest() { return g_alloc.lastRequest; }

// ---- TestBrowser --------------------------------------------------------------------------

TestBrowser::TestBrowser() {
  // The counters belong to the process, so making a second browser also clears the counts and the
  // failing switch of the first.
  HostAllocator::Reset();
  memset(&host_, 0, sizeof host_);
  host_.size = sizeof(NPNetscapeFuncs);
  // Major version in the high byte, minor in the low one: 0.9 would be 0x0009.
  host_.version = (NP_VERSION_MAJOR << 8) | NP_VERSION_MINOR;
  // The module calls only these two; the other services stay null.
  host_.memalloc = HostMemAlloc;
  host_.memfree = HostMemFree;
  memset(&funcs_, 0, sizeof funcs_);
  // Set before the module sees the table, since size tells it how much room it has to fill.
  funcs_.size = sizeof(NPPluginFuncs);
}

TestBrowser::~TestBrowser() {
  // Shutdown calls into the module, so it must come before FreeLibrary. The windows go in between,
  // child before parent, while the module's code is still mapped.
  if (initialised_) Shutdown();
  child_.reset();
  frame_.reset();
  if (module_) FreeLibrary(module_);
}

void TestBrowser::Step(const std::string& line) {
  // Calling an empty std::function throws, so an unset onStep is tested for first.
  if (onStep) onStep(line);
}

// Works on the locals m and e until every check has passed, so a failed load leaves the earlier
// module and its entry points in place.
bool TestBrowser::LoadModule(const std::string& path, std::string* error) {
  std::string winPath = WindowsPath(path);
  HMODULE m = LoadLibraryA(winPath.c_str());
  if (!m) {
    if (error) *error = "LoadLibrary(" + winPath + ") failed, error " + std::to_string(GetLastError());
    return false;
  }
  EntryPoints e;
  e.getEntryPoints = (NP_GetEntryPointsProc)(void*)GetProcAddress(m, "NP_GetEntryPoints");
  e.initialize = (NP_InitializeProc)(void*)GetProcAddress(m, "NP_Initialize");
  e.shutdown = (NP_ShutdownProc)(void*)GetProcAddress(m, "NP_Shutdown");
  if (!e.getEntryPoints || !e.initialize || !e.shutdown) {
    if (error) *error = winPath + " lacks one of NP_GetEntryPoints, NP_Initialize, NP_Shutdown";
    FreeLibrary(m);
    return false;
  }
  if (onModuleLoaded && !onModuleLoaded(m, error)) {
    FreeLibrary(m);
    return false;
  }
  // The old module is released only after the new one is accepted. If both are the same file, the
  // loader's count drops from 2 to 1 and it stays mapped.
  if (module_) FreeLibrary(module_);
  module_ = m;
  entry_ = e;
  Step("LoadLibrary(" + winPath + ") -> module " + HandleText(m));
  return true;
}

FARPROC TestBrowser::ExportByName(const char* name) const { return module_ ? GetProcAddress(module_, name) : nullptr; }

// Only the low 16 bits count: 0x10005 asks for ordinal 5.
FARPROC TestBrowser::ExportByOrdinal(unsigned ordinal) const {
  if (!module_) return nullptr;
  // An ordinal is passed as a "name" whose high word is zero.
  return GetProcAddress(module_, reinterpret_cast<LPCSTR>((uintptr_t)(ordinal & 0xFFFF)));
}

void TestBrowser::UseEntryPoints(const EntryPoints& entryPoints) { entry_ = entryPoints; }

void TestBrowser::UnloadModule() {
  if (module_) FreeLibrary(module_);
  Step("FreeLibrary(module " + HandleText(module_) + ") without NP_Shutdown");
  module_ = nullptr;
  entry_ = EntryPoints();
  // Keeps the destructor from calling NP_Shutdown in a module that is gone. funcs_ is not cleared,
  // so no NPP call may follow until GetEntryPoints has filled it again.
  initialised_ = false;
}

// entry_ must have been set by LoadModule or UseEntryPoints; the pointer is not tested.
NPError TestBrowser::GetEntryPoints() {
  NPError e = entry_.getEntryPoints(&funcs_);
  Step("NP_GetEntryPoints(size=" + std::to_string(funcs_.size) + ") -> " + ErrorName(e) + ", version " +
       std::to_string(funcs_.version >> 8) + "." + std::to_string(funcs_.version & 0xFF));
  return e;
}

NPError TestBrowser::Initialize() {
  NPError e = entry_.initialize(&host_);
  char version[8];
  snprintf(version, sizeof version, "%04x", host_.version);
  Step("NP_Initialize(size=" + std::to_string(host_.size) + ", version=0x" + version + ") -> " + ErrorName(e));
  // Only a successful start is marked, so the destructor does not shut down a module that refused
  // to initialise.
  if (e == NPERR_NO_ERROR) initialised_ = true;
  return e;
}

NPError TestBrowser::Shutdown() {
  NPError e = entry_.shutdown();
  Step("NP_Shutdown() -> " + ErrorName(e));
  // Cleared whatever the module returned, so the destructor does not call NP_Shutdown a second
  // time.
  initialised_ = false;
  return e;
}

NPError TestBrowser::Start() {
  NPError e = GetEntryPoints();
  if (e != NPERR_NO_ERROR) return e;
  return Initialize();
}

void TestBrowser::OpenFrame(const std::string& pageTitle) {
  // The old instance area goes before the frame that is its parent is replaced.
  child_.reset();
  frame_.reset(new TopWindow("Netscape - " + pageTitle));
  ShowFrame(frame_->hwnd());
  child_.reset(new ChildWindow(frame_->hwnd()));
  Step("frame window " + HandleText(frame_->hwnd()) + " \"Netscape - " + pageTitle + "\", instance area " +
       HandleText(child_->hwnd()));
}

void TestBrowser::DestroyChild() {
  // The child_ object stays after its window is destroyed, so RunInstanceFrom has to ask IsWindow
  // before it uses the handle.
  if (child_) child_->Destroy();
}

NPError TestBrowser::NewInstance(NPP_t* npp, uint16 mode) {
  // The zero and the nulls mean no tag attributes and no data saved by an earlier instance.
  NPError e = funcs_.newp((NPMIMEType)ProviderMimeType, npp, mode, 0, nullptr, nullptr, nullptr);
  Step("NPP_New(mode=" + std::string(mode == NP_FULL ? "NP_FULL" : "NP_EMBED") + ") -> " + ErrorName(e));
  return e;
}

NPError TestBrowser::SetWindow(NPP_t* npp, HWND hwnd) {
  NPWindow w;
  memset(&w, 0, sizeof w);
  w.window = hwnd;
  // The size reported is a fixed 200 by 100 and is not read from hwnd.
  w.width = 200;
  w.height = 100;
  w.clipRect.right = 200;
  w.clipRect.bottom = 100;
  w.type = NPWindowTypeWindow;
  NPError e = funcs_.setwindow(npp, &w);
  Step("NPP_SetWindow(window " + HandleText(hwnd) + ") -> " + ErrorName(e));
  return e;
}

NPError TestBrowser::DestroyInstance(NPP_t* npp) {
  NPSavedData* saved = nullptr;
  NPError e = funcs_.destroy(npp, &saved);
  Step("NPP_Destroy() -> " + ErrorName(e));
  return e;
}

std::string SignupUrl(const std::string& path) {
  std::string origin = kSignupOrigins[0] ? kSignupOrigins[0] : "http://localhost";
  // "C:\t\a.txt" ends as "/a.txt" after the origin. Without a separator find_last_of gives npos,
  // and npos + 1 wraps to 0, so the whole name is used.
  return origin + "/" + path.substr(path.find_last_of("\\/") + 1);
}

TestBrowser::Delivery TestBrowser::DeliverFile(NPP_t* npp, const std::string& path) {
  // The temporary string lives until the call returns, so the pointer holds for the whole
  // delivery.
  return DeliverFile(npp, path, SignupUrl(path).c_str());
}

TestBrowser::Delivery TestBrowser::DeliverFile(NPP_t* npp, const std::string& path, const char* url) {
  Delivery d;
  std::string bytes;
  // An unreadable file ends the delivery before any NPP call, with newStream still -1 and ok
  // false.
  if (!Machine::ReadFile(path, &bytes)) {
    d.error = "cannot read " + path;
    Step("cannot read " + path + "; no stream");
    return d;
  }
  std::string streamUrl = url ? url : "";
  // The stream lives on this stack frame, so the instance may use it only until NPP_DestroyStream
  // returns.
  NPStream stream;
  memset(&stream, 0, sizeof stream);
  stream.ndata = this;
  stream.url = url ? streamUrl.c_str() : nullptr;
  stream.end = (uint32)bytes.size();

  // The instance overwrites this to choose how it gets the data; only NP_ASFILE leads to
  // NPP_StreamAsFile.
  uint16 stype = NP_NORMAL;
  d.newStream = funcs_.newstream(npp, (NPMIMEType)streamType, &stream, 0, &stype);
  d.streamType = stype;
  Step("NPP_NewStream(" + (url ? streamUrl : std::string("no URL")) + ", " + (streamType ? streamType : "no type") +
       ", " + std::to_string(bytes.size()) + " bytes) -> " + ErrorName(d.newStream) + ", stream type " +
       std::to_string(stype) + (stype == NP_ASFILE ? " (NP_ASFILE)" : ""));
  // A refused stream was never opened, so it gets no writes and no NPP_DestroyStream.
  if (d.newStream != NPERR_NO_ERROR) {
    d.error = "NPP_NewStream failed";
    return d;
  }

  NPReason reason = NPRES_DONE;
  int32 offset = 0;
  const int32 total = (int32)bytes.size();
  // An empty file skips the loop with reason still NPRES_DONE, so its path is still handed over
  // below.
  while (offset < total) {
    int32 ready = funcs_.writeready(npp, &stream);
    if (ready <= 0) {
      d.error = "NPP_WriteReady returned " + std::to_string(ready);
      reason = NPRES_NETWORK_ERR;
      break;
    }
    // Each write offers the smallest of what is left, what the instance is ready for and 4096. If
    // it is always ready for more, 10000 bytes go as 4096, 4096 and 1808.
    int32 chunk = total - offset;
    if (chunk > ready) chunk = ready;
    if (chunk > 4096) chunk = 4096;
    int32 taken = funcs_.write(npp, &stream, offset, chunk, &bytes[(size_t)offset]);
    ++d.writeCalls;
    if (taken <= 0) {
      d.error = "NPP_Write returned " + std::to_string(taken);
      reason = NPRES_NETWORK_ERR;
      break;
    }
    // The instance may take less than it was offered; the rest is offered again from the new
    // offset.
    offset += taken;
  }
  d.bytesWritten = offset;
  Step("NPP_WriteReady/NPP_Write: " + std::to_string(d.writeCalls) + " writes, " + std::to_string(offset) + " of " +
       std::to_string(total) + " bytes taken");

  // The path is passed on only after all bytes were taken, and before the stream is destroyed.
  if (reason == NPRES_DONE && stype == NP_ASFILE) {
    Step("NPP_StreamAsFile(" + path + ") ...");
    funcs_.asfile(npp, &stream, path.c_str());
    d.asFileCalled = true;
    Step("NPP_StreamAsFile returned");
  }
  // Runs after a broken transfer too, since the stream was opened; reason then tells the instance
  // that the data is incomplete.
  d.destroyStream = funcs_.destroystream(npp, &stream, reason);
  Step("NPP_DestroyStream(reason=" + std::to_string(reason) + ") -> " + ErrorName(d.destroyStream));
  // An earlier error is kept, as it says more about what went wrong.
  if (stype != NP_ASFILE && d.error.empty()) d.error = "the instance did not ask for the file";
  d.ok = d.error.empty() && d.destroyStream == NPERR_NO_ERROR;
  return d;
}

bool TestBrowser::RunInstance(const std::string& path, uint16 mode) {
  return RunInstanceFrom(path, SignupUrl(path).c_str(), mode);
}

bool TestBrowser::RunInstanceFrom(const std::string& path, const char* url, uint16 mode) {
  NPP_t npp;
  memset(&npp, 0, sizeof npp);
  npp.ndata = this;
  if (NewInstance(&npp, mode) != NPERR_NO_ERROR) return false;
  bool ok = true;
  // A failed SetWindow makes the result false but does not stop the delivery, and the instance is
  // destroyed in either case.
  if (child_ && IsWindow(child_->hwnd())) ok = SetWindow(&npp, child_->hwnd()) == NPERR_NO_ERROR;
  Delivery d = DeliverFile(&npp, path, url);
  ok = ok && d.ok;
  if (DestroyInstance(&npp) != NPERR_NO_ERROR) ok = false;
  return ok;
}

bool TestBrowser::PumpMessages() {
  if (frame_) return frame_->PumpUntilIdle();
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  // Without a frame there is none that could have closed, so the answer is false once the queue is
  // empty.
  return false;
}

}  // namespace krnhtest
