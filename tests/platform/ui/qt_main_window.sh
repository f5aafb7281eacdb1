#!/usr/bin/env bash
# Starts the real program under a virtual X server on a free display and lets it
# quit through File > Quit. Two checks, each a test of its own:
#   window    its main window is titled "Quarrow" with an empty tree and a
#             status line, the tree follows a resize, screenshots are kept as
#             artifacts, and the program ends cleanly;
#   x-server  the X server itself knows a top-level window titled "Quarrow"
#             (read with xwininfo).
# A program that setup.sh installs (Xvfb, xwininfo) and is missing makes the
# test a skip (exit 77), or a failure under CI (CI=true).
# Usage: qt_main_window.sh window|x-server <quarrow binary> <artifact folder> <lsan suppressions>
set -u
mode=$1
prog=$2
out=$3
supp=$4
source "$(dirname "$0")/../../require.sh"
source "$(dirname "$0")/xvfb.sh"

fail() { echo "FAIL: $*"; [ -f "$out/quarrow.log" ] && tail -n 40 "$out/quarrow.log"; exit 1; }

case "$mode" in
  window) ;;
  x-server) require_program xwininfo "the X server's own list of windows cannot be read" ;;
  *) echo "usage: $0 window|x-server <binary> <artifacts> <suppressions>" >&2; exit 2 ;;
esac
require_program Xvfb "the program cannot be started without a display"

mkdir -p "$out"
rm -f "$out"/quarrow-state.txt "$out"/quarrow-main-window*.png "$out"/quarrow.log

rm -f "$out/xvfb.log"
XVFB_PID=
trap 'kill "$XVFB_PID" 2>/dev/null; wait "$XVFB_PID" 2>/dev/null; rm -f "$out/display"' EXIT
start_xvfb "$out" -screen 0 1280x900x24 || fail "Xvfb did not start (see $out/xvfb.log)"
export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR="$out/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export QUARROW_TEST_HOOK="$out" QUARROW_TEST_HOOK_DELAY_MS=3000
# A home of its own: the program keeps its settings, log and "started" flag in the
# documents folder, and the two checks run side by side.
export HOME="$out/home" XDG_DOCUMENTS_DIR="$out/home/Documents" XDG_CONFIG_HOME="$out/home/.config"
rm -rf "$HOME" && mkdir -p "$HOME"
export LSAN_OPTIONS="suppressions=$supp:print_suppressions=0"

"$prog" >"$out/quarrow.log" 2>&1 &
pid=$!

seen=no
if [ "$mode" = x-server ]; then
  # As long as the program runs (it quits three seconds after its window is up), for
  # up to two minutes: a sanitized build on a loaded machine starts slowly.
  for _ in $(seq 1 1200); do
    if xwininfo -root -tree 2>/dev/null | grep -q '"Quarrow"'; then seen=yes; break; fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
fi

# Up to two minutes: a sanitized build on a loaded machine starts slowly.
for _ in $(seq 1 1200); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  kill "$pid"
  fail "the program did not quit through its File > Quit menu item"
fi
wait "$pid"
rc=$?
# The program's own exit status: a crash or a leak found at the end makes it non-zero.
[ "$rc" -eq 0 ] || fail "the program ended with code $rc"

if [ "$mode" = x-server ]; then
  [ "$seen" = yes ] || fail "no window titled Quarrow appeared on the X server"
  echo "a window titled Quarrow was seen on the X server"
  exit 0
fi

state="$out/quarrow-state.txt"
[ -f "$state" ] || fail "the program wrote no state file"
cat "$state"
expect() { grep -qx "$1" "$state" || fail "state lacks '$1'"; }
expect "title=Quarrow"
expect "visible=1"
# Nothing but the standing notes: no link enabled (FYI 1), the fixed note (21), no
# device (6) and the object-index method (2).
expect "tree_items=4"
expect "status=Ready..."
expect "menus=File,Advanced,Diagnostics,Help"

# The tree fills the window and grows with it.
size=$(sed -n 's/^size=//p' "$state"); resized=$(sed -n 's/^resized=//p' "$state")
tree=$(sed -n 's/^tree=//p' "$state"); rtree=$(sed -n 's/^resized_tree=//p' "$state")
[ -n "$resized" ] && [ -n "$rtree" ] || fail "the window was not resized before the program quit"
IFS=x read -r w h <<<"$size"; IFS=x read -r rw rh <<<"$resized"
IFS=, read -r _ _ tw th <<<"$tree"; IFS=, read -r _ _ rtw rth <<<"$rtree"
# Below the button row and above the status line, the tree takes most of the window.
[ "$tw" -gt $((w * 9 / 10)) ] && [ "$th" -gt $((h * 7 / 10)) ] || fail "the tree does not fill the window ($tree in $size)"
# The window's pixels are its designed ones scaled by the font: a pixel of rounding either way.
near() { [ $(($1 - $2)) -ge -2 ] && [ $(($1 - $2)) -le 2 ]; }
near $((rtw - tw)) $((rw - w)) && near $((rth - th)) $((rh - h)) || fail "the tree did not follow the resize ($tree -> $rtree)"

for png in quarrow-main-window.png quarrow-main-window-resized.png; do
  [ "$(stat -c %s "$out/$png" 2>/dev/null || echo 0)" -gt 2000 ] || fail "screenshot $png missing or empty"
done
echo "screenshots in $out"
