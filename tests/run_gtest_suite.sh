#!/usr/bin/env bash
# Runs one GoogleTest suite of a test program in a process of its own.
# usage: run_gtest_suite.sh <test program> <suite>
# The program's output passes through as it comes, so that a suite killed by
# CTest's time-out still shows the test it hung in. The suite fails when any of
# its tests fails, and also when the tests that ran to their end are not the
# tests the program lists for the suite (a program that ended half-way, even
# with status 0 or 77): the runner names the tests that did not finish or did
# not run. When all pass but some skipped (each names its reason in the output), or
# every test of the suite is disabled, it exits 77 so that CTest lists the suite
# among the tests that did not run.
set -u -o pipefail
program=$1 suite=$2
filter="$suite.*"
say() { echo "run_gtest_suite.sh: $*"; }

# The tests the program lists for the suite: a suite's line ends in a full stop
# (before any comment), its tests follow indented (each before any comment).
listing=$("$program" --gtest_filter="$filter" --gtest_list_tests) || {
  status=$?
  printf '%s\n' "$listing"
  say "$program could not list the tests of $suite (exit status $status)"
  exit "$status"
}
expected=() disabled=() current=
while IFS= read -r line; do
  if [[ $line =~ ^([A-Za-z0-9_/]+)\.( +#.*)?$ ]]; then
    current=${BASH_REMATCH[1]}
  elif [[ -n $current && $line =~ ^\ +([^ ]+) ]]; then
    name=${BASH_REMATCH[1]}
    # GoogleTest leaves out a test whose suite or own name is disabled.
    case "/$current/$name" in
      */DISABLED_*) disabled+=("$current.$name") ;;
      *) expected+=("$current.$name") ;;
    esac
  fi
done <<<"$listing"
if [ "${#expected[@]}" -eq 0 ]; then
  if [ "${#disabled[@]}" -gt 0 ]; then
    say "every test of $suite is disabled: ${disabled[*]}"
    exit 77
  fi
  printf '%s\n' "$listing"
  say "$program lists no test of $suite"
  exit 1
fi

# The run, shown as it comes and kept for the count.
{ output=$("$program" --gtest_filter="$filter" --gtest_color=no 2>&1 | tee /dev/fd/3); } 3>&1
status=$?

# A test started on its "[ RUN      ]" line and ran to its end on the line of
# its outcome (the test's own output may precede either on the same line). An
# outcome counts only right after the test's own start, with no other start
# between: a test that echoes another program's output cannot finish a test
# that never ran, nor itself by a line that names another.
declare -A started=() finished=()
current=
while IFS=' ' read -r kind name; do
  if [ "$kind" = RUN ]; then
    started[$name]=1 current=$name
  elif [ "$name" = "$current" ]; then
    finished[$name]=1 current=
  fi
done < <(grep -oE '\[ *(RUN|OK|FAILED|SKIPPED) *\] [^ ,]+' <<<"$output" |
  sed -E 's/^\[ *([A-Z]+) *\] /\1 /')
unfinished=() unrun=()
for name in "${expected[@]}"; do
  if [ -z "${finished[$name]+1}" ]; then
    if [ -n "${started[$name]+1}" ]; then unfinished+=("$name"); else unrun+=("$name"); fi
  fi
done
ran=$((${#expected[@]} - ${#unfinished[@]} - ${#unrun[@]}))
if [ "$ran" -ne "${#expected[@]}" ]; then
  say "$ran of the ${#expected[@]} tests of $suite ran to their end (exit status $status)"
  [ "${#unfinished[@]}" -eq 0 ] || say "did not finish: ${unfinished[*]}"
  [ "${#unrun[@]}" -eq 0 ] || say "did not run: ${unrun[*]}"
  # A program that ended half-way fails the suite, whatever its status: with
  # its own (a signal's, say), or with 1 where it claimed success or a skip.
  case $status in 0 | 77) exit 1 ;; *) exit "$status" ;; esac
fi
# 77 is no status a GoogleTest program ends with: only a skip line makes a skip.
if [ "$status" -eq 77 ]; then
  say "$program ended with exit status 77 after its tests"
  exit 1
fi
[ "$status" -eq 0 ] || exit "$status"
if grep -q '^\[  SKIPPED \] [0-9]* test' <<<"$output"; then
  exit 77
fi
exit 0
