#!/usr/bin/env bash
# Runs the six fuzz targets from the checked-in seeds and what earlier runs found. Inputs
# may grow to 64 KB at once (no length control), so lines of many kilobytes are fuzzed
# from the start instead of after hours.
#
#   scripts/fuzz.sh [SECONDS]
#     First each target's seeds once with the whole machine compared after every input
#     (KRNH_FUZZ_VERIFY), then each target for SECONDS (default 60), side by side. Prints
#     per target the executions and the coverage reached (libFuzzer's closing "DONE"
#     line), writes one test result per target to build/fuzz/test-results for the
#     summary, and fails when a target crashed, hung, leaked, broke one of its checks
#     (the input is kept in build/fuzz/artifacts) or left its machine folder behind.
#
#   scripts/fuzz.sh --long HOURS [JOBS]
#     The long campaign: all targets at once in fork mode for HOURS (fractions allowed),
#     JOBS fuzzing processes in all (default: the machine's cores). A crash does not stop
#     it. Prints per target and in total the executions, executions per second, coverage,
#     the longest input in the corpus and every crash with its input and the command that
#     reproduces it; fails when there was a crash. Stopped early (Ctrl-C, a kill), it still
#     prints the figures so far and exits 130.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bin=$top/build/fuzz/bin
out=$top/build/fuzz
targets=(reader bookmarks run index make plugin signed)
# The checked-in seeds: one folder per kind of input.
declare -A seeds=([reader]=signup [run]=signup [bookmarks]=bookmarks [index]=index [make]=make [plugin]=plugin
  [signed]=signed)
flags=(-dict="$top/fuzz/krnh.dict" -max_len=65536 -len_control=0 -timeout=30 -rss_limit_mb=2048)

mkdir -p "$out/artifacts" "$out/test-results" "$out/logs"
for t in "${targets[@]}"; do mkdir -p "$out/corpus/$t"; done
# Each input gets the sample machine put back on winsim; memory-backed storage keeps that
# cheap. Each fuzzing process removes its machine folder when it ends.
machines=${TMPDIR:-/tmp}
if [ -d /dev/shm ] && [ -w /dev/shm ]; then machines=/dev/shm; fi

# Starts a target in the background, its log, inputs kept and corpus named NAME, with the
# flags of the run after the name.
start() {
  local t=$1 name=$2
  shift 2
  TMPDIR=$machines "$bin/${t}_fuzzer" "${flags[@]}" "$@" -artifact_prefix="$out/artifacts/$name-" \
    "$out/corpus/$t" "$top/fuzz/corpus/${seeds[$t]}" >"$out/logs/$name.log" 2>&1 &
}

# A number from a libFuzzer status line: field LINE NAME gives C for "NAME: C".
field() { echo "$1" | sed -n "s/.* $2: \([0-9]*\).*/\1/p"; }

# The longest input a target's runs have kept in its corpus, in bytes.
longest() { find "$out/corpus/$1" -type f -printf '%s\n' | sort -n | tail -1 | grep . || echo 0; }

# A test result's failure: the message and the first lines of the log that say what failed.
failure_xml() {
  echo "<failure message=\"$1\">$(grep -E 'CHECK FAILED|ERROR: |SUMMARY: ' "$2" | head -3 |
    sed 's/&/\&amp;/g; s/</\&lt;/g; s/>/\&gt;/g; s/"/\&quot;/g')</failure>"
}

# Each seed once with the whole machine read back after every put-back and check, so the
# cheap way of learning a run's changes is held against the full comparison.
verify_seeds() {
  local t=$1 scratch rc
  scratch=$(mktemp -d)
  KRNH_FUZZ_VERIFY=1 TMPDIR=$machines "$bin/${t}_fuzzer" "${flags[@]}" -runs=0 -artifact_prefix="$out/artifacts/$t-verify-" \
    "$scratch" "$top/fuzz/corpus/${seeds[$t]}" \
    >"$out/logs/$t-verify.log" 2>&1
  rc=$?
  rm -rf "$scratch"
  return $rc
}

