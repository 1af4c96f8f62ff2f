// A failing allocator for the host fault sweep. The sweep program is linked with
// --wrap for malloc, realloc and calloc, so every allocation the module and the framework
// make by those names (CString and CStringArray growth, the host file streams) passes
// through here; operator new of the standard library does not.
#pragma once

namespace allochook {

// From now on count allocations; the n-th (1-based) fails, once. 0: count only.
void Arm(long failAt);
// Allocations counted since Arm.
long Count();
// Stops counting; returns how many allocations were counted since Arm.
long Disarm();
// Whether the chosen allocation has been failed.
bool Failed();

}  // namespace allochook
