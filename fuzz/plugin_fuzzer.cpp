// The plug-in layer driven by any sequence of calls a browser could make: instances made,
// given windows and destroyed, streams opened from URLs with types taken from the input,
// written, handed a file and ended, window messages, the module shut down and started
// again, the browser's allocator refusing, and calls made from inside the module's own
// message boxes. A small model of the interface says what each call must return and
// whether a file is applied: only when its own stream was opened, on that instance, from
// a listed origin with the registered type, and only once, never inside a run or a box.
// After the sequence the module is shut down: every allocation given back, every window
// with its own procedure, nothing on the machine changed but the applied file's removal.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "config/provider_values.h"
#include "fuzz/fuzz_machine.h"
#include "harness/machine.h"
#include "harness/test_browser.h"
#include "platform/framework/wnd.h"
#include "plugin/origin.h"
#include "winsim/winsim.h"

using fuzzmachine::Check;

namespace {

const int kInstances = 3;
const int kStreams = 4;
const int kWindows = 2;
// Not one line a key: a run of it reads and deletes it and changes nothing else, so its
// being gone says it was applied.
const char kFileText[] = "nothing for the run\r\n";

// Reads the input as it is asked for; zeros once it has run out.
struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool done() const { return at >= size; }
  unsigned Byte() { return at < size ? data[at++] : 0; }
  std::string Text() {
    const size_t length = Byte() % 48;
    std::string s;
    while (s.size() < length && !done()) s += (char)Byte();
    return s;
  }
};

// What the type comparison must say, written apart from the module's.
bool RegisteredType(const char* type) {
  if (!type) return false;
  std::string t(type);
  t = t.substr(0, t.find(';'));
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.pop_back();
  const std::string want = ProviderMimeType;
  if (t.size() != want.size()) return false;
  for (size_t i = 0; i < t.size(); ++i)
    if (tolower((unsigned char)t[i]) != tolower((unsigned char)want[i])) return false;
  return true;
}

// The module's verdict for one stream record on one instance's record.
struct Verdict {
  bool present = false;  // NPP_NewStream took the record and no NPP_DestroyStream since
  bool applies = false;  // listed origin, registered type
  bool spent = false;    // its file has come
};

struct Session {
  Session(Reader r, const std::string& text) : in(r), input(text) {}
  Reader in;
  std::string input;
  krnhtest::TestBrowser browser;
  NPPluginFuncs* f = nullptr;
  NPP_t npp[kInstances] = {};
  bool live[kInstances] = {};
  bool ready = false;  // NP_Initialize succeeded and no NP_Shutdown since
  NPStream stream[kStreams] = {};
  std::string urls[kStreams];
  Verdict verdict[kInstances][kStreams];
  // The record NPP_NewStream gave each verdict: a stream's file is its own while its pdata
  // names that record, however the browser copied records about in between.
  void* record[kInstances][kStreams] = {};
  std::unique_ptr<krnhtest::TopWindow> frame;
  std::unique_ptr<krnhtest::ChildWindow> child[kWindows];
  int depth = 0;         // inside how many of the module's boxes
  int refusalBoxes = 0;  // the model's count
  bool failNextAllocation = false;

  void Fail(const std::string& what) { fuzzmachine::Fail(what, input); }
  void Expect(bool ok, const std::string& what) { Check(ok, what, input); }

  // The browser's allocator refuses the next request only.
  void ArmAllocation() { krnhtest::HostAllocator::SetFailing(failNextAllocation); }
  bool TookFailure() {
    const bool armed = failNextAllocation;
    failNextAllocation = false;
    krnhtest::HostAllocator::SetFailing(false);
    return armed;
  }

  // The instance's record goes (or is orphaned): its verdicts with it.
  void CloseStreamsOf(int i) {
    for (int s = 0; s < kStreams; ++s) {
      verdict[i][s] = Verdict();
      record[i][s] = nullptr;
    }
  }

  void Shutdown() {
    Expect(browser.Shutdown() == NPERR_NO_ERROR, "NP_Shutdown failed");
    ready = false;
    for (int i = 0; i < kInstances; ++i) {
      live[i] = false;
      CloseStreamsOf(i);
    }
  }

