// The browser plug-in interface's types, codes and tables, as the module uses them
// (32-bit Windows layout; written from the interface's public documentation).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32.h"

// Declares the binary contract between a browser and a plug-in: scalar types, result codes, the
// records passed across and two function tables. Control crosses both ways through the tables: the
// browser calls the slots of NPPluginFuncs, and the plug-in calls back through NPNetscapeFuncs,
// often passing the NPP that names the instance. Both tables open with their size and version, so
// one side can tell how many slots the other provides. Field order and width are the interface
// itself, so nothing may be reordered or resized; the asserts at the end pin this on 32-bit
// Windows.
typedef unsigned char NPBool;
typedef int16_t NPError;
typedef uint16_t NPReason;
typedef char* NPMIMEType;
typedef int32_t int32;
typedef uint32_t uint32;
typedef int16_t int16;
typedef uint16_t uint16;

// Calling conventions: the three exports are stdcall; table functions are cdecl. The
// exports stay visible in a DLL compiled as the whole program.
#ifdef _WIN32
#define NP_LOADDS
// Under whole-program compilation a function with no caller inside the DLL could be dropped or
// made local; externally_visible prevents that. The attribute must come before the return type, so
// the macro takes the type as its argument.
#define NP_EXPORT(type) __attribute__((externally_visible)) type __stdcall
#else
#define NP_LOADDS
#define NP_EXPORT(type) type
#endif

// The base is 0, so success is 0 and the last code below is 13; any nonzero NPError is a failure.
#define NPERR_BASE 0
#define NPERR_NO_ERROR (NPERR_BASE + 0)
#define NPERR_GENERIC_ERROR (NPERR_BASE + 1)
#define NPERR_INVALID_INSTANCE_ERROR (NPERR_BASE + 2)
#define NPERR_INVALID_FUNCTABLE_ERROR (NPERR_BASE + 3)
#define NPERR_MODULE_LOAD_FAILED_ERROR (NPERR_BASE + 4)
#define NPERR_OUT_OF_MEMORY_ERROR (NPERR_BASE + 5)
#define NPERR_INVALID_PLUGIN_ERROR (NPERR_BASE + 6)
#define NPERR_INVALID_PLUGIN_DIR_ERROR (NPERR_BASE + 7)
#define NPERR_INCOMPATIBLE_VERSION_ERROR (NPERR_BASE + 8)
#define NPERR_INVALID_PARAM (NPERR_BASE + 9)
#define NPERR_INVALID_URL (NPERR_BASE + 10)
#define NPERR_FILE_NOT_FOUND (NPERR_BASE + 11)
#define NPERR_NO_DATA (NPERR_BASE + 12)
#define NPERR_STREAM_NOT_SEEKABLE (NPERR_BASE + 13)

#define NPRES_DONE 0
#define NPRES_NETWORK_ERR 1
#define NPRES_USER_BREAK 2

#define NP_VERSION_MAJOR 0
#define NP_VERSION_MINOR 6

// Instance modes.
#define NP_EMBED 1
#define NP_FULL 2

// Stream types.
#define NP_NORMAL 1
// A plug-in answers with one of these through the stype argument of its new-stream function; they
// are alternatives, not bits to combine.
#define NP_SEEK 2
#define NP_ASFILE 3
#define NP_ASFILEONLY 4

// The one identity an instance has on both sides. Each side writes only its own pointer, and pdata
// is how a table function gets back to its object.
typedef struct _NPP {
  void* pdata;  // the plug-in's
  void* ndata;  // the browser's
} NPP_t;
typedef NPP_t* NPP;

// The order is top, left, bottom, right, unlike Win32's RECT, and the fields are 16 bits wide, so
// the two cannot be copied over each other.
typedef struct _NPRect {
  uint16 top;
  uint16 left;
  uint16 bottom;
  uint16 right;
} NPRect;

typedef enum { NPWindowTypeWindow = 1, NPWindowTypeDrawable } NPWindowType;

