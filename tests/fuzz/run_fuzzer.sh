#!/usr/bin/env bash
# Runs one libFuzzer target for a few seconds over its seed corpus.
# usage: run_fuzzer.sh <fuzzer> <seed corpus dir> <work dir> <seconds>
set -eu
fuzzer=$1 seeds=$2 work=$3 seconds=$4
rm -rf "$work"; mkdir -p "$work/corpus"
dirs=("$work/corpus")
[ -d "$seeds" ] && dirs+=("$seeds")
cd "$work"
exec "$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
     -print_final_stats=1 "${dirs[@]}"
