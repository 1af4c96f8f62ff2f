#!/usr/bin/env bash
# The provider's package from the win32 build: DIR/npkrnh-<version>-<provider>.zip (and
# its .sha256) with NPKRNH.DLL, krnh.exe, INSTALL.md and SHA256SUMS. With SIGN_CERT and
# SIGN_KEY in the environment both programs are signed first (cmake/DistStage.cmake).
# Prints the package's path. Usage: scripts/dist.sh [DIR]   (default dist/)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${KRNH_WIN32_BUILD:-$top/build/win32}
out=$(mkdir -p "${1:-$top/dist}" && cd "${1:-$top/dist}" && pwd)
[ -f "$build/CPackConfig.cmake" ] || { echo "dist: $build is not configured (make build-win32)" >&2; exit 1; }
log=$build/cpack/cpack.log
mkdir -p "$build/cpack"
if ! (cd "$build" && cpack --config CPackConfig.cmake) >"$log" 2>&1; then
  cat "$log" >&2
  echo "dist: cpack failed" >&2
  exit 1
fi
name=$(sed -n 's/^set(CPACK_PACKAGE_FILE_NAME "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
cp "$build/cpack/$name.zip" "$build/cpack/$name.zip.sha256" "$out/"
grep -q '^-- signed ' "$log" && signed=", signed" || signed=""
echo "$out/$name.zip ($(stat -c %s "$out/$name.zip") bytes$signed)"
