#!/usr/bin/env bash
# Holds every C++ source and header of the tree to the repository's .clang-format:
# lists each file that clang-format would change, and fails when there is one.
# usage: check_format.sh <source root>
set -u
cd "$1" || exit 2
. tests/require.sh
require_program clang-format "the formatting check runs it over every source file"

# One clang-format process checks the whole tree (one process per file costs a
# minute of start-ups); only when it finds something are the files checked one
# by one, so that each unformatted file is named.
files=()
while IFS= read -r -d '' file; do
  files+=("$file")
done < <(find . \( -name 'build*' -o -name node_modules -o -name .git \) -prune -o -type f \
              \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)
[ ${#files[@]} -gt 0 ] || exit 0
printf '%s\0' "${files[@]}" | xargs -0 clang-format --dry-run --Werror >/dev/null 2>&1 && exit 0

bad=0
for file in "${files[@]}"; do
  if ! clang-format --dry-run --Werror "$file" >/dev/null 2>&1; then
    echo "not formatted: $file (clang-format -i $file)"
    bad=1
  fi
done
exit $bad
