// The module's face towards the browser: the three exports, the host services and the
// per-instance functions the plug-in table points to.
#pragma once

#include "platform/npapi.h"
#include "plugin/origin.h"

class PluginWindow;

// One per instance, in the browser's heap; the NPP's pdata points to it.
struct PluginInstance {
  PluginWindow* pluginWindow;  // owned; null while the instance has no window
  uint16 mode;                 // NP_EMBED or NP_FULL, as NPP_New was given it
  // The URL of the stream opened last, for the origin lock: the stream record is the
  // browser's. Empty when that stream had none, or one longer than the field.
  const NPStream* urlStream;
  char streamUrl[kStreamUrlSize];
};

// The browser is always ready to give us more; we take any amount.
const int32 STREAMBUFSIZE = 0x0FFFFFFF;

// The host table kept from NP_Initialize to NP_Shutdown; null otherwise.
extern NPNetscapeFuncs* g_pNavigatorFuncs;

extern "C" {
NP_EXPORT(NPError) NP_GetEntryPoints(NPPluginFuncs* pFuncs);
NP_EXPORT(NPError) NP_Initialize(NPNetscapeFuncs* pFuncs);
NP_EXPORT(NPError) NP_Shutdown(void);
}

NPError NPP_Initialize(void);
void NPP_Shutdown(void);

void* NPN_MemAlloc(uint32 size);
void NPN_MemFree(void* ptr);

NPError NPP_New(NPMIMEType pluginType, NPP instance, uint16 mode, int16 argc, char* argn[], char* argv[],
                NPSavedData* saved);
NPError NPP_Destroy(NPP instance, NPSavedData** save);
NPError NPP_SetWindow(NPP instance, NPWindow* window);
NPError NPP_NewStream(NPP instance, NPMIMEType type, NPStream* stream, NPBool seekable, uint16* stype);
int32 NPP_WriteReady(NPP instance, NPStream* stream);
int32 NPP_Write(NPP instance, NPStream* stream, int32 offset, int32 len, void* buffer);
NPError NPP_DestroyStream(NPP instance, NPStream* stream, NPReason reason);
void NPP_StreamAsFile(NPP instance, NPStream* stream, const char* fname);
void NPP_Print(NPP instance, NPPrint* printInfo);

// Gives the instance's window back to the browser and deletes the window object.
void ReleasePluginWindow(PluginInstance* This);
