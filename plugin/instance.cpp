// The per-instance functions: the instance record, its window and the stream.
#include <cstring>

#include "config/run.h"
#include "platform/files.h"
#include "platform/framework/app.h"
#include "platform/framework/string.h"
#include "platform/win32.h"
#include "plugin/plugin.h"
#include "plugin/window.h"

NPError NPP_New(NPMIMEType, NPP instance, uint16 mode, int16, char*[], char*[], NPSavedData*) {
  if (!instance) return NPERR_INVALID_INSTANCE_ERROR;

  PluginInstance* This = (PluginInstance*)NPN_MemAlloc(sizeof(PluginInstance));
  instance->pdata = This;
  if (!This) return NPERR_OUT_OF_MEMORY_ERROR;

  This->pluginWindow = nullptr;
  This->mode = mode;
  This->urlStream = nullptr;
  This->streamUrl[0] = '\0';
  return NPERR_NO_ERROR;
}

NPError NPP_Destroy(NPP instance, NPSavedData**) {
  if (!instance) return NPERR_INVALID_INSTANCE_ERROR;

  PluginInstance* This = (PluginInstance*)instance->pdata;
  if (This) {
    ReleasePluginWindow(This);
    NPN_MemFree(This);
    // The handle must not point at freed memory should it come back.
    instance->pdata = nullptr;
  }
  return NPERR_NO_ERROR;
}

void ReleasePluginWindow(PluginInstance* This) {
  if (!This || !This->pluginWindow) return;
  PluginWindow* window = This->pluginWindow;

  WNDPROC browserProc = *window->GetSuperWndProcAddr();
  if (window->m_hWnd && browserProc) SetWindowLongPtrA(window->m_hWnd, GWLP_WNDPROC, (LONG_PTR)browserProc);
  // The native window is the browser's and stays; only the pairing goes.
  window->Detach();
  delete window;
  This->pluginWindow = nullptr;
}

NPError NPP_SetWindow(NPP instance, NPWindow* window) {
  if (!instance) return NPERR_INVALID_INSTANCE_ERROR;
  if (!window) return NPERR_GENERIC_ERROR;
  PluginInstance* This = (PluginInstance*)instance->pdata;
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
      MessageBoxA(nullptr, "SubclassWindow Failed", "Plug-in-test", MB_OK);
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

NPError NPP_NewStream(NPP instance, NPMIMEType, NPStream* stream, NPBool, uint16* stype) {
  if (!instance) return NPERR_INVALID_INSTANCE_ERROR;
  PluginInstance* This = (PluginInstance*)instance->pdata;
  if (This) {
    This->urlStream = stream;
    This->streamUrl[0] = '\0';
    const char* url = stream ? stream->url : nullptr;
    if (url && strlen(url) < sizeof This->streamUrl) CopyField(This->streamUrl, url);
  }
  // The data is wanted as a local file.
  if (stype) *stype = NP_ASFILE;
  return NPERR_NO_ERROR;
}

int32 NPP_WriteReady(NPP, NPStream*) { return STREAMBUFSIZE; }

// The bytes are not needed: the file arrives whole in NPP_StreamAsFile.
int32 NPP_Write(NPP, NPStream*, int32, int32 len, void*) { return len; }

NPError NPP_DestroyStream(NPP instance, NPStream*, NPReason) {
  if (!instance) return NPERR_INVALID_INSTANCE_ERROR;
  return NPERR_NO_ERROR;
}

void NPP_StreamAsFile(NPP instance, NPStream* stream, const char* fname) {
  if (!instance) return;
  PluginInstance* This = (PluginInstance*)instance->pdata;
  const char* url = This && This->urlStream == stream ? This->streamUrl : nullptr;
  if (!IsSignupOrigin(url)) {
    // Not the provider's file, and it may hold a password: it goes, nothing else happens.
    if (fname && *fname) {
      RemoveOrEmptyFile(fname);
      AfxMessageBox(KRNH_FOREIGN_FILE_MESSAGE, MB_OK | MB_ICONEXCLAMATION);
    }
    return;
  }
  ApplyAutoConfigFile(instance, fname);
}

void NPP_Print(NPP instance, NPPrint* printInfo) {
  if (!printInfo || !instance) return;
  // Full page: the browser prints the page itself. Embedded: nothing to print.
  if (printInfo->mode == NP_FULL) printInfo->print.fullPrint.pluginPrinted = FALSE;
}
