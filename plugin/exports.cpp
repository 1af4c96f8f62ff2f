// Load-time state, the three exports and the two host services.
#include "plugin/app.h"
#include "plugin/plugin.h"

NPNetscapeFuncs* g_pNavigatorFuncs = nullptr;

namespace {
// The table of an NP_Initialize that succeeded, for its allocator: one that failed its
// checks may have none.
NPNetscapeFuncs* g_host = nullptr;
}  // namespace

// Constructed when the module loads, destroyed when it unloads; nothing else runs then.
PluginApp theApp;

extern "C" NP_EXPORT(NPError) NP_GetEntryPoints(NPPluginFuncs* pFuncs) {
  if (!pFuncs) return NPERR_INVALID_FUNCTABLE_ERROR;
  if (pFuncs->size < NP_MIN_PLUGIN_FUNCS_SIZE) return NPERR_INVALID_FUNCTABLE_ERROR;

  // size is the browser's; nothing behind event is ours to write.
  pFuncs->newp = NPP_New;
  pFuncs->destroy = NPP_Destroy;
  pFuncs->setwindow = NPP_SetWindow;
  pFuncs->newstream = NPP_NewStream;
  pFuncs->destroystream = NPP_DestroyStream;
  pFuncs->asfile = NPP_StreamAsFile;
  pFuncs->writeready = NPP_WriteReady;
  pFuncs->write = NPP_Write;
  pFuncs->print = NPP_Print;
  pFuncs->event = nullptr;  // window messages reach us through the instance window
  pFuncs->version = (NP_VERSION_MAJOR << 8) | NP_VERSION_MINOR;
  return NPERR_NO_ERROR;
}

extern "C" NP_EXPORT(NPError) NP_Initialize(NPNetscapeFuncs* pFuncs) {
  if (!pFuncs) return NPERR_INVALID_FUNCTABLE_ERROR;

  // Kept before the checks: a table that fails them is still the one we hold.
  g_pNavigatorFuncs = pFuncs;
  g_host = nullptr;
  if ((pFuncs->version >> 8) > NP_VERSION_MAJOR) return NPERR_INCOMPATIBLE_VERSION_ERROR;
  if (pFuncs->size < NP_MIN_NETSCAPE_FUNCS_SIZE) return NPERR_INVALID_FUNCTABLE_ERROR;
  g_host = pFuncs;
  return NPP_Initialize();
}

extern "C" NP_EXPORT(NPError) NP_Shutdown(void) {
  NPP_Shutdown();
  g_host = nullptr;
  g_pNavigatorFuncs = nullptr;
  return NPERR_NO_ERROR;
}

NPError NPP_Initialize(void) { return NPERR_NO_ERROR; }

// Instances the browser never destroyed go now, while its allocator is still there; a
// handle it still holds is then unknown to every function.
void NPP_Shutdown(void) { FreeAllInstances(); }

void* NPN_MemAlloc(uint32 size) {
  NPNetscapeFuncs* host = g_host;
  return host ? host->memalloc(size) : nullptr;
}

void NPN_MemFree(void* ptr) {
  if (NPNetscapeFuncs* host = g_host) host->memfree(ptr);
}
