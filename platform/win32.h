// platform/: what the module stands on, the same on both targets. This is the Win32 subset
// the module and its tests use: on Windows the system's own; on the host the same names
// are declared here (win32_host.h) and provided by winsim.
#pragma once

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// The signature check of a signed sign-up file; lean <windows.h> leaves it out.
#include <wincrypt.h>
#else
#include "platform/win32_host.h"
#endif
