#!/usr/bin/env bash
# The run against its I/O floor, on the host and under Wine.
#   host: the run benchmarks on winsim (glibc underneath): the run's cost against its
#         floor, and the growth with the bookmark file's size.
#   wine: NPP_StreamAsFile timed through build/win32/NPKRNH.DLL under Wine (KRNH_BENCH_DLL
#         for another module file), and the floor program's least work for the same run
#         under the same runtime: each file read once in blocks, one open for the appends,
#         each shortcut written, the run's own registry and INI calls. A grid of cells
#         (bookmark-file lines x bookmarks, and a kind: plain, short names of 1 to 3
#         characters, a first sign-up into an empty folder, one 16 MB sign-up line); the
#         median of KRNH_BENCH_REPEATS repeats (default 5) of each, and the module's heap
#         peak over the bookmark file and over the longest sign-up line. KRNH_BENCH_CELLS
#         ("lines bookmarks kind; ...") runs other cells. The Wine prefix is build/bench-prefix.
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
print("the same with names of 1 to 3 characters:")
for n in (1000, 10000, 100000):
    print(f"  {n:>6} lines: {ms(f'BM_Run_ShortNames_Growth/{n}/iterations:3'):.1f} ms")
PY
  rm -f "$json"
}

# The grid: bookmark-file lines, bookmarks, kind.
default_cells="1000 10 plain; 20000 10 plain; 100000 10 plain; 500000 10 plain;
  1000 1000 plain; 20000 1000 plain; 100000 1000 plain; 500000 1000 plain;
  1000 5000 plain; 20000 5000 plain; 100000 5000 plain;
  1000 10 fresh; 20000 1000 fresh; 20000 1000 short; 100000 1000 short; 1000 10 long"

bench_wine() {
  local bin=$win32_build/bench/bin module=${KRNH_BENCH_DLL:-$dll}
  for f in "$module" "$bin/krnh-bench-run.exe" "$bin/krnh-bench-floor.exe"; do
    [ -f "$f" ] || { echo "bench: $f is missing (run make bench)" >&2; exit 1; }
  done
  module=$(cd "$(dirname "$module")" && pwd)/$(basename "$module")
  . "$top/scripts/wine-env.sh"
  export WINEPREFIX=$top/build/bench-prefix
  bash "$top/scripts/wine-prefix.sh" "$WINEPREFIX"
  local repeats=${KRNH_BENCH_REPEATS:-5} url=${KRNH_BENCH_URL:-} out cells
  local windll
  windll=$(winpath "$module")
  out=$(mktemp)
  cells=$(echo "${KRNH_BENCH_CELLS:-$default_cells}" | tr ';\n' '\n\n' | sed '/^ *$/d')
  echo "== Wine: NPP_StreamAsFile through $(basename "$module") against its floor (median of $repeats)"
  (
    cd "$bin"
    while read -r lines bookmarks kind; do
      # A cell that fails is reported and the grid goes on.
      rm -f calls.txt
      wine krnh-bench-run.exe "$windll" "$lines" "$bookmarks" "$kind" "$repeats" calls.txt ${url:+"$url"} </dev/null ||
        echo "bench: the run of cell $lines $bookmarks $kind failed" >&2
      [ ! -f calls.txt ] || wine krnh-bench-floor.exe "$lines" "$bookmarks" "$kind" "$repeats" calls.txt </dev/null ||
        echo "bench: the floor of cell $lines $bookmarks $kind failed" >&2
    done <<<"$cells"
  ) | tr -d '\r' >"$out"
  # Only this prefix's server.
  wineserver -k </dev/null >/dev/null 2>&1 || true
  python3 - "$out" <<'PY'
import statistics, sys
cells, order = {}, []
for line in open(sys.argv[1]):
    what, lines, bookmarks, kind, *rest = line.split()
    if what not in ("run", "floor", "heap"):
        continue
    key = (int(lines), int(bookmarks), kind)
    if key not in cells:
        cells[key] = {}
        order.append(key)
    if what == "heap":
        cells[key]["heap"] = [int(v) for v in rest]
    else:
        cells[key][what] = statistics.median(float(t) for t in rest)
print(f"{'lines':>7} {'bookmarks':>9} {'kind':>6} {'run ms':>10} {'floor ms':>10} {'run/floor':>9}"
      f" {'heap/file':>9} {'heap/line':>9}")
worst = 0
for key in order:
    c = cells[key]
    if "run" not in c or "floor" not in c:
        print(f"{key[0]:>7} {key[1]:>9} {key[2]:>6}  (did not complete)")
        continue
    peak, file_bytes, line_bytes = c.get("heap", [0, 1, 1])
    ratio = c["run"] / c["floor"]
    worst = max(worst, ratio)
    # Over the longest line only where one line is long: elsewhere the file decides.
    per_line = f"{peak / line_bytes:>9.2f}" if key[2] == "long" else f"{'-':>9}"
    print(f"{key[0]:>7} {key[1]:>9} {key[2]:>6} {c['run']:>10.1f} {c['floor']:>10.1f} {ratio:>9.2f}"
          f" {peak / file_bytes:>9.2f} {per_line}")
print(f"worst run/floor: {worst:.2f}")
def run(lines, bookmarks, kind="plain"):
    return cells.get((lines, bookmarks, kind), {}).get("run")
for kind, bookmarks in (("plain", 10), ("plain", 1000), ("short", 1000)):
    pairs = sorted((l, run(l, bookmarks, kind)) for (l, b, k) in cells if b == bookmarks and k == kind and run(l, b, k))
    if len(pairs) >= 2:
        (l0, t0), (l1, t1) = pairs[0], pairs[-1]
        print(f"growth, {bookmarks} {kind} bookmarks: {l1 // l0}x the lines, {t1 / t0:.1f}x the run time")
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
