#include "registry/registry.h"

// Filled in with the registry writer.
void SetRegistryValue(const char*, const char*, const char*, const char*, const char*) {}
