#include "config/browser_settings.h"

// Filled in with the settings work.
void WriteBrowserSettings(const ConfigSettings&) {}
void WriteMailNewsSettings(const ConfigSettings&, const char*) {}
