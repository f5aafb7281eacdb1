#!/usr/bin/env bash
# Proves that run_gtest_suite.sh can fail: a stand-in test program reports a
# failure, a failure beside a skip, a skip and a pass; only the pass may pass,
# only the lone skip may be a skip, and the suite's name must reach the program.
# usage: run_gtest_suite_selftest.sh <work folder>
set -u
here=$(cd "$(dirname "$0")" && pwd)
work=$1/gtest-suite-selftest
rm -rf "$work"
mkdir -p "$work" || exit 2
trap 'rm -rf "$work"' EXIT

# The stand-in prints what GoogleTest prints for the outcome named in $OUTCOME,
# after the filter it was given.
cat >"$work/program" <<'PROGRAM'
#!/usr/bin/env bash
echo "filter: $1"
case $OUTCOME in
  fail) echo '[  FAILED  ] 1 test, listed below:'; exit 1 ;;
  fail-skip) echo '[  SKIPPED ] 1 test, listed below:'; echo '[  FAILED  ] 1 test, listed below:'; exit 1 ;;
  crash) kill -ABRT $$ ;;
  skip) echo '[  PASSED  ] 2 tests.'; echo '[  SKIPPED ] 1 test, listed below:'; exit 0 ;;
  pass) echo '[  PASSED  ] 3 tests.'; exit 0 ;;
esac
PROGRAM
chmod +x "$work/program"

failures=0
for case in fail:1 fail-skip:1 crash:134 skip:77 pass:0; do
  outcome=${case%%:*} expected=${case#*:}
  output=$(OUTCOME=$outcome "$here/run_gtest_suite.sh" "$work/program" Cases/Suite)
  status=$?
  if [ "$status" -ne "$expected" ]; then
    echo "outcome $outcome: exit status $status, expected $expected"
    failures=$((failures + 1))
  fi
  if ! grep -qx -- 'filter: --gtest_filter=Cases/Suite.\*' <<<"$output"; then
    echo "outcome $outcome: the program was not given the suite's filter:"
    printf '%s\n' "$output"
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] && echo "run_gtest_suite.sh reports every outcome as expected"
exit $((failures > 0))
