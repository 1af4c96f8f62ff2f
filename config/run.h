// config/: the configuration run, one delivered file turned into changes on the machine,
// and the steps it applies (parser, bookmarks, host INI record, browser and mail).
#pragma once

#include <cstdio>

#include "platform/npapi.h"

// The modes a file can name ("MODE="), compared exactly; any other text leaves out every
// step that depends on the mode.
extern const char kModeCancel[];
extern const char kModeConfiguration[];
extern const char kModeAddUser[];

// instanceWindow: the instance's window, whose browser frame the run closes at its end;
// null when it has none. opened: the file already open as text, read instead of the path
// (parser.h).
void ApplyAutoConfigFile(NPP instance, const char* path, HWND instanceWindow = nullptr, FILE* opened = nullptr);
