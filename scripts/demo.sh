#!/usr/bin/env bash
# The demo: a fresh subscriber machine in a throwaway Wine prefix, the built module loaded
# by the browser program, examples/signup.acf delivered to it, and a report of every change
# the run made. `make demo` builds both targets first.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=$top/build/demo-prefix
export WINEARCH=win32
export WINEDEBUG=-all
# The test phone book beside the browser stands in for the system's phone-book library.
export WINEDLLOVERRIDES="rasapi32,rnaph=n,b;mscoree,mshtml=;winemenubuilder.exe=d"

build=${KRNH_BUILD:-$top/build/win32}
dll=$build/NPKRNH.DLL
browser=$build/demo/krnh-browser.exe
sample=$top/examples/signup.acf
for f in "$dll" "$browser" "$sample"; do
  [ -f "$f" ] || { echo "demo: $f is missing (run make demo)" >&2; exit 1; }
done

echo "== A fresh machine: a new Wine prefix in build/demo-prefix"
wineserver -k </dev/null >/dev/null 2>&1 || true
rm -rf "$WINEPREFIX"
bash "$top/scripts/wine-prefix.sh" "$WINEPREFIX"

# The module deletes the file it is given, as it does a browser's download: it gets a copy.
drop=$WINEPREFIX/drive_c/krnh-demo
mkdir -p "$drop"
cp "$sample" "$drop/signup.acf"
winpath() { printf 'Z:%s' "${1//\//\\}"; }

echo "== NPKRNH.DLL: $(stat -c %s "$dll") bytes"
krnh=$top/build/host/bin/krnh
if [ -x "$krnh" ]; then
  echo "== Built for this provider (krnh --version):"
  "$krnh" --version | sed 's/^/   /'
fi
echo "== The sign-up file ($sample), as the provider's pages send it:"
sed 's/^PASSWORD=.*/PASSWORD=********/; s/^/   /' "$sample"
echo
out=$(mktemp)
status=0
wine "$browser" --sample-machine --report "$(winpath "$dll")" 'C:\krnh-demo\signup.acf' \
  </dev/null 2>&1 | tr -d '\r' | tee "$out" || status=$?

# krnh preview runs the same file on the simulated machine: its report must agree.
if [ -x "$krnh" ]; then
  echo
  wine_changes=$(sed -n '/^What the run changed:/,$p' "$out" | tail -n +3)
  preview_changes=$("$krnh" preview "$sample" | tail -n +3)
  if [ "$wine_changes" == "$preview_changes" ]; then
    echo "== krnh preview of $sample on the simulated machine reports exactly these changes"
  else
    echo "== krnh preview reports differently:"
    diff <(echo "$wine_changes") <(echo "$preview_changes") || true
    status=1
  fi
fi
rm -f "$out"
wineserver -k </dev/null >/dev/null 2>&1 || true
exit $status
