#!/usr/bin/env bash
# The demo follows its provider file, proven for the second one: krnh built for
# examples/quillfen.cmake (build/demo-check, the krnh target only) makes the demo's sign-up
# file, and that file, krnh lint and krnh preview on the sample machine (whose report is
# the one the demo checks its Wine run against) name no value of the default provider.
# The checks go to build/demo-check/test-results for the summary; exit 1 when one failed.
# KRNH_DEMO_CHECK_JOBS: jobs of the build (default 2).
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
work=$top/build/demo-check
provider=$top/examples/quillfen.cmake
mkdir -p "$work"
rm -rf "$work/test-results" "$work/out"
mkdir -p "$work/out"
suite=demo-check
. "$top/scripts/checks.sh"
krnh=$work/build/bin/krnh

build_krnh() {
  cmake --preset host -B "$work/build" -DKRNH_PROVIDER_FILE="$provider" &&
    cmake --build "$work/build" --target krnh -j "${KRNH_DEMO_CHECK_JOBS:-2}"
}
built_for_the_provider() { "$krnh" --version | tee /dev/stderr | grep -q "^provider file examples/quillfen.cmake$"; }
# The provider file names a signing key, so the sample is signed with its (sample) private half, as the demo does.
make_sample() {
  bash "$top/scripts/demo-sample.sh" "$krnh" "$work/out/unsigned.acf" &&
    "$krnh" sign --key "$top/examples/quillfen-sample.key" "$work/out/unsigned.acf" -o "$work/out/signup.acf" &&
    rm "$work/out/unsigned.acf" && cat "$work/out/signup.acf"
}
outputs() {
  "$krnh" lint --strict "$work/out/signup.acf" >"$work/out/lint.txt" &&
    "$krnh" lint --json "$work/out/signup.acf" >"$work/out/lint.json" &&
    "$krnh" preview "$work/out/signup.acf" >"$work/out/preview.txt" &&
    "$krnh" preview --json "$work/out/signup.acf" >"$work/out/preview.json" &&
    "$krnh" machine init "$work/out/machine" >"$work/out/machine.txt" &&
    cat "$work/out/preview.txt"
}
# The default provider's name, in any letter case, in no output and no file of the machine.
names_no_other_provider() {
  ! grep -ri "estrune" "$work/out"
}
shows_its_own_provider() {
  grep -q "quillfen.example" "$work/out/preview.txt" && grep -q 'C:\\Quillfen\\hostcfg.ini' "$work/out/preview.txt"
}

check build-krnh build_krnh
check built-for-the-provider built_for_the_provider
check make-sample make_sample
check outputs outputs
check names-no-other-provider names_no_other_provider
check shows-its-own-provider shows_its_own_provider
write_results
exit $status