  void Step() {
    const unsigned op = in.Byte() % 14;
    const int i = (int)(in.Byte() % kInstances);
    switch (op) {
      case 0: {  // NPP_New
        const int allocationsBefore = krnhtest::HostAllocator::FailedAllocations();
        ArmAllocation();
        const NPError e = browser.NewInstance(&npp[i], in.Byte() & 1 ? NP_FULL : NP_EMBED);
        const bool refused = TookFailure() && krnhtest::HostAllocator::FailedAllocations() > allocationsBefore;
        // The record of a live handle made again is orphaned, its streams with it.
        CloseStreamsOf(i);
        const NPError want = !ready    ? NPERR_INVALID_FUNCTABLE_ERROR
                             : refused ? NPERR_OUT_OF_MEMORY_ERROR
                                       : NPERR_NO_ERROR;
        Expect(e == want, "NPP_New gave " + std::to_string(e) + ", expected " + std::to_string(want));
        live[i] = e == NPERR_NO_ERROR;
        Expect(live[i] == (npp[i].pdata != nullptr), "NPP_New left the handle's record wrong");
        break;
      }
      case 1: {  // NPP_Destroy
        const NPError want = !npp[i].pdata || live[i] ? NPERR_NO_ERROR : NPERR_INVALID_INSTANCE_ERROR;
        const NPError e = browser.DestroyInstance(&npp[i]);
        Expect(e == want, "NPP_Destroy gave " + std::to_string(e) + ", expected " + std::to_string(want));
        Expect(!npp[i].pdata, "NPP_Destroy left the handle pointing at a record");
        live[i] = false;
        CloseStreamsOf(i);
        break;
      }
      case 2: {  // NPP_SetWindow: a child window, or none
        const unsigned w = in.Byte() % (kWindows + 1);
        const HWND hwnd = w < kWindows ? child[w]->hwnd() : nullptr;
        const NPError e = browser.SetWindow(&npp[i], hwnd);
        if (!live[i]) Expect(e == NPERR_GENERIC_ERROR, "NPP_SetWindow without a record did not fail");
        break;
      }
      case 3: {  // NPP_NewStream with a URL and a type from the input
        const int s = (int)(in.Byte() % kStreams);
        static const char* const kUrls[] = {"", "http://evil.example/KRNH0001.acf", "file:///C:/Download/KRNH0001.acf",
                                            "HTTPS://SIGNUP.KESTRUNE.NET/x", "http://signup.kestrune.net/x"};
        const unsigned u = in.Byte() % 8;
        if (u == 0) urls[s] = krnhtest::SignupUrl("KRNH0001.acf");
        else if (u < 6) urls[s] = kUrls[u - 1];
        else urls[s] = in.Text();
        static const char* const kTypes[] = {ProviderMimeType, "APPLICATION/X-KRN-AUTOCONFIGURE; charset=x",
                                             "text/html", ""};
        const unsigned t = in.Byte() % 6;
        std::string typeText = t < 4 ? kTypes[t] : in.Text();
        const char* type = t == 5 ? nullptr : typeText.c_str();
        const bool noUrl = (in.Byte() & 7) == 0;
        stream[s].url = noUrl ? nullptr : urls[s].c_str();
        // A record this instance already has a verdict for is decided again in place.
        const bool reused = live[i] && verdict[i][s].present;
        uint16 stype = 0;
        ArmAllocation();
        const NPError e = f->newstream(&npp[i], (NPMIMEType)type, &stream[s], 0, &stype);
        const bool refused = TookFailure() && live[i] && !reused;
        const NPError want = !live[i]  ? NPERR_INVALID_INSTANCE_ERROR
                             : refused ? NPERR_OUT_OF_MEMORY_ERROR
                                       : NPERR_NO_ERROR;
        Expect(e == want, "NPP_NewStream gave " + std::to_string(e) + ", expected " + std::to_string(want));
        if (e == NPERR_NO_ERROR) {
          Expect(stype == NP_ASFILE, "the file was not asked for");
          Expect(stream[s].pdata != nullptr, "NPP_NewStream kept no record with the stream");
          verdict[i][s].present = true;
          verdict[i][s].applies = RegisteredType(type) && IsSignupOrigin(stream[s].url);
          verdict[i][s].spent = false;
          record[i][s] = stream[s].pdata;
        }
        break;
      }
      case 4: {  // NPP_WriteReady and NPP_Write: the bytes are never needed
        const int s = (int)(in.Byte() % kStreams);
        char bytes[16] = "written";
        Expect(f->writeready(&npp[i], &stream[s]) > 0, "NPP_WriteReady gave nothing");
        Expect(f->write(&npp[i], &stream[s], 0, 7, bytes) == 7, "NPP_Write took other than it was given");
        break;
      }
      case 5: {  // NPP_StreamAsFile
        const int s = (int)(in.Byte() % kStreams);
        const unsigned which = in.Byte() % 4;
        fuzzmachine::PutFile(fuzzmachine::DeliveredPath(), kFileText);
        const char* path = which == 0 ? nullptr : which == 1 ? "" : fuzzmachine::DeliveredPath();
        Verdict& m = verdict[i][s];
        const bool file = path && *path;
        const bool judged = live[i] && depth == 0 && file;
        const bool ours = m.present && stream[s].pdata == record[i][s];
        const bool applies = judged && ours && m.applies && !m.spent;
        if (judged && !(ours && m.spent)) refusalBoxes += applies ? 0 : 1;
        if (judged && ours) m.spent = true;
        f->asfile(&npp[i], &stream[s], path);
        const bool gone = !fuzzmachine::Exists(fuzzmachine::DeliveredPath());
        Expect(gone == applies, applies ? "a file that should have been applied was not"
                                        : "a file was applied that came on a stream not opened for it");
        if (!gone) {
          std::string left;
          Expect(fuzzmachine::GetFile(fuzzmachine::DeliveredPath(), &left) && left == kFileText,
                 "a refused file was changed");
        }
        break;
      }
      case 6: {  // NPP_DestroyStream
        const int s = (int)(in.Byte() % kStreams);
        const NPError e = f->destroystream(&npp[i], &stream[s], NPRES_DONE);
        const NPError want = live[i] ? NPERR_NO_ERROR : NPERR_INVALID_INSTANCE_ERROR;
        Expect(e == want, "NPP_DestroyStream gave " + std::to_string(e) + ", expected " + std::to_string(want));
        if (live[i] && verdict[i][s].present) {
          verdict[i][s] = Verdict();
          record[i][s] = nullptr;
        }
        break;
      }
      case 7: Shutdown(); break;
      case 8: {  // NP_Initialize again
        const NPError e = browser.Initialize();
        Expect(e == NPERR_NO_ERROR, "NP_Initialize failed");
        ready = true;
        break;
      }
      case 9: {  // a window message, as the browser's loop hands it on
        static const UINT kMessages[] = {WM_PAINT, WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_PALETTECHANGED, WM_SIZE};
        SendMessageA(child[in.Byte() % kWindows]->hwnd(), kMessages[in.Byte() % 5], 0, 0);
        break;
      }
      case 10: failNextAllocation = true; break;
      case 11: {  // the browser reuses or spoils a stream record
        const int s = (int)(in.Byte() % kStreams), from = (int)(in.Byte() % kStreams);
        if (in.Byte() & 1) stream[s] = stream[from];
        else stream[s].pdata = &stream[s];
        break;
      }
      case 12: {  // the browser destroys a window itself, and makes a new one
        const unsigned w = in.Byte() % kWindows;
        child[w]->Destroy();
        child[w].reset(new krnhtest::ChildWindow(frame->hwnd()));
        break;
      }
      case 13:  // a handle the browser made up
        npp[i].pdata = &npp[i];
        live[i] = false;
        CloseStreamsOf(i);
        break;
    }
  }

