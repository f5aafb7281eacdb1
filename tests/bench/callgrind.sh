#!/usr/bin/env bash
# Instructions per run of each codec message under callgrind (stable on a busy machine).
# Usage: tests/bench/callgrind.sh path/to/quarrow_bench [runs] [--answers] [--walk]
#   --answers  also the program's ReadProperty round trip against bacnet-sim on loopback,
#              to one device and to four in turn (road_bench beside quarrow_bench; needs
#              raw capture on lo)
#   --walk     also the discovery walk per object (discovery_bench; takes minutes)
set -euo pipefail
bench=$1
shift
runs=1000
answers=0
walk=0
for arg in "$@"; do
  case $arg in
    --answers) answers=1 ;;
    --walk) walk=1 ;;
    *) runs=$arg ;;
  esac
done
dir=$(dirname "$bench")
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Instructions counted inside the functions matching $2 while running the rest.
collected() {
  local pattern=$1
  shift
  valgrind --tool=callgrind --callgrind-out-file="$out/cg.out" --collect-atstart=no \
    --toggle-collect="$pattern" "$@" >"$out/stdout" 2>/dev/null
  grep -m1 '^summary:' "$out/cg.out" | awk '{print $2}'
}

for name in Encode/ReadProperty-APDU Decode/ReadProperty-ACK Decode/I-Am Decode/ReadPropertyMultiple-ACK-40 \
            Decode/BVLC-NPDU-ReadProperty-ACK Decode/ReadPropertyMultiple-ACK-40-reals; do
  total=$(collected '*RunRepeatedly*' "$bench" "--repeat=$name:$runs")
  printf '%-42s %10d instructions per run\n' "$name" $((total / runs))
done
if [ "$answers" = 1 ]; then
  # The bench makes 2000 reads of one property, each a whole round trip: all to one device,
  # then to four devices in turn.
  for devices in 1 4; do
    total=$(collected 'CQuarrowDlg::ReadProperty*' "$dir/road_bench" \
      "--benchmark_filter=BM_RoadReadPropertyRoundTrip/$devices/")
    printf '%-42s %10d instructions per run\n' "ReadProperty round trip, $devices device(s)" $((total / 2000))
  done
fi
if [ "$walk" = 1 ]; then
  total=$(collected 'CQuarrowDlg::OnDiscover*' "$dir/discovery_bench" --benchmark_filter=BM_ProgramDiscovery \
    --benchmark_format=json)
  # Per object read, the devices counted as objects, as the bench counts them.
  counter() { awk -F': ' -v name="\"$1\"" '$1 ~ name {printf "%d", $2 + 0; exit}' "$out/stdout"; }
  objects=$(counter objects)
  devices=$(counter devices)
  printf '%-42s %10d instructions per object\n' "Discovery walk" $((total / (objects + devices)))
fi
