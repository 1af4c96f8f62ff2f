#!/usr/bin/env bash
# The demo: the built module loaded by the browser program under Wine, with one
# sign-up file delivered to it. `make demo` builds both targets and prepares the
# Wine prefix first.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=$top/build/wineprefix
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml=;winemenubuilder.exe=d"}

dll=$top/build/win32/NPKRNH.DLL
browser=$top/build/win32/krnh-browser.exe
sample=$top/examples/signup.acf
for f in "$dll" "$browser" "$sample"; do
  [ -f "$f" ] || { echo "demo: $f is missing (run make demo)" >&2; exit 1; }
done
[ -f "$WINEPREFIX/.krnh-ready" ] || bash "$top/scripts/wine-prefix.sh"

# The module deletes the file it is given, as it does a browser's download; it gets
# a copy on the prefix's C: drive.
drop=$WINEPREFIX/drive_c/krnh-demo
mkdir -p "$drop"
cp "$sample" "$drop/signup.acf"
# A record left by an earlier run would hide what this one writes.
windir=$WINEPREFIX/drive_c/windows
find "$windir" -maxdepth 1 -iname hostcfg.ini -delete
winpath() { printf 'Z:%s' "${1//\//\\}"; }

echo "== NPKRNH.DLL: $(stat -c %s "$dll") bytes"
echo "== The sign-up file ($sample):"
sed 's/^/   /' "$sample"
echo
status=0
wine "$browser" "$(winpath "$dll")" 'C:\krnh-demo\signup.acf' "Kestrune Sign-up" </dev/null 2>&1 |
  tr -d '\r' || status=$?
echo
if [ -e "$drop/signup.acf" ]; then
  echo "== The delivered copy is still there: the module did not take it"
else
  echo "== The delivered copy was read and deleted by the module"
fi
ini=$(find "$windir" -maxdepth 1 -iname hostcfg.ini | head -1)
if [ -n "$ini" ]; then
  echo "== The host software's record (C:\\windows\\$(basename "$ini")):"
  tr -d '\r' <"$ini" | sed 's/^/   /'
else
  echo "== No host software record (C:\\windows\\hostcfg.ini) was written"
fi
exit $status
