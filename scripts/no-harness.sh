#!/usr/bin/env bash
# Fails when a file that ships to providers holds code of the test harness.
#   scripts/no-harness.sh NM HARNESS_LIBRARY defines|uses FILE
# defines: FILE (a program) defines none of the harness's functions and data; uses: FILE
# (a library) neither defines nor needs any of them. The harness's symbols are those its
# library defines by name in its own namespaces (krnh, krnhtest, hardening); the standard
# library's and the module's inline code, which any user of their headers carries, are
# not its own.
set -euo pipefail
nm=$1 harness=$2 mode=$3 file=$4
# names MODE: the symbol names of nm's listing; "harness" keeps its functions and writable
# data (a constant from a shared header is in every file that reads it).
names() { awk -v mode="$1" '
  { kind = (NF >= 3) ? $2 : $1; name = $0; sub(/^[0-9a-fA-F]* *[A-Za-z] /, "", name) }
  mode == "uses" && kind == "U" { print name; next }
  mode == "harness" && kind ~ /^[TDB]$/ { print name; next }
  mode != "harness" && kind ~ /^[TDBRtdbr]$/ { print name }'; }
list=$(mktemp)
trap 'rm -f "$list"' EXIT
"$nm" -C --defined-only "$harness" 2>/dev/null | names harness |
  grep -E '^(krnh|krnhtest|hardening)::|^(vtable|typeinfo) for (krnh|krnhtest|hardening)::' |
  grep -v '(anonymous namespace)' | sort -u >"$list"
[ -s "$list" ] || { echo "no-harness: no symbol read from $harness" >&2; exit 1; }
hits=$("$nm" -C "$file" | names "$mode" | sort -u | comm -12 - "$list")
if [ -n "$hits" ]; then
  echo "$file holds harness code:"
  printf '%s\n' "$hits" | head -n 20 | sed 's/^/  /'
  exit 1
fi
echo "$file: none of the harness's $(wc -l <"$list") symbols"
