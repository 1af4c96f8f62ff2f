// The test phone book's block under Wine: one mapping named after the process, so that
// the libraries and the test program see one block, which outlives a library's unloading.
#include <cstdio>

#include "harness/phonebook_block.h"

namespace krnhtest {
namespace pb {

namespace {

State* g_state = nullptr;
HANDLE g_mapping = nullptr;

}  // namespace

State* Shared() {
  if (!g_state) {
    char name[64];
    snprintf(name, sizeof name, "krnhtest-phonebook-%lu", (unsigned long)GetCurrentProcessId());
    g_mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(State), name);
    if (g_mapping) g_state = static_cast<State*>(MapViewOfFile(g_mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(State)));
    if (!g_state) {
      static State alone;
      g_state = &alone;
    }
  }
  if (g_state->magic != kMagic) SetDefaults(g_state);
  return g_state;
}

void ReleaseShared() {
  if (!g_state) return;
  UnmapViewOfFile(g_state);
  CloseHandle(g_mapping);
  g_state = nullptr;
}

}  // namespace pb
}  // namespace krnhtest
