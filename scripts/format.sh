#!/usr/bin/env bash
# Applies the house style (.clang-format) to the C++ files scripts/formatted-files names;
# with --check changes nothing and fails, naming them, when a file is not in that style.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
mapfile -t specs < <(grep -v -e '^#' -e '^[[:space:]]*$' scripts/formatted-files)
mapfile -t files < <(git ls-files -- "${specs[@]}" | grep -E '\.(cpp|h)$')
[ ${#files[@]} -gt 0 ] || { echo "format: scripts/formatted-files names no C++ file" >&2; exit 1; }
if [ "${1:-}" = --check ]; then
  bad=()
  for f in "${files[@]}"; do
    clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || bad+=("$f")
  done
  if [ ${#bad[@]} -gt 0 ]; then
    echo "not in the house style (make format mends them):"
    printf '  %s\n' "${bad[@]}"
    exit 1
  fi
  echo "format: ${#files[@]} files in the house style"
else
  clang-format -i "${files[@]}"
fi
