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
mkdir -p "$work/key" "$work/package"
suite=sign-check
. "$top/scripts/checks.sh"

make_certificate() {
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=NPKRNH throwaway test signer" \
    -addext "extendedKeyUsage=codeSigning" -keyout "$work/key/key.pem" -out "$work/key/cert.pem"
}
build_signed_package() {
  zip=$(SIGN_CERT="$work/key/cert.pem" SIGN_KEY="$work/key/key.pem" bash "$top/scripts/dist.sh" "$work/dist") &&
    zip=${zip%% (*} && echo "$zip" &&
    (cd "$work/package" && cmake -E tar xf "$zip")
}
# What a provider gets: the programs, the install guide, the sign-up file's reference with
# the output schema it names, and the changelog.
package_files=(CHANGELOG.md INSTALL.md NPKRNH.DLL SHA256SUMS docs/krnh-output.schema.json docs/signup-file.md krnh.exe)
package_dir() { echo "$work/package/$(basename "${zip%.zip}")"; }
holds_the_files() {
  local d
  d=$(package_dir)
  (cd "$d" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) | tee /dev/stderr |
    diff - <(printf '%s\n' "${package_files[@]}" | LC_ALL=C sort)
}
# The documents as the tree has them, and the guide with every placeholder filled in.
ships_the_documents() {
  local d f
  d=$(package_dir)
  for f in CHANGELOG.md docs/krnh-output.schema.json docs/signup-file.md; do cmp "$top/$f" "$d/$f" || return 1; done
  ! grep -n '@[A-Z_]*@' "$d/INSTALL.md"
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
  check package_ships_the_documents ships_the_documents
  check sha256sums_match checksums_match
  check dll_signature_verifies signature_verifies NPKRNH.DLL "$build/NPKRNH.DLL"
  check krnh_signature_verifies signature_verifies krnh.exe "$build/bin/krnh.exe"
  check signed_krnh_runs signed_krnh_runs
  check signed_dll_passes_e2e signed_dll_passes_e2e
fi
write_results
exit $status
