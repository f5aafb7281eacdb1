#!/usr/bin/env bash
# Installs the test peers' npm packages when they are missing or stale.
# Exit codes: 0 ready, 77 Node.js, npm or the npm registry unavailable (tests
# skip), 1 the install failed for another reason.
set -uo pipefail
cd "$(dirname "$0")"

skip() {
  echo "test peers unavailable: $*" >&2
  exit 77
}

command -v node >/dev/null 2>&1 || skip "Node.js is not installed"
major=$(node -p 'process.versions.node.split(".")[0]' 2>/dev/null || echo 0)
[ "$major" -ge 20 ] 2>/dev/null || skip "Node.js 20 or newer is needed (found $(node --version 2>/dev/null))"
command -v npm >/dev/null 2>&1 || skip "npm is not installed"

# The lock file's hash marks an install as current.
want=$(sha256sum package-lock.json | cut -d' ' -f1)
stamp=node_modules/.lock-hash
current() {
  [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ] &&
    [ -f node_modules/@bacnet-js/client/package.json ]
}
current && exit 0

# Several tests may start at once: one installs, the others wait for it.
exec 9>.install.lock
flock -w 600 9 || { echo "test peers: timed out waiting for another install" >&2; exit 1; }
current && exit 0

log=$(mktemp)
trap 'rm -f "$log"' EXIT
if timeout 600 npm ci --no-audit --no-fund --loglevel=error >"$log" 2>&1; then
  echo "$want" >"$stamp"
  echo "test peers installed"
  exit 0
fi
if ! timeout 60 npm ping >/dev/null 2>&1; then
  skip "the npm registry is not reachable ($(grep -v 'complete log' "$log" | grep -m 1 'error'))"
fi
echo "test peers: npm ci failed:" >&2
cat "$log" >&2
exit 1
