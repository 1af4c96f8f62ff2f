#!/usr/bin/env bash
# Reproducible builds, proven: the tree copied to another folder and built there again
# (NPKRNH.DLL and krnh.exe only) gives the same bytes as the win32 build, and so does the
# package made from each. The checks go to build/repro-check/test-results for the summary;
# exit 1 when one failed. Needs the win32 build. KRNH_REPRO_JOBS: jobs of the second build
# (default 4).
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${KRNH_WIN32_BUILD:-$top/build/win32}
work=$top/build/repro-check
rm -rf "$work"
mkdir -p "$work"
suite=repro-check
. "$top/scripts/checks.sh"
# Another folder, at another depth, than the tree's.
copy=$work/another/folder/npkrnh
other=$copy/build/win32

# The tree's files as they stand (edits not yet committed included), without its builds.
copy_tree() {
  mkdir -p "$copy"
  if [ "$(git -C "$top" rev-parse --show-toplevel 2>/dev/null)" = "$top" ]; then
    (cd "$top" && git ls-files -z --cached --others --exclude-standard |
      tar --null -T - --ignore-failed-read -cf - 2>/dev/null) | tar -C "$copy" -xf -
  else
    tar -C "$top" --exclude=./build --exclude=./dist -cf - . | tar -C "$copy" -xf -
  fi
}
# Configured as the win32 build is, with the copy's own provider file when it is the tree's.
build_again() {
  local provider
  provider=$(sed -n 's/^KRNH_PROVIDER_FILE:FILEPATH=//p' "$build/CMakeCache.txt")
  case $provider in "$top"/*) provider=$copy/${provider#"$top"/} ;; esac
  (cd "$copy" && cmake --preset win32 -DKRNH_PROVIDER_FILE="$provider" &&
    cmake --build --preset win32 --target NPKRNH krnh -j "${KRNH_REPRO_JOBS:-4}")
}
same_file() { cmp "$build/$1" "$other/$1"; }
# Made twice, minutes apart, from two builds: the same zip, every entry dated by the last
# commit.
same_package() {
  local a b
  a=$(bash "$top/scripts/dist.sh" "$work/dist-a") && a=${a%% (*} &&
    b=$(KRNH_WIN32_BUILD=$other bash "$top/scripts/dist.sh" "$work/dist-b") && b=${b%% (*} &&
    ls -l "$a" "$b" && cmp "$a" "$b" &&
    python3 - "$a" "$(bash "$top/scripts/dist.sh" --epoch)" <<'PY'
import sys, zipfile, datetime
path, epoch = sys.argv[1], int(sys.argv[2])
utc = datetime.timezone.utc
want = datetime.datetime.fromtimestamp(epoch, utc)
for info in zipfile.ZipFile(path).infolist():
    got = datetime.datetime(*info.date_time, tzinfo=utc)
    # A zip's times have a resolution of two seconds, so 12:59:59 may be kept as 13:00:00.
    if abs((got - want).total_seconds()) > 1 or info.extra:
        sys.exit(f"{info.filename}: dated {info.date_time}, extra {info.extra!r}; want {want.timetuple()[:6]}, no extra")
PY
}

check copy_tree copy_tree
check build_again build_again
if [ "$status" -eq 0 ]; then
  check same_dll same_file NPKRNH.DLL
  check same_krnh_exe same_file bin/krnh.exe
  check same_package same_package
fi
write_results
# The second build is only kept to look into a difference.
[ "$status" -ne 0 ] || rm -rf "$work/another"
exit $status