// On 32-bit Windows: 4 for the pointer, 16 for position and size, 8 for the clip rectangle and 4
// for the type, 32 in all.
typedef struct _NPWindow {
  void* window;  // the HWND
  int32 x;
  int32 y;
  uint32 width;
  uint32 height;
  NPRect clipRect;
  NPWindowType type;
} NPWindow;

typedef struct _NPStream {
  void* pdata;
  void* ndata;
  const char* url;
  uint32 end;
  uint32 lastmodified;
  void* notifyData;
} NPStream;

// A block handed from a destroyed instance to a later one. The browser frees it, so buf has to
// come from the browser's own memalloc slot.
typedef struct _NPSavedData {
  int32 len;
  void* buf;
} NPSavedData;

// Ranges form a singly linked list that ends at a null next.
typedef struct _NPByteRange {
  int32 offset;
  uint32 length;
  struct _NPByteRange* next;
} NPByteRange;

typedef struct _NPFullPrint {
  NPBool pluginPrinted;  // false: the browser prints the page itself
  NPBool printOne;
  void* platformPrint;
} NPFullPrint;

typedef struct _NPEmbedPrint {
  NPWindow window;
  void* platformPrint;
} NPEmbedPrint;

// mode must be read first, since it alone tells which union member is valid. Two bytes of padding
// follow it: 2 + 2 + 36 for the larger member makes 40.
typedef struct _NPPrint {
  uint16 mode;  // NP_FULL or NP_EMBED
  union {
    NPFullPrint fullPrint;
    NPEmbedPrint embedPrint;
  } print;
} NPPrint;

// Functions in both tables use the C convention.
typedef NPError (*NPP_NewUPP)(NPMIMEType pluginType, NPP instance, uint16 mode, int16 argc, char* argn[], char* argv[],
                              NPSavedData* saved);
typedef NPError (*NPP_DestroyUPP)(NPP instance, NPSavedData** save);
typedef NPError (*NPP_SetWindowUPP)(NPP instance, NPWindow* window);
typedef NPError (*NPP_NewStreamUPP)(NPP instance, NPMIMEType type, NPStream* stream, NPBool seekable, uint16* stype);
typedef NPError (*NPP_DestroyStreamUPP)(NPP instance, NPStream* stream, NPReason reason);
typedef void (*NPP_StreamAsFileUPP)(NPP instance, NPStream* stream, const char* fname);
// The answer is how many bytes the plug-in can take now; the browser uses it to limit the next
// write.
typedef int32 (*NPP_WriteReadyUPP)(NPP instance, NPStream* stream);
typedef int32 (*NPP_WriteUPP)(NPP instance, NPStream* stream, int32 offset, int32 len, void* buffer);
typedef void (*NPP_PrintUPP)(NPP instance, NPPrint* platformPrint);
typedef int16 (*NPP_HandleEventUPP)(NPP instance, void* event);
typedef void (*NPP_URLNotifyUPP)(NPP instance, const char* url, NPReason reason, void* notifyData);
typedef NPError (*NPP_GetValueUPP)(NPP instance, int variable, void* value);
typedef NPError (*NPP_SetValueUPP)(NPP instance, int variable, void* value);

// The browser supplies the table and the plug-in fills it. With 4-byte pointers, size and version
// take the first 4 bytes, and slot n, counted from 0, lies at 4 + 4n.
typedef struct _NPPluginFuncs {
  uint16 size;
  uint16 version;
  NPP_NewUPP newp;
  NPP_DestroyUPP destroy;
  NPP_SetWindowUPP setwindow;
  NPP_NewStreamUPP newstream;
  NPP_DestroyStreamUPP destroystream;
  NPP_StreamAsFileUPP asfile;
  NPP_WriteReadyUPP writeready;
  NPP_WriteUPP write;
  NPP_PrintUPP print;
  NPP_HandleEventUPP event;
  NPP_URLNotifyUPP urlnotify;
  void* javaClass;
  NPP_GetValueUPP getvalue;
  NPP_SetValueUPP setvalue;
} NPPluginFuncs;

