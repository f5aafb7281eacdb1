#!/usr/bin/env bash
# Proves that the compiler checks the debug log's printf-style calls: the calls of
# compile/DebugLogFormat.cpp compile with the project's warning flags, and each
# wrong call (CASE 1 to 5) is refused with a format diagnostic.
# usage: debuglog_format_check.sh <c++ compiler> <source root> [flags...]
set -u
cxx=$1 root=$2
shift 2
source=$root/tests/settings/compile/DebugLogFormat.cpp
compile() { "$cxx" -std=c++20 -fsyntax-only -I"$root" "$@" "$source" 2>&1; }

if ! out=$(compile "$@" -DCASE=0); then
  echo "FAIL: the correct calls do not compile:"; echo "$out"; exit 1
fi
status=0
for case in 1 2 3 4 5; do
  if out=$(compile "$@" -DCASE=$case); then
    echo "FAIL: case $case compiled"; status=1
  elif ! grep -q 'format' <<<"$out"; then
    echo "FAIL: case $case failed for another reason:"; echo "$out"; status=1
  else
    echo "case $case refused: $(grep -m1 'error' <<<"$out")"
  fi
done
exit $status
