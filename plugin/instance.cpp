// The per-instance functions: the instance record, its window and the streams.
#include "config/provider_values.h"
#include "config/run.h"
#include "platform/win32.h"
#include "plugin/plugin.h"
#include "plugin/signed_file.h"
#include "plugin/window.h"

namespace {

PluginInstance* g_instances = nullptr;

// Above zero while a run or one of our boxes is under way: a file delivered meanwhile
// (from the box's modal loop) is refused without a word.
int g_busy = 0;

// The record behind a handle, only when it is one of ours still alive: a handle the
// browser reuses or keeps past NP_Shutdown is never read through.
PluginInstance* LiveInstance(NPP instance) {
  if (!instance) return nullptr;
  for (PluginInstance* p = g_instances; p; p = p->next)
    if (p == instance->pdata) return p;
  return nullptr;
}

// The verdict slot of the stream record at that address, or null.
StreamVerdict** VerdictSlot(PluginInstance* This, const NPStream* stream) {
  for (StreamVerdict** v = &This->streams; *v; v = &(*v)->next)
    if ((*v)->stream == stream) return v;
  return nullptr;
}

void FreeInstance(PluginInstance* This) {
  for (PluginInstance** p = &g_instances; *p; p = &(*p)->next)
    if (*p == This) {
      *p = This->next;
      break;
    }
  ReleasePluginWindow(This);
  while (StreamVerdict* v = This->streams) {
    This->streams = v->next;
    NPN_MemFree(v);
  }
  NPN_MemFree(This);
}

// One box at a time: none while a run or another box of ours is under way.
__attribute__((noinline)) void Box(const char* text, const char* caption, UINT style) {
  if (g_busy) return;
  ++g_busy;
  MessageBoxA(nullptr, text, caption, style);
  --g_busy;
}

}  // namespace

NPError NPP_New(NPMIMEType, NPP instance, uint16 mode, int16, char*[], char*[], NPSavedData*) {
  if (!instance) return NPERR_INVALID_INSTANCE_ERROR;
  instance->pdata = nullptr;
  if (!g_pNavigatorFuncs) return NPERR_INVALID_FUNCTABLE_ERROR;

  PluginInstance* This = (PluginInstance*)NPN_MemAlloc(sizeof(PluginInstance));
  if (!This) return NPERR_OUT_OF_MEMORY_ERROR;

  This->pluginWindow = nullptr;
  This->mode = mode;
  This->streams = nullptr;
  This->next = g_instances;
  g_instances = This;
  instance->pdata = This;
  return NPERR_NO_ERROR;
}

NPError NPP_Destroy(NPP instance, NPSavedData**) {
  if (!instance) return NPERR_INVALID_INSTANCE_ERROR;
  if (!instance->pdata) return NPERR_NO_ERROR;  // never made, or destroyed already

  PluginInstance* This = LiveInstance(instance);
  // The handle must not point at freed memory should it come back.
  instance->pdata = nullptr;
  if (!This) return NPERR_INVALID_INSTANCE_ERROR;
  FreeInstance(This);
  return NPERR_NO_ERROR;
}

void FreeAllInstances() {
  while (g_instances) FreeInstance(g_instances);
}

void ReleaseAllPluginWindows() {
  for (PluginInstance* p = g_instances; p; p = p->next) ReleasePluginWindow(p);
}

void ReleasePluginWindow(PluginInstance* This) {
  if (!This || !This->pluginWindow) return;
  PluginWindow* window = This->pluginWindow;

  window->RestoreSuperWndProc();
  // The native window is the browser's and stays; only the pairing goes.
  window->Detach();
  delete window;
  This->pluginWindow = nullptr;
}

NPError NPP_SetWindow(NPP instance, NPWindow* window) {
  if (!instance) return NPERR_INVALID_INSTANCE_ERROR;
  if (!window) return NPERR_GENERIC_ERROR;
  PluginInstance* This = LiveInstance(instance);
  if (!This) return NPERR_GENERIC_ERROR;

  HWND hWnd = (HWND)window->window;
  if (!hWnd) {
    // The browser takes its window away.
    ReleasePluginWindow(This);
    return NPERR_NO_ERROR;
  }

  // Only the first window is taken over; later calls just repaint it.
  if (!This->pluginWindow) {
    This->pluginWindow = new PluginWindow;
    if (!This->pluginWindow) return NPERR_OUT_OF_MEMORY_ERROR;
    if (!This->pluginWindow->SubclassWindow(hWnd)) {
      Box("SubclassWindow Failed", "Plug-in-test", MB_OK);
      return NPERR_GENERIC_ERROR;
    }
    This->pluginWindow->instance = This;
  }

  if (This->pluginWindow->m_hWnd) {
    This->pluginWindow->Invalidate(TRUE);
    This->pluginWindow->UpdateWindow();
  }
  return NPERR_NO_ERROR;
}