typedef NPError (*NPN_GetURLUPP)(NPP instance, const char* url, const char* window);
typedef NPError (*NPN_PostURLUPP)(NPP instance, const char* url, const char* window, uint32 len, const char* buf,
                                  NPBool file);
typedef NPError (*NPN_RequestReadUPP)(NPStream* stream, NPByteRange* rangeList);
typedef NPError (*NPN_NewStreamUPP)(NPP instance, NPMIMEType type, const char* window, NPStream** stream);
typedef int32 (*NPN_WriteUPP)(NPP instance, NPStream* stream, int32 len, void* buffer);
typedef NPError (*NPN_DestroyStreamUPP)(NPP instance, NPStream* stream, NPReason reason);
typedef void (*NPN_StatusUPP)(NPP instance, const char* message);
typedef const char* (*NPN_UserAgentUPP)(NPP instance);
typedef void* (*NPN_MemAllocUPP)(uint32 size);
typedef void (*NPN_MemFreeUPP)(void* ptr);
typedef uint32 (*NPN_MemFlushUPP)(uint32 size);
typedef void (*NPN_ReloadPluginsUPP)(NPBool reloadPages);
// Stands in for slots whose real signature is not spelled out here; calling through it without a
// cast to the right type would pass no arguments.
typedef void* (*NPN_GenericUPP)();

typedef struct _NPNetscapeFuncs {
  uint16 size;
  uint16 version;
  NPN_GetURLUPP geturl;
  NPN_PostURLUPP posturl;
  NPN_RequestReadUPP requestread;
  NPN_NewStreamUPP newstream;
  NPN_WriteUPP write;
  NPN_DestroyStreamUPP destroystream;
  NPN_StatusUPP status;
  NPN_UserAgentUPP uagent;
  NPN_MemAllocUPP memalloc;
  NPN_MemFreeUPP memfree;
  NPN_MemFlushUPP memflush;
  NPN_ReloadPluginsUPP reloadplugins;
  // From this slot on the fields lie beyond NP_MIN_NETSCAPE_FUNCS_SIZE, so a table of the minimum
  // size does not contain them; check size before reading one.
  NPN_GenericUPP getJavaEnv;
  NPN_GenericUPP getJavaPeer;
  NPN_GenericUPP geturlnotify;
  NPN_GenericUPP posturlnotify;
  NPN_GenericUPP getvalue;
  NPN_GenericUPP setvalue;
  NPN_GenericUPP invalidaterect;
  NPN_GenericUPP invalidateregion;
  NPN_GenericUPP forceredraw;
} NPNetscapeFuncs;

// The smallest tables the module accepts: the header and the slots it fills or calls.
#define NP_MIN_PLUGIN_FUNCS_SIZE (offsetof(NPPluginFuncs, event) + sizeof(NPP_HandleEventUPP))
// On 32-bit Windows reloadplugins is slot 11, at 4 + 4 * 11 = 48, and its own 4 bytes make 52. The
// plug-in table ends likewise with event, slot 9, at 40 + 4 = 44.
#define NP_MIN_NETSCAPE_FUNCS_SIZE (offsetof(NPNetscapeFuncs, reloadplugins) + sizeof(NPN_ReloadPluginsUPP))

#if defined(_WIN32) && !defined(_WIN64)
// Checked only on 32-bit Windows: 8-byte pointers elsewhere would change these sizes.
static_assert(sizeof(NPP_t) == 8, "NPP_t layout");
static_assert(sizeof(NPRect) == 8, "NPRect layout");
static_assert(sizeof(NPWindow) == 32, "NPWindow layout");
static_assert(sizeof(NPFullPrint) == 8, "NPFullPrint layout");
static_assert(sizeof(NPEmbedPrint) == 36, "NPEmbedPrint layout");
static_assert(sizeof(NPPrint) == 40, "NPPrint layout");
static_assert(NP_MIN_PLUGIN_FUNCS_SIZE == 44, "plug-in table minimum");
static_assert(NP_MIN_NETSCAPE_FUNCS_SIZE == 52, "host table minimum");
#endif