  // Inside a box of the module, the next few calls; a box inside it is a fault.
  void WhileBoxOpen(const krnhtest::BoxRecord& box) {
    if (depth > 0) Fail("a box opened inside the module's box: " + box.text);
    ++depth;
    for (unsigned n = in.Byte() % 6; n > 0 && !in.done(); --n) Step();
    --depth;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  fuzzmachine::Fresh();
  fuzzmachine::Start();
  {
    Session s(Reader{data, size}, input);
    s.browser.UseEntryPoints(krnhtest::LinkedEntryPoints());
    s.f = &s.browser.pluginFuncs();
    Check(s.browser.GetEntryPoints() == NPERR_NO_ERROR, "NP_GetEntryPoints failed", s.input);
    s.frame.reset(new krnhtest::TopWindow("Netscape - [Kestrune Sign-up]"));
    for (auto& c : s.child) c.reset(new krnhtest::ChildWindow(s.frame->hwnd()));
    krnhtest::WhileMessageBoxesOpen([&s](const krnhtest::BoxRecord& box) { s.WhileBoxOpen(box); });
    // Most sequences start the module as a browser does; some call it first.
    if (s.in.Byte() % 4) {
      Check(s.browser.Initialize() == NPERR_NO_ERROR, "NP_Initialize failed", s.input);
      s.ready = true;
    }
    for (int steps = 0; !s.in.done() && steps < 400; ++steps) s.Step();
    krnhtest::WhileMessageBoxesOpen(nullptr);
    s.Shutdown();

    int refusals = 0;
    for (const winsim::MessageBoxRecord& b : winsim::MessageBoxes()) refusals += b.text == KRNH_FOREIGN_FILE_MESSAGE;
    s.Expect(refusals == s.refusalBoxes,
             std::to_string(refusals) + " refusal boxes, expected " + std::to_string(s.refusalBoxes));
    s.Expect(krnhtest::HostAllocator::Outstanding() == 0,
             std::to_string(krnhtest::HostAllocator::Outstanding()) + " records not given back to the browser");
    for (auto& c : s.child) {
      s.Expect((WNDPROC)GetWindowLongPtrA(c->hwnd(), GWLP_WNDPROC) == c->ownProc(),
               "a window kept the module's procedure after NP_Shutdown");
      s.Expect(!CWnd::FromHandlePermanent(c->hwnd()), "a window is still paired after NP_Shutdown");
    }
    hardening::Targets delivered;
    delivered.files = {fuzzmachine::DeliveredPath()};
    const std::vector<std::string> stray = fuzzmachine::StrayChanges(delivered);
    s.Expect(stray.empty(), "a change besides the applied file: " + (stray.empty() ? std::string() : stray.front()));
  }
  fuzzmachine::CheckMachine(input);
  return 0;
}