// The decision is made here, from what the browser says the stream is, and kept with
// the stream: what its record says later, or another stream, cannot change it.
NPError NPP_NewStream(NPP instance, NPMIMEType type, NPStream* stream, NPBool, uint16* stype) {
  PluginInstance* This = LiveInstance(instance);
  if (!This) return NPERR_INVALID_INSTANCE_ERROR;
  if (!stream) return NPERR_INVALID_PARAM;

  // A record the browser reuses without destroying its stream first is decided anew.
  StreamVerdict** slot = VerdictSlot(This, stream);
  StreamVerdict* v = slot ? *slot : (StreamVerdict*)NPN_MemAlloc(sizeof(StreamVerdict));
  stream->pdata = v;
  if (!v) return NPERR_OUT_OF_MEMORY_ERROR;
  if (!slot) {
    v->next = This->streams;
    This->streams = v;
  }
  v->stream = stream;
  v->state = IsSignupType(type) && IsSignupOrigin(stream->url) ? kStreamApplies : kStreamRefused;
  // The data is wanted as a local file.
  if (stype) *stype = NP_ASFILE;
  return NPERR_NO_ERROR;
}

int32 NPP_WriteReady(NPP, NPStream*) { return STREAMBUFSIZE; }

// The bytes are not needed: the file arrives whole in NPP_StreamAsFile.
int32 NPP_Write(NPP, NPStream*, int32, int32 len, void*) { return len; }

NPError NPP_DestroyStream(NPP instance, NPStream* stream, NPReason) {
  PluginInstance* This = LiveInstance(instance);
  if (!This) return NPERR_INVALID_INSTANCE_ERROR;
  if (!stream) return NPERR_INVALID_PARAM;
  // A stream never opened here, or destroyed already, has nothing to forget.
  if (StreamVerdict** slot = VerdictSlot(This, stream)) {
    StreamVerdict* v = *slot;
    *slot = v->next;
    NPN_MemFree(v);
    stream->pdata = nullptr;
  }
  return NPERR_NO_ERROR;
}

void NPP_StreamAsFile(NPP instance, NPStream* stream, const char* fname) {
  PluginInstance* This = LiveInstance(instance);
  // No record (it could not be had), or in the middle of our own run or box: nothing.
  if (!This || g_busy || !fname || !*fname) return;

  StreamVerdict** slot = VerdictSlot(This, stream);
  StreamVerdict* v = slot && stream->pdata == *slot ? *slot : nullptr;
  const uint16 state = v ? v->state : kStreamRefused;
  if (v) v->state = kStreamSpent;
  if (state == kStreamSpent) return;
  if (state != kStreamApplies) {
    // Not the provider's file: it may be the user's own, so it stays as it is.
    // A null caption: the system's, as the nameless application object gives it.
    Box(KRNH_FOREIGN_FILE_MESSAGE, nullptr, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // With the provider's key, only a file it signed, and the run reads the very file checked;
  // any other is refused as a foreign one. Without a key this is left out of the build.
  FILE* checked = nullptr;
  if (kSignupPublicKeySize) {
    const char* refusal;
    checked = OpenCheckedFile(fname, kSignupPublicKey, kSignupPublicKeySize, &refusal);
    if (!checked) {
      Box(refusal, nullptr, MB_OK | MB_ICONEXCLAMATION);
      return;
    }
  }
  HWND window = This->pluginWindow ? This->pluginWindow->m_hWnd : nullptr;
  // The run may show boxes whose loops let the browser call in again, even destroy
  // this instance: nothing of it is touched after the run.
  ++g_busy;
  ApplyAutoConfigFile(instance, fname, window, checked);
  --g_busy;
}

void NPP_Print(NPP instance, NPPrint* printInfo) {
  if (!printInfo || !instance) return;
  // Full page: the browser prints the page itself. Embedded: nothing to print.
  if (printInfo->mode == NP_FULL) printInfo->print.fullPrint.pluginPrinted = FALSE;
}
