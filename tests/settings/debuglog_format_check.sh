#!/usr/bin/env bash
# Proves that the compiler checks the debug log's printf-style calls: the calls of
# compile/DebugLogFormat.cpp compile with the project's warning flags, and with
# WRONG_CALLS each wrong call (marked "refused") is refused with a format error
# on its own line.
# usage: debuglog_format_check.sh <c++ compiler> <source root> [flags...]
set -u
cxx=$1 root=$2
shift 2
source=$root/tests/settings/compile/DebugLogFormat.cpp
compile() { "$cxx" -std=c++20 -fsyntax-only -I"$root" "$@" "$source" 2>&1; }

if ! out=$(compile "$@"); then
  echo "FAIL: the correct calls do not compile:"; echo "$out"; exit 1
fi
if out=$(compile "$@" -DWRONG_CALLS); then
  echo "FAIL: the wrong calls compiled"; exit 1
fi
status=0
for line in $(grep -n '// refused$' "$source" | cut -d: -f1); do
  if grep -qE "DebugLogFormat\.cpp:$line:[0-9]+: error: .*(format|variadic)" <<<"$out"; then
    echo "line $line refused: $(grep -m1 -E "DebugLogFormat\.cpp:$line:" <<<"$out" | sed 's/.*error: //')"
  else
    echo "FAIL: the wrong call on line $line was not refused"; status=1
  fi
done
[ $status -eq 0 ] || { echo "compiler output:"; echo "$out"; }
exit $status
