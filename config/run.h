// The configuration run: one delivered file turned into changes on the machine.
#pragma once

#include "platform/npapi.h"

void ApplyAutoConfigFile(NPP instance, const char* path);
void CloseBrowserWindow();
