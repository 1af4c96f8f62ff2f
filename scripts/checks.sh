# Checks run by a script as test cases for the closing summary. The sourcing script sets
# `work` (its folder below build/) and `suite` (its name), then calls check for each case
# and write_results at the end, which leaves its results in $work/test-results/.
status=0
cases=""
mkdir -p "$work/test-results"

xml_text() { sed 's/&/\&amp;/g; s/</\&lt;/g; s/>/\&gt;/g; s/"/\&quot;/g'; }
# check NAME COMMAND...: one test case, its output kept in $work/NAME.log.
check() {
  local name=$1 log="$work/$1.log"
  shift
  if "$@" >"$log" 2>&1; then
    echo "$suite $name: ok"
    cases+="    <testcase name=\"$name\" status=\"run\" result=\"completed\" classname=\"$suite\"/>"$'\n'
  else
    status=1
    echo "$suite $name: FAILED (log $log)"
    tail -n 5 "$log" | sed 's/^/  /'
    cases+="    <testcase name=\"$name\" status=\"run\" result=\"completed\" classname=\"$suite\"><failure message=\"$(tail -n 3 "$log" | xml_text)\"/></testcase>"$'\n'
  fi
}

write_results() {
  local n
  n=$(printf '%s' "$cases" | grep -c '<testcase')
  cat >"$work/test-results/${suite//-/_}.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<testsuites tests="$n" name="$suite">
  <testsuite name="$suite" tests="$n">
$cases  </testsuite>
</testsuites>
XML
}
