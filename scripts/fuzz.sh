#!/usr/bin/env bash
# Runs the five fuzz targets side by side, each for the seconds given (default 60), from
# the checked-in seeds and what earlier runs found. Prints per target the executions run
# and the coverage reached (libFuzzer's closing "DONE" line), writes one test result per
# target to build/fuzz/test-results for the summary, and fails when a target crashed,
# hung, leaked or broke one of its checks (the input is kept in build/fuzz/artifacts).
# Usage: scripts/fuzz.sh [SECONDS]
set -uo pipefail
secs=${1:-60}
top=$(cd "$(dirname "$0")/.." && pwd)
bin=$top/build/fuzz/bin
out=$top/build/fuzz
targets=(reader bookmarks run index make)
# The checked-in seeds: one folder per kind of input.
declare -A seeds=([reader]=signup [run]=signup [bookmarks]=bookmarks [index]=index [make]=make)

mkdir -p "$out/artifacts" "$out/test-results" "$out/logs"
rm -f "$out"/test-results/*.xml
# Each input gets a fresh simulated machine; memory-backed storage keeps that cheap.
machines=${TMPDIR:-/tmp}
if [ -d /dev/shm ] && [ -w /dev/shm ]; then machines=/dev/shm; fi

pids=()
for t in "${targets[@]}"; do
  mkdir -p "$out/corpus/$t"
  TMPDIR=$machines "$bin/${t}_fuzzer" -dict="$top/fuzz/krnh.dict" -max_total_time="$secs" -max_len=4096 \
    -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$out/artifacts/$t-" \
    "$out/corpus/$t" "$top/fuzz/corpus/${seeds[$t]}" >"$out/logs/$t.log" 2>&1 &
  pids+=($!)
done

status=0
: >"$out/fuzz-summary.txt"
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  wait "${pids[$i]}"
  rc=$?
  rm -rf "$machines/krnh-fuzz-${pids[$i]}"
  done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$out/logs/$t.log" | tail -1)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/logs/$t.log" | tail -1)
  cov=$(echo "$done_line" | sed -n 's/.*cov: \([0-9]*\).*/\1/p')
  ft=$(echo "$done_line" | sed -n 's/.*ft: \([0-9]*\).*/\1/p')
  if [ "$rc" -eq 0 ] && [ -n "$done_line" ]; then
    line="fuzz $t: ${runs:-?} executions in ${secs}s, cov ${cov:-?} ft ${ft:-?}, no crash"
    failure=""
  else
    status=1
    artifact=$(grep -o "$out/artifacts/$t-[^ ]*" "$out/logs/$t.log" | tail -1)
    line="fuzz $t: FAILED (exit $rc) after ${runs:-?} executions; input ${artifact:-not saved}; log $out/logs/$t.log"
    failure="<failure message=\"exit $rc\">$(grep -E 'CHECK FAILED|ERROR: |SUMMARY: ' "$out/logs/$t.log" | head -3 | sed 's/&/\&amp;/g; s/</\&lt;/g; s/>/\&gt;/g; s/"/\&quot;/g')</failure>"
  fi
  echo "$line" | tee -a "$out/fuzz-summary.txt"
  cat >"$out/test-results/fuzz_$t.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<testsuites tests="1" name="fuzz_$t">
  <testsuite name="Fuzz" tests="1">
    <testcase name="$t" status="run" result="completed" classname="Fuzz" executions="${runs:-0}" cov="${cov:-0}" ft="${ft:-0}">$failure</testcase>
  </testsuite>
</testsuites>
XML
done
exit $status
