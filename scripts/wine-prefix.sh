#!/usr/bin/env bash
# Prepares the throwaway Wine prefix under build/ and keeps wineserver up.
# Usage: scripts/wine-prefix.sh [PREFIX]   (prints nothing; exit 0 when ready)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${1:-${WINEPREFIX:-$top/build/wineprefix}}
export WINEARCH=win32
# The locale sets Wine's ANSI code page: C.UTF-8 gives 1252, the simulated machine's.
export LC_ALL=C.UTF-8
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
mkdir -p "$(dirname "$WINEPREFIX")"
# The server and Wine's services must not inherit our output pipes.
wineserver -p </dev/null >/dev/null 2>&1 || true
if [ ! -f "$WINEPREFIX/.krnh-ready" ]; then
  wine wineboot -i </dev/null >/dev/null 2>&1
  # Windows exist without a display.
  wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f </dev/null >/dev/null 2>&1
  wineserver -w </dev/null >/dev/null 2>&1 || true
  wineserver -p </dev/null >/dev/null 2>&1 || true
  touch "$WINEPREFIX/.krnh-ready"
fi
# Boot the services now, not in the first test.
wine cmd /c exit </dev/null >/dev/null 2>&1 || true
