#!/usr/bin/env bash
# Holds every C++ source and header of the tree to the repository's .clang-format:
# lists each file that clang-format would change, and fails when there is one.
# usage: check_format.sh <source root>
set -u
cd "$1" || exit 2
. tests/require.sh
require_program clang-format "the formatting check runs it over every source file"

bad=0
while IFS= read -r -d '' file; do
  if ! clang-format --dry-run --Werror "$file" >/dev/null 2>&1; then
    echo "not formatted: $file (clang-format -i $file)"
    bad=1
  fi
done < <(find . \( -name 'build*' -o -name node_modules -o -name .git \) -prune -o -type f \
              \( -name '*.h' -o -name '*.cpp' \) -print0)
exit $bad
