#!/usr/bin/env bash
# Runs one Windows program under the project's Wine prefix (the emulator of the win32 build).
top=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$top/build/wineprefix}
export WINEARCH=win32
# The locale sets Wine's ANSI code page: C.UTF-8 gives 1252, the simulated machine's.
export LC_ALL=C.UTF-8
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d"}
[ -f "$WINEPREFIX/.krnh-ready" ] || "$top/scripts/wine-prefix.sh" "$WINEPREFIX"
exec wine "$@"
