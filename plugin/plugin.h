// The module's face towards the browser: the three exports, the host services and the
// per-instance functions the plug-in table points to.
#pragma once

#include "platform/npapi.h"
#include "plugin/origin.h"

class PluginWindow;

// What NPP_NewStream decided for one stream; the stream's pdata points to it. In the
// browser's heap, listed by its instance until the stream or the instance goes.
struct StreamVerdict {
  StreamVerdict* next;
  const NPStream* stream;  // the record it was decided for: a copy elsewhere is not it
  uint16 state;            // kStreamApplies, kStreamRefused or kStreamSpent
};

const uint16 kStreamApplies = 1;  // from a listed origin with the registered type
const uint16 kStreamRefused = 2;
const uint16 kStreamSpent = 3;  // its file has come: a second one is ignored

// One per instance, in the browser's heap; the NPP's pdata points to it.
struct PluginInstance {
  PluginInstance* next;        // the module's list of live instances
  PluginWindow* pluginWindow;  // owned; null while the instance has no window
  uint16 mode;                 // NP_EMBED or NP_FULL, as NPP_New was given it
  StreamVerdict* streams;      // the streams open on this instance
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

// Null when no host table passed NP_Initialize: nothing is allocated then.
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
// Every live instance gives its window back (at shutdown and when the module unloads).
void ReleaseAllPluginWindows();
// Every live instance and its streams freed through the browser.
void FreeAllInstances();
