#!/usr/bin/env bash
# Runs one libFuzzer target for a few seconds over its seed corpus, with the
# dictionary of BACnet octets.
# usage: run_fuzzer.sh <fuzzer> <seed corpus dir> <work dir> <seconds> [dictionary]
set -eu
fuzzer=$1 seeds=$2 work=$3 seconds=$4 dict=${5:-}
rm -rf "$work"; mkdir -p "$work/corpus"
dirs=("$work/corpus")
[ -d "$seeds" ] && dirs+=("$seeds")
options=(-max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1)
[ -n "$dict" ] && options+=(-dict="$dict")
cd "$work"
exec "$fuzzer" "${options[@]}" "${dirs[@]}"
