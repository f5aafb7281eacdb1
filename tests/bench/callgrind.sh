#!/usr/bin/env bash
# Instructions per run of each codec message under callgrind (stable on a busy machine).
# Usage: tests/bench/callgrind.sh path/to/quarrow_bench [runs]
set -euo pipefail
bench=$1
runs=${2:-1000}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for name in Encode/ReadProperty-APDU Decode/ReadProperty-ACK Decode/I-Am Decode/ReadPropertyMultiple-ACK-40 \
            Decode/BVLC-NPDU-ReadProperty-ACK Decode/ReadPropertyMultiple-ACK-40-reals; do
  valgrind --tool=callgrind --callgrind-out-file="$out/cg.out" --collect-atstart=no \
    --toggle-collect='*RunRepeatedly*' "$bench" "--repeat=$name:$runs" >/dev/null 2>&1
  total=$(grep -m1 '^summary:' "$out/cg.out" | awk '{print $2}')
  printf '%-42s %10d instructions per run\n' "$name" $((total / runs))
done
