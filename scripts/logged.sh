#!/usr/bin/env bash
# Runs a build step of `make test` with its output in build/test-logs/build/NAME.log and
# one line on the screen. A failure shows the log after its line: the last 40 lines on a
# terminal, all of it elsewhere (CI).
# Usage: scripts/logged.sh NAME COMMAND...
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
name=$1
shift
log=$top/build/test-logs/build/$name.log
mkdir -p "$(dirname "$log")"
start=$SECONDS
"$@" >"$log" 2>&1
rc=$?
line() { printf '%-11s %-26s %-7s %-25s %6d s%s\n' build "$name" "$1" "" "$((SECONDS - start))" "$2"; }
# The screen is taken for the line and the log, so a build beside it cannot come in between.
exec 9>"$(dirname "$log")/.screen"
flock 9
if [ "$rc" -eq 0 ]; then
  line ok ""
else
  line FAILED "  (log ${log#"$top"/})"
  if [ -t 1 ]; then tail -n 40 "$log"; else cat "$log"; fi
fi
exit "$rc"
