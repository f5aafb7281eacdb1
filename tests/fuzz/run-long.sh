#!/usr/bin/env bash
# Long fuzzing runs by hand, beside the short runs of the test suite: every
# target for the given time, one after the other, with the dictionary. Each
# target's corpus is kept between runs (new inputs add to it) and starts from
# the seeds in tests/fuzz/corpus; crashes are kept beside it.
# usage: tests/fuzz/run-long.sh [seconds per target] [corpus folder] [target...]
#   defaults: 600 seconds, build/fuzz-corpus, every target
# The fuzz tree (build/fuzz, clang) is configured and brought up to date first.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
seconds=${1:-600}
corpus=$(realpath -m "${2:-$top/build/fuzz-corpus}")
shift $(( $# < 2 ? $# : 2 ))
build=$top/build/fuzz
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 4 ] && jobs=4

if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUARROW_FUZZ=ON -DQUARROW_GUI=OFF -DQUARROW_BENCH=OFF
fi
cmake --build "$build" -j "$jobs"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in "$here"/fuzz_*.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi

failed=()
for target in "${targets[@]}"; do
  fuzzer=$build/tests/fuzz/$target
  [ -x "$fuzzer" ] || { echo "no fuzz target $target in $build" >&2; exit 2; }
  mkdir -p "$corpus/$target" "$corpus/$target-crashes"
  seeds=()
  [ -d "$here/corpus/$target" ] && seeds=("$here/corpus/$target")
  echo "== $target: ${seconds}s, corpus $corpus/$target ($(ls "$corpus/$target" | wc -l) inputs)"
  log=$corpus/$target.log
  if (cd "$corpus/$target-crashes" &&
      "$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
                -dict="$here/bacnet.dict" -artifact_prefix="$corpus/$target-crashes/" \
                "$corpus/$target" "${seeds[@]}") >"$log" 2>&1; then
    grep -E '^(#[0-9]+.*DONE|stat::number_of_executed_units|stat::new_units_added)' "$log" || true
  else
    echo "   FAILED: see $log and $corpus/$target-crashes"
    failed+=("$target")
  fi
  rmdir "$corpus/$target-crashes" 2>/dev/null || true
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "targets that found a fault: ${failed[*]}"
  exit 1
fi
echo "every target ran ${seconds}s without a fault; corpus kept in $corpus"
