#!/usr/bin/env bash
# Proves that check_format.sh can fail: in a small tree with the repository's
# .clang-format, an unformatted file is reported (and only it), and once it is
# formatted the tree passes.
# usage: check_format_selftest.sh <source root> <work folder>
set -u
top=$1
work=$2/format-selftest
. "$top/tests/require.sh"
require_program clang-format "the formatting check runs it over every source file"
rm -rf "$work"
mkdir -p "$work/tests" "$work/app" && cd "$work" || exit 2
trap 'rm -rf "$work"' EXIT
cp "$top/.clang-format" .
cp "$top/tests/require.sh" tests/
printf 'int Good()\n{\n    return 1;\n}\n' >app/Good.cpp
printf 'int Bad( ) { int x=1;\n  return x; }\n' >app/Bad.cpp

out=$("$top/tests/lint/check_format.sh" "$work")
rc=$?
if [ $rc -ne 1 ] || [ "$out" != "not formatted: ./app/Bad.cpp (clang-format -i ./app/Bad.cpp)" ]; then
  echo "FAIL: the unformatted file was not reported alone (exit $rc):"
  echo "$out"
  exit 1
fi
clang-format -i app/Bad.cpp
if ! out=$("$top/tests/lint/check_format.sh" "$work"); then
  echo "FAIL: a formatted tree was refused:"
  echo "$out"
  exit 1
fi
echo "ok"
