#!/usr/bin/env bash
# Runs the peers' self-test: installs their packages, then proves the scripted
# device and client against each other. Exits 77 (skip) without Node.js/npm.
set -uo pipefail
here=$(dirname "$0")
"$here/install.sh"
rc=$?
[ $rc -eq 0 ] || exit $rc
exec node "$here/selftest.js"
