#!/usr/bin/env bash
# Runs the run benchmarks on the host and prints the run's cost against its I/O floor,
# the growth with the bookmark file's size, and NPKRNH.DLL's size against its budget,
# its sections, image type and imports.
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
# The module file a subscriber downloads: its size against the budget, each section's
# bytes against the 512-byte steps it takes in the file, its image type, and every
# function it imports. Over the budget, the script fails.
[ -f "$dll" ] || exit 0
python3 - "$dll" "$(i686-w64-mingw32-objdump -h "$dll")" "$(i686-w64-mingw32-objdump -p "$dll")" <<'PY'
import os, re, sys
path, sections, private = sys.argv[1], sys.argv[2], sys.argv[3]
budget = 24576
size = os.path.getsize(path)
if size <= budget:
    print(f"NPKRNH.DLL: {size} bytes, within the {budget}-byte budget by {budget - size}")
else:
    print(f"NPKRNH.DLL: {size} bytes, OVER the {budget}-byte budget by {size - budget}")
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