short_run() {
  local secs=$1 status=0 pids=() i t rc done_line runs cov ft line failure artifact
  rm -f "$out"/test-results/*.xml
  declare -A verified
  for t in "${targets[@]}"; do
    verify_seeds "$t"
    verified[$t]=$?
  done
  for t in "${targets[@]}"; do
    start "$t" "$t" -max_total_time="$secs" -print_final_stats=1
    pids+=($!)
  done
  : >"$out/fuzz-summary.txt"
  for i in "${!targets[@]}"; do
    t=${targets[$i]}
    wait "${pids[$i]}"
    rc=$?
    done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$out/logs/$t.log" | tail -1)
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/logs/$t.log" | tail -1)
    cov=$(field "$done_line" cov)
    ft=$(field "$done_line" ft)
    if [ "${verified[$t]}" -ne 0 ]; then
      status=1
      line="fuzz $t: FAILED the seeds with the whole machine compared (exit ${verified[$t]}); log $out/logs/$t-verify.log"
      failure=$(failure_xml "seeds verified" "$out/logs/$t-verify.log")
    elif [ "$rc" -eq 0 ] && [ -d "$machines/krnh-fuzz-${pids[$i]}" ]; then
      status=1
      rm -rf "${machines:?}/krnh-fuzz-${pids[$i]}"
      line="fuzz $t: FAILED: the process ended and left its machine folder in $machines"
      failure="<failure message=\"machine folder left\"></failure>"
    elif [ "$rc" -eq 0 ] && [ -n "$done_line" ]; then
      line="fuzz $t: ${runs:-?} executions in ${secs}s, cov ${cov:-?} ft ${ft:-?}, longest input $(longest "$t") bytes, no crash"
      failure=""
    else
      status=1
      artifact=$(grep -o "$out/artifacts/$t-[^ ]*" "$out/logs/$t.log" | tail -1)
      line="fuzz $t: FAILED (exit $rc) after ${runs:-?} executions; input ${artifact:-not saved}; log $out/logs/$t.log"
      failure=$(failure_xml "exit $rc" "$out/logs/$t.log")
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
  return $status
}

# What a crash input does when run again: the first line that says what failed.
crash_cause() {
  TMPDIR=$machines timeout 120 "$bin/${1}_fuzzer" -timeout=30 -rss_limit_mb=2048 "$2" 2>&1 |
    grep -m1 -E 'CHECK FAILED|SUMMARY: |ERROR: libFuzzer' | sed 's/^==[0-9]*== *//'
}

# Whether process PID has ended (a zombie has: it writes nothing more).
gone() { [ ! -e "/proc/$1" ] || grep -q '^State:[[:space:]]*Z' "/proc/$1/status" 2>/dev/null; }

# Every process below PID, deepest first.
descendants() {
  local child
  for child in $(pgrep -P "$1"); do
    descendants "$child"
    echo "$child"
  done
}

# Ctrl-C or kill: the fork-mode parents are frozen first so they start no new job, then
# they and their jobs are killed, and the jobs' machine folders removed (a job the signal
# reached first had no chance to); what ran is still summed.
stop_early() {
  local p kids=()
  echo "fuzz-long: stopped early; summing what ran"
  stopped=1
  kill -STOP "${pids[@]}" 2>/dev/null
  for p in "${pids[@]}"; do kids+=($(descendants "$p")); done
  kill -KILL "${pids[@]}" "${kids[@]}" 2>/dev/null
  sleep 1
  local folder
  for folder in "$machines"/krnh-fuzz-*; do
    [ -d "$folder" ] && [ "$folder" -nt "$started" ] && gone "${folder##*-}" && rm -rf "$folder"
  done
}

