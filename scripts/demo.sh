#!/usr/bin/env bash
# The demo: a fresh subscriber machine in a throwaway Wine prefix, the built module loaded
# by the browser program, a sign-up file for the build's provider (scripts/demo-sample.sh,
# by krnh make) delivered to it, and what the run changed:
# one line, where each line of the file landed, the module's rules that look like
# faults, the changes by program. krnh preview runs the same file on the simulated
# machine, and its change report must agree. `make demo` builds both targets first;
# KRNH_DEMO_TRACE=1 (make demo VERBOSE=1) adds the build's provider values and the
# browser's plug-in call trace. A build with a signing key gets the file signed first, with
# KRNH_DEMO_SIGN_KEY (default: the provider's public key file with .key for .pub, the
# sample provider's published sample key), and then the same file with one byte changed,
# which the module must refuse.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/scripts/wine-env.sh"
export WINEPREFIX=$top/build/demo-prefix
trace=${KRNH_DEMO_TRACE:-}

build=${KRNH_BUILD:-$top/build/win32}
dll=$build/NPKRNH.DLL
browser=$build/demo/krnh-browser.exe
krnh=$top/build/host/bin/krnh
for f in "$dll" "$browser" "$krnh"; do
  [ -e "$f" ] || { echo "demo: $f is missing (run make demo)" >&2; exit 1; }
done
mkdir -p "$top/build/demo"
sample=$top/build/demo/signup.acf
bash "$top/scripts/demo-sample.sh" "$krnh" "$sample"

wineserver -k </dev/null >/dev/null 2>&1 || true
rm -rf "$WINEPREFIX"
bash "$top/scripts/wine-prefix.sh" "$WINEPREFIX"

# The module deletes the file it is given, as it does a browser's download: it gets a copy.
drop=$WINEPREFIX/drive_c/krnh-demo
mkdir -p "$drop"
version=$("$krnh" --version | sed -n 's/^krnh //p')
provider=$("$krnh" --version | sed -n 's/^ *KRNH_PROVIDER_NAME *//p')
provider_file=$("$krnh" --version | sed -n 's/^provider file //p')
key=$("$krnh" --version | sed -n 's/^ *KRNH_SIGNUP_PUBLIC_KEY *//p')
signed=
shown=
if [ "${key#none}" == "$key" ]; then
  # The provider file as the build names it: relative to the source tree.
  [ "${provider_file#/}" != "$provider_file" ] || provider_file=$top/$provider_file
  pub=$(dirname "$provider_file")/${key%%,*}
  sign_key=${KRNH_DEMO_SIGN_KEY:-${pub%.pub}.key}
  signed=$(mktemp)
  "$krnh" sign --key "$sign_key" "$sample" -o "$signed" ||
    { echo "demo: cannot sign ${sample#"$top"/} with $sign_key" >&2; exit 1; }
  echo "== This build applies only signed files: ${sample#"$top"/} signed with ${sign_key#"$top"/}"
  echo "   (krnh sign; krnh verify: $("$krnh" verify "$signed" | sed 's/^[^:]*: //'))"
  shown=$sample
  sample=$signed
fi
cp "$sample" "$drop/signup.acf"

echo "== NPKRNH.DLL $version for $provider ($(stat -c %s "$dll") bytes) under Wine, on a fresh subscriber's"
name=${shown:-$sample}
echo "   machine: ${shown:+the signed }${name#"$top"/} streamed from its sign-up server"
if [ -n "$trace" ]; then
  echo "== Built for this provider (krnh --version):"
  "$krnh" --version | sed 's/^/   /'
fi
echo
report=$(mktemp)
status=0
wine "$browser" --sample-machine --digest ${trace:+--trace} --report-file "$(winpath "$report")" \
  "$(winpath "$dll")" 'C:\krnh-demo\signup.acf' </dev/null 2>&1 | tr -d '\r' || status=$?

# krnh preview runs the same file on the simulated machine: its change report must agree.
echo
if [ "$("$krnh" preview "$sample" | tail -n +3)" == "$(tr -d '\r' <"$report")" ]; then
  echo "== krnh preview of the same file on the simulated machine (winsim) reports exactly these changes"
else
  echo "== krnh preview on the simulated machine reports differently from the run under Wine:"
  diff <(tr -d '\r' <"$report") <("$krnh" preview "$sample" | tail -n +3) || true
  status=1
fi
rm -f "$report"

# Signed: the same file with one byte changed gets one box and changes nothing.
if [ -n "$signed" ]; then
  echo
  tampered=$drop/signup.acf
  cp "$signed" "$tampered"
  printf 'X' | dd of="$tampered" bs=1 seek=1 conv=notrunc status=none
  echo "== The same signed file with its second byte changed, delivered again:"
  out=$(wine "$browser" --digest "$(winpath "$dll")" 'C:\krnh-demo\signup.acf' </dev/null 2>&1 | tr -d '\r') || status=1
  echo "$out" | sed 's/^/   /'
  if [ -f "$tampered" ] && echo "$out" | grep -q "not signed by the provider"; then
    echo "== refused: the file is left as it came, unapplied, with one box"
  else
    echo "== the changed file was NOT refused as it must be"
    status=1
  fi
  rm -f "$signed"
fi
wineserver -k </dev/null >/dev/null 2>&1 || true
exit $status
