#!/usr/bin/env bash
# Runs the run benchmarks on the host and prints the run's cost against its I/O floor,
# the growth with the bookmark file's size, and the size of NPKRNH.DLL with its imports.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bench=${KRNH_HOST_BUILD:-$top/build/host}/bench/krnh_bench
dll=${KRNH_WIN32_BUILD:-$top/build/win32}/NPKRNH.DLL
[ -x "$bench" ] || { echo "bench: $bench is missing (run make bench)" >&2; exit 1; }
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
print(f"run with a 20,000-line bookmark file and 1,000 bookmarks: {run:.1f} ms")
print(f"I/O floor of the same reads and appends:                 {floor:.1f} ms")
print(f"ratio run / floor: {run / floor:.2f}")
print("growth with the bookmark file (100 bookmarks in the sign-up file):")
for n in (1000, 10000, 100000):
    print(f"  {n:>6} lines: {ms(f'BM_Run_Growth/{n}/iterations:3'):.1f} ms")
PY
rm -f "$json"
if [ -f "$dll" ]; then
  echo "NPKRNH.DLL: $(stat -c %s "$dll") bytes; imports:"
  i686-w64-mingw32-objdump -p "$dll" | sed -n 's/^\s*DLL Name: /  /p'
fi
