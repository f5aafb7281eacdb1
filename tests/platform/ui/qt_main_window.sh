#!/usr/bin/env bash
# Starts the real program under a virtual X server on a free display, checks that
# its main window appears titled "Quarrow" with an empty tree and follows a
# resize, keeps screenshots as artifacts, and lets it quit through File > Quit.
# Usage: qt_main_window.sh <quarrow binary> <artifact folder> <lsan suppressions>
set -u
prog=$1
out=$2
supp=$3
mkdir -p "$out"
rm -f "$out"/quarrow-state.txt "$out"/quarrow-main-window*.png "$out"/quarrow.log

fail() { echo "FAIL: $*"; [ -f "$out/quarrow.log" ] && tail -n 40 "$out/quarrow.log"; exit 1; }

command -v Xvfb >/dev/null || fail "Xvfb is not installed"

# Xvfb picks a free display itself and writes its number to fd 3.
displayfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$displayfile" 2>"$out/xvfb.log" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -f "$displayfile"' EXIT
for _ in $(seq 1 600); do
  [ -s "$displayfile" ] && break
  sleep 0.1
done
[ -s "$displayfile" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$displayfile")"
export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR="$out/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export QUARROW_TEST_HOOK="$out" QUARROW_TEST_HOOK_DELAY_MS=3000
export LSAN_OPTIONS="suppressions=$supp:print_suppressions=0"

"$prog" >"$out/quarrow.log" 2>&1 &
pid=$!

# The X server itself must know a top-level window with the title (when xwininfo is there).
seen=skipped
if command -v xwininfo >/dev/null; then
  seen=no
  for _ in $(seq 1 200); do
    if xwininfo -root -tree 2>/dev/null | grep -q '"Quarrow"'; then seen=yes; break; fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
fi

for _ in $(seq 1 600); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  kill "$pid"
  fail "the program did not quit through its File > Quit menu item"
fi
wait "$pid"
rc=$?
[ "$rc" -eq 0 ] || fail "the program ended with code $rc"
[ "$seen" != no ] || fail "no window titled Quarrow appeared on the X server"

state="$out/quarrow-state.txt"
[ -f "$state" ] || fail "the program wrote no state file"
cat "$state"
expect() { grep -qx "$1" "$state" || fail "state lacks '$1'"; }
expect "title=Quarrow"
expect "visible=1"
expect "tree_items=0"
expect "status=Ready..."
expect "menus=File,Advanced,Diagnostics,Help"
expect "exit=0"

# The tree fills the window and grows with it.
size=$(sed -n 's/^size=//p' "$state"); resized=$(sed -n 's/^resized=//p' "$state")
tree=$(sed -n 's/^tree=//p' "$state"); rtree=$(sed -n 's/^resized_tree=//p' "$state")
IFS=x read -r w h <<<"$size"; IFS=x read -r rw rh <<<"$resized"
IFS=, read -r _ _ tw th <<<"$tree"; IFS=, read -r _ _ rtw rth <<<"$rtree"
[ "$tw" -gt $((w * 9 / 10)) ] && [ "$th" -gt $((h * 8 / 10)) ] || fail "the tree does not fill the window ($tree in $size)"
[ $((rtw - tw)) -eq $((rw - w)) ] && [ $((rth - th)) -eq $((rh - h)) ] || fail "the tree did not follow the resize ($tree -> $rtree)"

for png in quarrow-main-window.png quarrow-main-window-resized.png; do
  [ "$(stat -c %s "$out/$png" 2>/dev/null || echo 0)" -gt 2000 ] || fail "screenshot $png missing or empty"
done
echo "window seen on the X server: $seen; screenshots in $out"
