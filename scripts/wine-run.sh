#!/usr/bin/env bash
# Runs one Windows program under Wine (the emulator of the win32 build). A WINEPREFIX or
# WINEDEBUG from the caller is kept; otherwise the tests' prefix, made on first use.
prefix=${WINEPREFIX:-} debug=${WINEDEBUG:-}
. "$(dirname "$0")/wine-env.sh"
WINEPREFIX=${prefix:-$WINEPREFIX} WINEDEBUG=${debug:-$WINEDEBUG}
[ -f "$WINEPREFIX/.krnh-ready" ] || "$(dirname "$0")/wine-prefix.sh" "$WINEPREFIX"
exec wine "$@"
