#!/usr/bin/env bash
# The signing step of `make dist`, proven without a real key: a throwaway self-signed
# code-signing certificate made on the spot, the package built and signed with it, both
# signatures verified by osslsigncode, SHA256SUMS checked, and the end-to-end suite run
# again under Wine against the signed NPKRNH.DLL out of the package. The checks go to
# build/sign-check/test-results for the summary (the suite's own cases among them);
# exit 1 when one failed. Needs the win32 build and the tests' Wine prefix.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/scripts/wine-env.sh"
build=${KRNH_WIN32_BUILD:-$top/build/win32}
work=$top/build/sign-check
rm -rf "$work"
mkdir -p "$work/test-results" "$work/key" "$work/package"
status=0
cases=""

xml_text() { sed 's/&/\&amp;/g; s/</\&lt;/g; s/>/\&gt;/g; s/"/\&quot;/g'; }
# check NAME COMMAND...: one test case, its output kept in the log.
check() {
  local name=$1 log="$work/$1.log"
  shift
  if "$@" >"$log" 2>&1; then
    echo "sign-check $name: ok"
    cases+="    <testcase name=\"$name\" status=\"run\" result=\"completed\" classname=\"SignCheck\"/>"$'\n'
  else
    status=1
    echo "sign-check $name: FAILED (log $log)"
    tail -n 5 "$log" | sed 's/^/  /'
    cases+="    <testcase name=\"$name\" status=\"run\" result=\"completed\" classname=\"SignCheck\"><failure message=\"$(tail -n 3 "$log" | xml_text)\"/></testcase>"$'\n'
  fi
}

make_certificate() {
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=NPKRNH throwaway test signer" \
    -addext "extendedKeyUsage=codeSigning" -keyout "$work/key/key.pem" -out "$work/key/cert.pem"
}
build_signed_package() {
  zip=$(SIGN_CERT="$work/key/cert.pem" SIGN_KEY="$work/key/key.pem" bash "$top/scripts/dist.sh" "$work/dist") &&
    zip=${zip%% (*} && echo "$zip" &&
    (cd "$work/package" && cmake -E tar xf "$zip")
}
package_dir() { echo "$work/package/$(basename "${zip%.zip}")"; }
holds_the_files() {
  local d
  d=$(package_dir)
  (cd "$d" && ls -1 | sort) | tee /dev/stderr | diff - <(printf '%s\n' INSTALL.md NPKRNH.DLL SHA256SUMS krnh.exe | sort)
}
checksums_match() { (cd "$(package_dir)" && sha256sum -c SHA256SUMS); }
# The signed file verifies against the certificate; the same file unsigned does not.
signature_verifies() {
  osslsigncode verify -CAfile "$work/key/cert.pem" -in "$(package_dir)/$1" &&
    ! osslsigncode verify -CAfile "$work/key/cert.pem" -in "$2" >/dev/null 2>&1
}
signed_krnh_runs() {
  "$top/scripts/wine-run.sh" "$(package_dir)/krnh.exe" --version </dev/null | tee /dev/stderr | grep -q "^krnh "
}
# The suite's program exactly as ctest runs it (command, environment, folder, time limit),
# with the packaged DLL in place of the built one and its results kept apart.
signed_dll_passes_e2e() {
  (cd "$build" && ctest --show-only=json-v1 -R '^e2e_tests$') >"$work/e2e_test.json" &&
    python3 - "$work/e2e_test.json" "$(winpath "$(package_dir)/NPKRNH.DLL")" "$(winpath "$work/test-results/e2e_tests_signed_dll.xml")" <<'PY'
import json, os, subprocess, sys
listing, dll, result = sys.argv[1:4]
test = json.load(open(listing))["tests"][0]
props = {p["name"]: p["value"] for p in test["properties"]}
env = dict(os.environ)
for item in props.get("ENVIRONMENT", []):
    name, _, value = item.partition("=")
    env[name] = value
env["KRNH_DLL"] = dll
command = [("--gtest_output=xml:" + result) if a.startswith("--gtest_output=") else a for a in test["command"]]
sys.exit(subprocess.run(command, env=env, cwd=props.get("WORKING_DIRECTORY"), stdin=subprocess.DEVNULL,
                        timeout=props.get("TIMEOUT", 900)).returncode)
PY
}

check make_certificate make_certificate
check build_signed_package build_signed_package
if [ "$status" -eq 0 ]; then
  zip=$(head -1 "$work/build_signed_package.log")
  check package_holds_its_files holds_the_files
  check sha256sums_match checksums_match
  check dll_signature_verifies signature_verifies NPKRNH.DLL "$build/NPKRNH.DLL"
  check krnh_signature_verifies signature_verifies krnh.exe "$build/bin/krnh.exe"
  check signed_krnh_runs signed_krnh_runs
  check signed_dll_passes_e2e signed_dll_passes_e2e
fi
n=$(printf '%s' "$cases" | grep -c '<testcase')
cat >"$work/test-results/sign_check.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<testsuites tests="$n" name="sign_check">
  <testsuite name="SignCheck" tests="$n">
$cases  </testsuite>
</testsuites>
XML
exit $status
