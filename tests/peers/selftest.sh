#!/usr/bin/env bash
# Runs the peers' self-test: installs their packages, then proves the scripted
# device and client against each other (with --capture: captured and dissected).
# Exits 77 (skip) without Node.js/npm, or with --capture where nothing can be captured.
set -uo pipefail
here=$(dirname "$0")
"$here/install.sh"
rc=$?
[ $rc -eq 0 ] || exit $rc
exec node "$here/selftest.js" "$@"
