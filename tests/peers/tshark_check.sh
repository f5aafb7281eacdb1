#!/usr/bin/env bash
# Dissects a capture with tshark and fails when any frame is marked malformed.
# usage: tshark_check.sh CAPTURE [UDP-PORT...]
# Each UDP port is dissected as BACnet/IP (tshark only knows 47808 by itself).
# Exit codes: 0 clean, 1 malformed frames (listed on stderr), 2 bad use, an
# unreadable capture or no BACnet/IP frame in it, 77 tshark is not installed (1
# under CI, where setup.sh has installed it).
set -uo pipefail

if [ $# -lt 1 ]; then
  echo "usage: $0 CAPTURE [UDP-PORT...]" >&2
  exit 2
fi
capture=$1
shift
source "$(dirname "$0")/../require.sh"
require_program tshark "the capture cannot be dissected" >&2
[ -r "$capture" ] || { echo "tshark_check: cannot read $capture" >&2; exit 2; }

args=(-n -r "$capture")
for port in "$@"; do
  [[ "$port" =~ ^[0-9]+$ ]] && [ "$port" -gt 0 ] && [ "$port" -lt 65536 ] ||
    { echo "tshark_check: not a UDP port: $port" >&2; exit 2; }
  args+=(-d "udp.port==$port,bvlc")
done

errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
# tshark warns on stderr when run as root; keep only real failures.
run() {
  if ! tshark "${args[@]}" "$@" 2>"$errors"; then
    grep -v 'Running as user' "$errors" >&2
    echo "tshark_check: tshark could not read $capture" >&2
    exit 2
  fi
}

frames=$(run -Y bvlc -T fields -e frame.number | wc -l)
if [ "$frames" -eq 0 ]; then
  echo "tshark_check: no BACnet/IP frame in $capture (ports: ${*:-none})" >&2
  exit 2
fi
malformed=$(run -Y _ws.malformed)
if [ -n "$malformed" ]; then
  echo "tshark_check: malformed frames in $capture:" >&2
  echo "$malformed" >&2
  exit 1
fi
echo "tshark_check: $frames BACnet/IP frames, none malformed"
