#include "config/run.h"

// Filled in with the configuration run.
void ApplyAutoConfigFile(NPP, const char*) {}
void CloseBrowserWindow() {}
