#!/usr/bin/env bash
# The run against its I/O floor, on the host and under Wine.
#   host: the run benchmarks on winsim (glibc underneath): the run's cost against its
#         floor, and the growth with the bookmark file's size.
#   wine: NPP_StreamAsFile timed through build/win32/NPKRNH.DLL under Wine, and the floor
#         program's same reads, appends and shortcut writes under the same runtime, for
#         1k/20k/100k bookmark-file lines x 10/1,000/5,000 bookmarks; the median of
#         KRNH_BENCH_REPEATS repeats (default 5) of each. The Wine prefix is build/bench-prefix.
#         KRNH_BENCH_URL is the stream's URL (the sign-up file's origin).
# Usage: scripts/bench.sh [host|wine]   (both when none is named)
#   Either way the script ends with NPKRNH.DLL's size against its budget, its sections,
#   image type and imports, and fails when the DLL is over the budget; then the same for
#   the DLL of build/win32-signed, a provider with a signing key, against its own budget.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
modes=${1:-host wine}
host_build=${KRNH_HOST_BUILD:-$top/build/host}
win32_build=${KRNH_WIN32_BUILD:-$top/build/win32}
dll=$win32_build/NPKRNH.DLL
signed_dll=${KRNH_WIN32_SIGNED_BUILD:-$top/build/win32-signed}/NPKRNH.DLL

bench_host() {
  local bench=$host_build/bench/krnh_bench
  [ -x "$bench" ] || { echo "bench: $bench is missing (run make bench)" >&2; exit 1; }
  local json
  json=$(mktemp)
  "$bench" --benchmark_format=json --benchmark_out="$json" --benchmark_out_format=json >/dev/null
  python3 - "$json" <<'PY'
import json, sys
runs = {b["name"]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
def ms(name):
    b = runs[name]
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
    return b["real_time"] * scale
run = ms("BM_Run_20kLines_1kBookmarks/iterations:5")
floor = ms("BM_Floor_20kLines_1kBookmarks/iterations:5")
print("== host (winsim)")
print(f"run with a 20,000-line bookmark file and 1,000 bookmarks: {run:.1f} ms")
print(f"I/O floor of the same reads and appends:                 {floor:.1f} ms")
print(f"ratio run / floor: {run / floor:.2f}")
print("growth with the bookmark file (100 bookmarks in the sign-up file):")
for n in (1000, 10000, 100000):
    print(f"  {n:>6} lines: {ms(f'BM_Run_Growth/{n}/iterations:3'):.1f} ms")
PY
  rm -f "$json"
}

bench_wine() {
  local bin=$win32_build/bench/bin
  for f in "$dll" "$bin/krnh-bench-run.exe" "$bin/krnh-bench-floor.exe"; do
    [ -f "$f" ] || { echo "bench: $f is missing (run make bench)" >&2; exit 1; }
  done
  . "$top/scripts/wine-env.sh"
  export WINEPREFIX=$top/build/bench-prefix
  bash "$top/scripts/wine-prefix.sh" "$WINEPREFIX"
  local repeats=${KRNH_BENCH_REPEATS:-5} url=${KRNH_BENCH_URL:-} out
  local windll
  windll=$(winpath "$dll")
  out=$(mktemp)
  echo "== Wine: NPP_StreamAsFile through NPKRNH.DLL against the I/O floor (median of $repeats)"
  (
    cd "$bin"
    for lines in 1000 20000 100000; do
      for bookmarks in 10 1000 5000; do
        wine krnh-bench-floor.exe "$lines" "$bookmarks" "$repeats" </dev/null
        wine krnh-bench-run.exe "$windll" "$lines" "$bookmarks" "$repeats" ${url:+"$url"} </dev/null
      done
    done
  ) | tr -d '\r' >"$out"
  # Only this prefix's server.
  wineserver -k </dev/null >/dev/null 2>&1 || true
  python3 - "$out" <<'PY'
import statistics, sys
cells = {}
for line in open(sys.argv[1]):
    kind, lines, bookmarks, *times = line.split()
    cells.setdefault((int(lines), int(bookmarks)), {})[kind] = statistics.median(float(t) for t in times)
print(f"{'lines':>7} {'bookmarks':>9} {'run ms':>10} {'floor ms':>10} {'run/floor':>9}")
for (lines, bookmarks), c in sorted(cells.items()):
    print(f"{lines:>7} {bookmarks:>9} {c['run']:>10.1f} {c['floor']:>10.1f} {c['run'] / c['floor']:>9.2f}")
PY
  rm -f "$out"
}

# The module file a subscriber downloads: its size against the budget, each section's
# bytes against the 512-byte steps it takes in the file, its image type, and every
# function it imports. Over the budget, the script fails.
# dll_report FILE NAME BUDGET
dll_report() {
  [ -f "$1" ] || return 0
  python3 - "$1" "$(i686-w64-mingw32-objdump -h "$1")" "$(i686-w64-mingw32-objdump -p "$1")" "$2" "$3" <<'PY'
import os, re, sys
path, sections, private, name, budget = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5])
size = os.path.getsize(path)
if size <= budget:
    print(f"{name}: {size} bytes, within the {budget}-byte budget by {budget - size}")
else:
    print(f"{name}: {size} bytes, OVER the {budget}-byte budget by {size - budget}")
for m in re.finditer(r"^\s*\d+\s+(\.\w+)\s+([0-9a-f]+)\s", sections, re.M):
    used = int(m.group(2), 16)
    if m.group(1) != ".bss" and used:
        print(f"  {m.group(1):<7} {used:6} bytes, {-(-used // 512) * 512:6} in the file")
field = lambda name: re.search(rf"^{name}\s+(.*)$", private, re.M).group(1).strip()
subsystem = field("Subsystem").split(None, 1)
print(f"  subsystem {int(subsystem[0], 16)} {subsystem[1] if len(subsystem) > 1 else ''}, "
      f"OS version {field('MajorOSystemVersion')}.{field('MinorOSystemVersion')}")
print("  imports:")
imports = private.split("The Import Tables", 1)[-1].split("The Export Tables", 1)[0]
for block in re.split(r"^\s*DLL Name: ", imports, flags=re.M)[1:]:
    name = block.split("\n", 1)[0].strip()
    functions = re.findall(r"^\s+[0-9a-f]+\s+\d+\s+(\S+)\s*$", block, re.M)
    print(f"    {name}: {' '.join(functions)}")
sys.exit(0 if size <= budget else 1)
PY
}

for mode in $modes; do
  case $mode in
    host) bench_host ;;
    wine) bench_wine ;;
    *) echo "usage: scripts/bench.sh [host|wine]" >&2; exit 2 ;;
  esac
done
status=0
dll_report "$dll" NPKRNH.DLL "$(cat "$top/scripts/dll-budget")" || status=1
# The signature check and the key: CryptoAPI's imports, the check's code, the key's blob.
dll_report "$signed_dll" "NPKRNH.DLL with a signing key (examples/quillfen.cmake, 3072 bits)" \
  "$(cat "$top/scripts/dll-budget-signed")" || status=1
exit $status
