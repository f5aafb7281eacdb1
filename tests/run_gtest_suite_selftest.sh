#!/usr/bin/env bash
# Proves that run_gtest_suite.sh can fail: it runs each suite of a small
# GoogleTest program (run_gtest_suite_cases.cpp) whose suites fail, crash, skip,
# pass, end the program half-way with status 0 or 77, print the outcome line of
# a test that never ran, are all disabled, or hang; each must end in its own
# exit status and name what the runner found. A suite passes only when the
# runner gave the program the suite's filter (the program has failing suites
# beside it).
# usage: run_gtest_suite_selftest.sh <work folder> <the cases program>
set -u
here=$(cd "$(dirname "$0")" && pwd)
work=$1/gtest-suite-selftest program=$2
rm -rf "$work"
mkdir -p "$work" || exit 2
runner=
# The hang row's runner and program go with the self-test, however it ends.
trap '[ -z "$runner" ] || kill -KILL -- -"$runner" 2>/dev/null; rm -rf "$work"' EXIT
trap 'exit 2' INT TERM HUP
failures=0
fail() {
  echo "$*"
  failures=$((failures + 1))
}

# suite|expected exit status|what the runner must print on a line ('' for nothing)
while IFS='|' read -r suite expected line; do
  output=$("$here/run_gtest_suite.sh" "$program" "$suite" 2>&1)
  status=$?
  if [ "$status" -ne "$expected" ]; then
    fail "suite $suite: exit status $status, expected $expected"
  fi
  if [ -n "$line" ] && ! grep -qF -- "$line" <<<"$output"; then
    fail "suite $suite: the runner did not print \"$line\""
  fi
  [ "$failures" -eq 0 ] || { printf '%s\n' "$output"; break; }
done <<'ROWS'
Fails|1|
FailsBesideSkip|1|
Crashes|134|run_gtest_suite.sh: did not finish: Crashes.Aborts
Skips|77|
Passes|0|
ExitsEarly|1|run_gtest_suite.sh: did not finish: ExitsEarly.Second
ExitsEarly|1|run_gtest_suite.sh: did not run: ExitsEarly.Third
ExitsSkipping|1|run_gtest_suite.sh: did not finish: ExitsSkipping.Second
ExitsSkipping|1|run_gtest_suite.sh: did not run: ExitsSkipping.Third
ForgesOutcome|1|run_gtest_suite.sh: did not finish: ForgesOutcome.Second
AllDisabled|77|run_gtest_suite.sh: every test of AllDisabled is disabled: AllDisabled.DISABLED_First AllDisabled.DISABLED_Second
Missing|1|lists no test of Missing
ROWS

# A hung suite shows the test it hangs in while it hangs: the runner streams
# the output. Once that line came, the runner, the program and all they started
# are killed at once, as CTest kills a test at its time-out.
if [ "$failures" -eq 0 ]; then
  set -m
  "$here/run_gtest_suite.sh" "$program" Hangs >"$work/hangs" 2>&1 &
  runner=$!
  set +m
  deadline=$((SECONDS + 60))
  while [ "$SECONDS" -lt "$deadline" ]; do
    grep -qxF '[ RUN      ] Hangs.Forever' "$work/hangs" && break
    kill -0 "$runner" 2>/dev/null || break
    sleep 0.1
  done
  if ! grep -qxF '[ RUN      ] Hangs.Forever' "$work/hangs"; then
    fail "suite Hangs: in 60 s the runner did not show the test that hangs"
    cat "$work/hangs"
  fi
  kill -KILL -- -"$runner" 2>/dev/null
  wait "$runner" 2>/dev/null
  runner=
fi
[ "$failures" -eq 0 ] && echo "run_gtest_suite.sh reports every outcome as expected"
exit $((failures > 0))
