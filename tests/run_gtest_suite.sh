#!/usr/bin/env bash
# Runs one GoogleTest suite of a test program in a process of its own.
# usage: run_gtest_suite.sh <test program> <suite>
# Fails when any of its tests fails; when all pass but some skipped (each
# names its reason in the output), it exits 77 so that CTest lists the suite
# among the tests that did not run.
set -u
program=$1 suite=$2
output=$("$program" --gtest_filter="$suite.*" --gtest_color=no 2>&1)
status=$?
printf '%s\n' "$output"
[ "$status" -eq 0 ] || exit "$status"
if grep -q '^\[  SKIPPED \] [0-9]* test' <<<"$output"; then
  exit 77
fi
exit 0
