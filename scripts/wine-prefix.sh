#!/usr/bin/env bash
# Prepares a throwaway Wine prefix (the tests' build/wineprefix unless one is named) and
# keeps its wineserver up.
#
# Every prefix is a copy of one template, build/wine-template, made by wineboot once: the
# registry and every other file copied, Wine's programs and libraries (which nothing
# writes) hard-linked, or links to Wine's installed files, so a prefix costs a few
# megabytes instead of 600.
# Usage: scripts/wine-prefix.sh [PREFIX]   (prints nothing; exit 0 when ready)
set -euo pipefail
. "$(dirname "$0")/wine-env.sh"
[ $# -eq 0 ] || WINEPREFIX=$1
prefix=$WINEPREFIX
template=$(cd "$(dirname "$0")/.." && pwd)/build/wine-template
mkdir -p "$(dirname "$prefix")" "$(dirname "$template")"

# What wineboot installs into the Windows folder and nothing changes afterwards.
shared='.*\.\(dll\|exe\|drv\|sys\|acm\|cpl\|ocx\|tlb\|nls\|vxd\|ds\)'

make_template() {
  export WINEPREFIX=$template
  rm -rf "$template"
  wine wineboot -i </dev/null >/dev/null 2>&1
  # Windows exist without a display.
  wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f </dev/null >/dev/null 2>&1
  # Its server ends, with the registry saved, before anything is copied.
  wineserver -w </dev/null >/dev/null 2>&1 || true
  # wineboot copies Wine's own libraries into the Windows folder; a link to the installed
  # file of the same bytes keeps them out of build/.
  local lib
  for lib in /usr/lib/i386-linux-gnu/wine/i386-windows /usr/lib/wine/i386-windows; do
    [ -d "$lib" ] || continue
    find "$template/drive_c/windows" -type f -iregex "$shared" -print0 |
      while IFS= read -r -d '' f; do
        local installed=$lib/$(basename "$f")
        if [ -f "$installed" ] && cmp -s "$f" "$installed"; then ln -sf "$installed" "$f"; fi
      done
    break
  done
  touch "$template/.krnh-ready"
}

copy_template() {
  local tmp=$prefix.new
  rm -rf "$tmp"
  mkdir -p "$tmp"
  (
    cd "$template"
    find . -type d -print0 | (cd "$tmp" && xargs -0 mkdir -p)
    find ./drive_c/windows -type f -iregex "$shared" -print0 | xargs -0 -r cp -l --parents -t "$tmp"
    find . ! -type d ! \( -path './drive_c/windows/*' -type f -iregex "$shared" \) ! -name wineserver -print0 |
      xargs -0 -r cp -a --parents -t "$tmp"
  )
  rm -rf "$prefix"
  mv "$tmp" "$prefix"
}

if [ ! -f "$prefix/.krnh-ready" ]; then
  # One template, however many scripts want a prefix at once.
  exec 9>"$template.lock"
  flock 9
  [ -f "$template/.krnh-ready" ] || make_template
  copy_template
  exec 9>&-
fi
export WINEPREFIX=$prefix
# The server and Wine's services must not inherit our output pipes.
wineserver -p </dev/null >/dev/null 2>&1 || true
# Boot the services now, not in the first test.
wine cmd /c exit </dev/null >/dev/null 2>&1 || true
