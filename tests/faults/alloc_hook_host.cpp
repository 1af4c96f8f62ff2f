/*
 * Wrapped malloc, realloc and calloc each ask one shared counter whether to return null or go on
 * to the real allocator.
 */
#include "tests/faults/alloc_hook.h"

#include <cerrno>
#include <cstddef>

extern "C" {
void* __real_malloc(size_t size);
void* __real_realloc(void* p, size_t size);
void* __real_calloc(size_t n, size_t size);
}

namespace allochook {

namespace {

bool g_armed = false;
long g_count = 0;
long g_failAt = 0;
bool g_failed = false;

// The count rises before the comparison: with g_failAt 3, calls 1 and 2 pass, 3 fails, 4 passes; 0
// never matches.
bool FailsNow() {
  if (!g_armed) return false;
  if (++g_count != g_failAt) return false;
  g_failed = true;
  errno = ENOMEM;
  return true;
}

}  // namespace

void Arm(long failAt) {
  g_count = 0;
  g_failAt = failAt;
  g_failed = false;
  g_armed = true;
}

long Count() { return g_count; }

long Disarm() {
  g_armed = false;
  return g_count;
}

bool Failed() { return g_failed; }

}  // namespace allochook

extern "C" {

void* __wrap_malloc(size_t size) { return allochook::FailsNow() ? nullptr : __real_malloc(size); }

// A failed call never reaches the real realloc, so p stays valid and the caller's.
void* __wrap_realloc(void* p, size_t size) { return allochook::FailsNow() ? nullptr : __real_realloc(p, size); }

void* __wrap_calloc(size_t n, size_t size) { return allochook::FailsNow() ? nullptr : __real_calloc(n, size); }
}