long_run() {
  local hours=$1 jobs=$2 secs i t n pids=() order=(run bookmarks reader make index plugin) count=${#targets[@]}
  secs=$(awk -v h="$hours" 'BEGIN { if (h !~ /^([0-9]+\.?[0-9]*|\.[0-9]+)$/ || h <= 0) exit 1; s = int(h * 3600 + 0.5); print (s < 1 ? 1 : s) }') ||
    { echo "fuzz-long: HOURS must be a positive number of hours, not '$hours'" >&2; return 2; }
  if ! [[ "$jobs" =~ ^[0-9]+$ ]] || [ "$jobs" -lt 1 ]; then
    echo "fuzz-long: JOBS must be a positive whole number, not '$jobs'" >&2
    return 2
  fi
  # The jobs shared out; the slower targets get the spare ones.
  declare -A forks
  for i in "${!order[@]}"; do
    n=$((jobs / count + (i < jobs % count ? 1 : 0)))
    forks[${order[$i]}]=$((n < 1 ? 1 : n))
  done
  local started=$out/logs/long-started begun=$SECONDS stopped=0
  touch "$started"
  echo "fuzz-long: ${secs}s, jobs$(for t in "${targets[@]}"; do printf ' %s %s' "$t" "${forks[$t]}"; done), machines in $machines"
  for t in "${targets[@]}"; do
    start "$t" "long-$t" -fork="${forks[$t]}" -ignore_crashes=1 -max_total_time="$secs"
    pids+=($!)
  done
  # Stopped early (Ctrl-C, kill): the targets are stopped and the figures so far still summed.
  trap 'stop_early' INT TERM
  local total=0 crashes=0 status line runs cov ft corp o to c took
  : >"$out/fuzz-long-summary.txt"
  for i in "${!targets[@]}"; do
    t=${targets[$i]}
    # A trapped signal ends the wait early; wait again until the target has gone.
    while :; do
      wait "${pids[$i]}"
      status=$?
      kill -0 "${pids[$i]}" 2>/dev/null || break
    done
    # The last status line: "#N: cov: C ft: F corp: K exec/s E oom/timeout/crash: O/T/C time: Ss job: J ..."
    line=$(grep -E '^#[0-9]+: cov: ' "$out/logs/long-$t.log" | tail -1)
    runs=$(echo "$line" | sed -n 's/^#\([0-9]*\):.*/\1/p')
    cov=$(field "$line" cov)
    ft=$(field "$line" ft)
    corp=$(field "$line" corp)
    IFS=/ read -r o to c <<<"$(echo "$line" | sed -n 's|.* oom/timeout/crash: \([0-9/]*\).*|\1|p')"
    took=$(field "$line" time)
    took=${took:-$secs}
    runs=${runs:-0}
    total=$((total + runs))
    crashes=$((crashes + ${c:-0} + ${o:-0} + ${to:-0}))
    echo "fuzz-long $t: $runs executions in ${took}s ($((runs / (took > 0 ? took : 1))) exec/s, ${forks[$t]} jobs)," \
      "cov ${cov:-?} ft ${ft:-?}, corpus ${corp:-?} inputs ($(find "$out/corpus/$t" -type f -size +20k | wc -l) of 20 KB or more)," \
      "longest input $(longest "$t") bytes," \
      "crash/timeout/oom ${c:-?}/${to:-?}/${o:-?} (exit $status)" | tee -a "$out/fuzz-long-summary.txt"
  done
  trap - INT TERM
  echo "fuzz-long total: $total executions in $((SECONDS - begun))s, $crashes crashes, timeouts and out-of-memory" |
    tee -a "$out/fuzz-long-summary.txt"

  # Every input kept for a crash, hang or memory exhaustion since the start, with what it
  # does when run again and the command that does it.
  local found=0 artifact cause
  while IFS= read -r artifact; do
    found=$((found + 1))
    t=$(basename "$artifact" | sed 's/^long-\([a-z]*\)-.*/\1/')
    cause=$(crash_cause "$t" "$artifact")
    {
      echo "crash: $artifact"
      echo "  cause: ${cause:-none when run again}"
      echo "  reproduce: TMPDIR=$machines $bin/${t}_fuzzer $artifact"
    } | tee -a "$out/fuzz-long-summary.txt"
  done < <(find "$out/artifacts" -name 'long-*' -newer "$started" -type f | sort)
  # Machine folders of fuzzing processes that have ended (those still running are others').
  local left=0 folder
  for folder in "$machines"/krnh-fuzz-*; do
    [ -d "$folder" ] && [ "$folder" -nt "$started" ] && gone "${folder##*-}" && left=$((left + 1))
  done
  for i in "${pids[@]}"; do rm -rf "$machines/libFuzzerTemp.FuzzWithFork$i.dir"; done
  echo "fuzz-long: $found inputs kept; machine folders left in $machines: $left" | tee -a "$out/fuzz-long-summary.txt"
  [ "$stopped" -eq 0 ] || return 130
  [ "$found" -eq 0 ] && [ "$crashes" -eq 0 ]
}

if [ "${1:-}" = "--long" ]; then
  long_run "${2:?usage: scripts/fuzz.sh --long HOURS [JOBS]}" "${3:-$(nproc)}"
else
  short_run "${1:-60}"
fi
