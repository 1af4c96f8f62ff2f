#!/usr/bin/env bash
# The provider's package from the win32 build: DIR/npkrnh-<version>-<provider>.zip (and
# its .sha256) with NPKRNH.DLL, krnh.exe, INSTALL.md, CHANGELOG.md, docs/signup-file.md,
# docs/krnh-output.schema.json and SHA256SUMS. With SIGN_CERT and SIGN_KEY in the
# environment both programs are signed first (cmake/DistStage.cmake). The same tree gives
# the same zip: every entry carries the time of the last commit (SOURCE_DATE_EPOCH unless
# set), in a fixed order, without extra attributes.
# Prints the package's path. Usage: scripts/dist.sh [DIR]   (default dist/)
#                               scripts/dist.sh --epoch   (prints the entries' time)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${KRNH_WIN32_BUILD:-$top/build/win32}

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  # A tree outside git (an unpacked source archive) dates from its changelog.
  if [ "$(git -C "$top" rev-parse --show-toplevel 2>/dev/null)" = "$top" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$top" log -1 --format=%ct)
  else
    SOURCE_DATE_EPOCH=$(stat -c %Y "$top/CHANGELOG.md")
  fi
fi
# A zip cannot date a file before 1980.
[ "$SOURCE_DATE_EPOCH" -ge 315532800 ] || SOURCE_DATE_EPOCH=315532800
export SOURCE_DATE_EPOCH
if [ "${1:-}" = --epoch ]; then
  echo "$SOURCE_DATE_EPOCH"
  exit 0
fi

out=$(mkdir -p "${1:-$top/dist}" && cd "${1:-$top/dist}" && pwd)
[ -f "$build/CPackConfig.cmake" ] || { echo "dist: $build is not configured (make build-win32)" >&2; exit 1; }

log=$build/cpack/cpack.log
mkdir -p "$build/cpack"
if ! (cd "$build" && cpack --config CPackConfig.cmake) >"$log" 2>&1; then
  cat "$log" >&2
  echo "dist: cpack failed" >&2
  exit 1
fi
config() { sed -n "s/^set($1 \"\\(.*\\)\")\$/\\1/p" "$build/CPackConfig.cmake"; }
name=$(config CPACK_PACKAGE_FILE_NAME)
# The package as CPack staged it (stripped, signed, SHA256SUMS written).
stage=$build/cpack/_CPack_Packages/$(config CPACK_SYSTEM_NAME)/ZIP
[ -f "$stage/$name/SHA256SUMS" ] || { echo "dist: no staged package in $stage/$name" >&2; exit 1; }
find "$stage/$name" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
rm -f "$out/$name.zip"
(cd "$stage" && find "$name" -type f | LC_ALL=C sort | TZ=UTC zip -X -D -q "$out/$name.zip" -@)
(cd "$out" && sha256sum "$name.zip" >"$name.zip.sha256")
grep -q '^-- signed ' "$log" && signed=", signed" || signed=""
echo "$out/$name.zip ($(stat -c %s "$out/$name.zip") bytes$signed)"
