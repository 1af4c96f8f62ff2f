#!/usr/bin/env bash
# Prepares a throwaway Wine prefix (the tests' build/wineprefix unless one is named) and
# keeps its wineserver up.
# Usage: scripts/wine-prefix.sh [PREFIX]   (prints nothing; exit 0 when ready)
set -euo pipefail
. "$(dirname "$0")/wine-env.sh"
[ $# -eq 0 ] || WINEPREFIX=$1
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
