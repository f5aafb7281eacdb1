#!/usr/bin/env bash
# The real program as a user meets it: started under a virtual X server with a home
# folder of its own whose "Settings.xml" points BACnet/IP at the loopback adapter and
# a free port where several bacnet-sim devices answer, and driven with real input
# events (xdotool): keys and pointer clicks, never calls into the program. Between
# the steps the program's test hook describes its windows (captions, controls, the
# tree's items, the status line) and photographs the screen into the artifact folder.
#
# One step per run, each a test of its own:
#   quit        File > Quit through the menu's access keys; the process ends with
#               status 0 and the stored "started" flag is 0 again;
#   keyboard    Tab walks from the tree through the button row in order, Enter
#               leaves the window open, Escape ends the program cleanly;
#   settings    File > Settings opens the settings sheet, Enter closes it with OK;
#   discovery   Discover (button, then the dialog's OK) fills the tree with every
#               simulated device and its objects;
#   read-write  Read Property and Write (priority 8) from the tree's context menu,
#               the written value read back into the tree;
#   monitor     an object added to the monitor list from the context menu, shown
#               and refreshed in the monitor list window;
#   reports     Report writes the reports and their index.
# A step whose feature has not landed yet is a skip by name: it runs once its name
# is in the list of ready steps (QUARROW_E2E_READY in this folder's CMakeLists.txt).
# The settings step also runs once File > Settings has a handler.
# A program that setup.sh installs (Xvfb, xdotool) and is missing makes the test a
# skip (exit 77), or a failure under CI (CI=true).
# Usage: qt_end_to_end.sh <step> <quarrow> <bacnet-sim> <artifact folder> <lsan suppressions> "<ready steps>"
set -u
step=$1
prog=$2
sim=$3
out=$4
supp=$5
ready=" ${6:-} "
source "$(dirname "$0")/../../require.sh"

log() { echo "[$(date +%T)] $*"; }
fail() {
  echo "FAIL ($step): $*"
  [ -f "$out/quarrow.log" ] && tail -n 30 "$out/quarrow.log"
  exit 1
}
skip() { echo "SKIP ($step): $*"; exit 77; }

case "$step" in
  quit | keyboard | settings) ;;
  discovery | read-write | monitor | reports)
    [[ "$ready" == *" $step "* ]] ||
      skip "the feature this step drives has not landed; add '$step' to QUARROW_E2E_READY once it has"
    ;;
  *) echo "unknown step $step" >&2; exit 2 ;;
esac
require_program Xvfb "the program cannot be started without a display"
require_program xdotool "the program cannot be driven with real input events"
[ -x "$sim" ] || fail "bacnet-sim is not built ($sim)"

rm -rf "$out" && mkdir -p "$out"
pids=()
cleanup() {
  # The program's debug log stays with the other artifacts.
  [ -n "${docs:-}" ] && cp "$docs/Debuglog.txt" "$out/" 2>/dev/null
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  rm -rf "$out/home" "$out/runtime"
}
trap cleanup EXIT

# ---- the display ----
displayfile="$out/display"
Xvfb -displayfd 3 -screen 0 1400x1000x24 -nolisten tcp 3>"$displayfile" 2>"$out/xvfb.log" &
pids+=($!)
for _ in $(seq 1 600); do [ -s "$displayfile" ] && break; sleep 0.1; done
[ -s "$displayfile" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$displayfile")"
export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR="$out/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

# ---- the devices: one port, one loopback address each ----
port=$(python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
devices=(1001 1002 1003)
for i in 0 1 2; do
  "$sim" --address "127.0.0.$((i + 2))" --port "$port" --instance "${devices[$i]}" \
    --name "Simulated Device $((i + 1))" --ai $((i + 2)) >"$out/sim-${devices[$i]}.log" 2>&1 &
  pids+=($!)
done
for d in "${devices[@]}"; do
  for _ in $(seq 1 100); do grep -q "ready" "$out/sim-$d.log" 2>/dev/null && break; sleep 0.1; done
  grep -q "ready" "$out/sim-$d.log" || fail "bacnet-sim $d did not start: $(cat "$out/sim-$d.log")"
done

# ---- a home of its own with the settings ----
export HOME="$out/home" XDG_DOCUMENTS_DIR="$out/home/Documents" XDG_CONFIG_HOME="$out/home/.config"
docs="$XDG_DOCUMENTS_DIR/Quarrow"
mkdir -p "$docs"
key() { printf '\t\t<key name="%s" value="%s"/>\r\n' "$1" "$2"; }
{
  printf '<?xml version="1.0" encoding="UTF-16"?>\r\n<profile>\r\n\t<section name="Quarrow">\r\n'
  key bacnet_port "$port"
  key bEnabledBACnetIP 1
  key bEnabledBACnetEth 0
  key bEnabledBACnetMSTP 0
  key csSelectedDeviceName lo
  key csSelectedDeviceAddress 127.0.0.1
  key autoUpdate 0
  key started 0
  printf '\t</section>\r\n</profile>\r\n'
} | { printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE; } >"$docs/Settings.xml"
setting() { iconv -f UTF-16 -t UTF-8 "$docs/Settings.xml" | sed -n "s/.*name=\"$1\" value=\"\([^\"]*\)\".*/\1/p"; }

# ---- the program ----
export QUARROW_TEST_HOOK="$out" QUARROW_TEST_HOOK_SERVE=1
export LSAN_OPTIONS="suppressions=$supp:print_suppressions=0"
"$prog" >"$out/quarrow.log" 2>&1 &
qpid=$!
pids+=($qpid)

# Asks the program's test hook for a description and a screenshot named $1.
snap() {
  rm -f "$out/done-$1"
  touch "$out/request-$1"
  for _ in $(seq 1 300); do
    [ -f "$out/done-$1" ] && return 0
    kill -0 "$qpid" 2>/dev/null || fail "the program ended while asked for '$1'"
    sleep 0.1
  done
  fail "the program did not answer the request '$1'"
}
state() { cat "$out/state-$1.txt"; }
# Waits (at most $2 seconds) until the state named $1 holds a line matching $3.
wait_for() {
  local name=$1 seconds=$2 pattern=$3
  for _ in $(seq 1 $((seconds * 2))); do
    snap "$name"
    grep -qE "$pattern" "$out/state-$name.txt" && return 0
    sleep 0.4
  done
  fail "'$pattern' did not appear in $name (see $out/state-$name.txt)"
}
main_window() { xdotool search --sync --onlyvisible --name '^Quarrow$' | head -n1; }
# Keys go to the main window: it gets the input focus first (there is no window manager).
keys() {
  xdotool windowfocus --sync "$(main_window)" 2>/dev/null || xdotool windowfocus "$(main_window)"
  sleep 0.3
  xdotool key --delay 150 "$@"
}
click_control() { # <control id> [button]
  local at
  at=$(sed -n "s/^controlat=$1|//p" "$out/state-$2.txt" | head -n1)
  [ -n "$at" ] || fail "control $1 is not in $2"
  xdotool mousemove --sync "${at%,*}" "${at#*,}" click "${3:-1}"
}

# Up to two minutes: a sanitized build on a loaded machine starts slowly.
timeout 120 xdotool search --sync --onlyvisible --name '^Quarrow$' >/dev/null || fail "no main window appeared"
wait_for started 120 '^control=1044\|.*\|Ready\.\.\.$'
log "the main window is up and ready"

# The program ends by itself; its own exit status is 0.
clean_end() {
  for _ in $(seq 1 600); do kill -0 "$qpid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$qpid" 2>/dev/null && fail "the program did not end after $1"
  wait "$qpid"
  local rc=$?
  [ "$rc" -eq 0 ] || fail "the program ended with status $rc"
  [ "$(setting started)" = 0 ] || fail "the stored 'started' flag is '$(setting started)' after a clean exit"
  log "the program ended cleanly through $1"
}
quit_by_menu() {
  # File (its access key), then the last item: Quit.
  keys alt+f Up Return
  clean_end "File > Quit"
}

case "$step" in
  quit)
    grep -q '^commands=.*32772' "$out/state-started.txt" || fail "File > Quit has no handler"
    quit_by_menu
    ;;
  keyboard)
    # The tree has the focus first; Tab goes on through the buttons in their row.
    grep -q '^focus=1005$' "$out/state-started.txt" || fail "the tree does not have the focus at the start"
    order=(1093 1094 1098 1077 1097 1051 2 1005)
    for i in "${!order[@]}"; do
      keys Tab
      snap "tab-$i"
      grep -q "^focus=${order[$i]}\$" "$out/state-tab-$i.txt" ||
        fail "Tab $((i + 1)) moved the focus to $(sed -n 's/^focus=//p' "$out/state-tab-$i.txt"), not ${order[$i]}"
    done
    keys Return
    snap after-enter
    kill -0 "$qpid" 2>/dev/null || fail "Enter ended the program"
    keys Escape
    clean_end "Escape"
    ;;
  settings)
    grep -qE '^commands=(.*,)?32779(,|$)' "$out/state-started.txt" ||
      skip "File > Settings has no handler in this build"
    keys alt+f Return
    timeout 30 xdotool search --sync --onlyvisible --name '^Settings$' >/dev/null || fail "the settings sheet did not open"
    wait_for settings-open 20 '^window=Settings$'
    grep -q '^item=Network$' "$out/state-settings-open.txt" || fail "the sheet's page tree lacks the Network page"
    # Enter on the sheet is its OK button.
    xdotool windowfocus --sync "$(xdotool search --onlyvisible --name '^Settings$' | head -n1)"
    xdotool key Return
    for _ in $(seq 1 100); do
      xdotool search --onlyvisible --name '^Settings$' >/dev/null 2>&1 || break
      sleep 0.2
    done
    xdotool search --onlyvisible --name '^Settings$' >/dev/null 2>&1 && fail "Enter did not close the settings sheet"
    snap settings-closed
    [ "$(setting csSelectedDeviceName)" = lo ] || fail "OK changed the adapter to '$(setting csSelectedDeviceName)'"
    log "the settings sheet opened and closed with OK"
    quit_by_menu
    ;;
  discovery)
    click_control 1093 started
    timeout 30 xdotool search --sync --onlyvisible --name '^Discover$' >/dev/null || fail "the Discover dialog did not open"
    xdotool windowfocus --sync "$(xdotool search --onlyvisible --name '^Discover$' | head -n1)"
    xdotool key Return
    for d in "${devices[@]}"; do wait_for discovered 120 "^item=.*device: $d"; done
    wait_for discovered 120 '^item=.*analog_input: 2'
    wait_for discovered 60 '^control=1044\|.*\|Ready\.\.\.$'
    log "discovery found every device"
    quit_by_menu
    ;;
  read-write)
    # The tree is filled by a discovery first.
    click_control 1093 started
    timeout 30 xdotool search --sync --onlyvisible --name '^Discover$' >/dev/null || fail "the Discover dialog did not open"
    xdotool key Return
    wait_for discovered 120 '^item=.*analog_input: 1'
    # Expand down to the first analog input and open its context menu.
    at=$(sed -n 's/^itemat=\([0-9,]*\)|.*analog_input: 1.*/\1/p' "$out/state-discovered.txt" | head -n1)
    [ -n "$at" ] || fail "the first analog input is not shown in the tree"
    xdotool mousemove --sync "${at%,*}" "${at#*,}" click 1 click 3
    sleep 1
    # Advanced > Write Property; the dialog takes the value, priority 8 is its default.
    xdotool key --delay 200 Up Right Up Return
    timeout 30 xdotool search --sync --onlyvisible --name '^Write' >/dev/null || fail "the write dialog did not open"
    xdotool type --delay 100 "72.5"
    xdotool key Return
    wait_for written 60 '^item=.*present_value: 72\.5'
    log "72.5 written with priority 8 and read back"
    quit_by_menu
    ;;
  monitor)
    click_control 1093 started
    xdotool key Return
    wait_for discovered 120 '^item=.*analog_input: 1'
    at=$(sed -n 's/^itemat=\([0-9,]*\)|.*analog_input: 1.*/\1/p' "$out/state-discovered.txt" | head -n1)
    xdotool mousemove --sync "${at%,*}" "${at#*,}" click 1 click 3
    sleep 1
    xdotool key --delay 200 Up Up Up Return
    snap added
    click_control 1077 added
    wait_for monitor 30 '^window=Monitor list'
    wait_for monitor-refreshed 30 '^window=Monitor list'
    log "the object is in the monitor list"
    quit_by_menu
    ;;
  reports)
    click_control 1093 started
    xdotool key Return
    wait_for discovered 120 '^item=.*analog_input: 1'
    click_control 1098 discovered
    xdotool key Return
    for _ in $(seq 1 600); do [ -f "$docs/reports/index.htm" ] && break; sleep 0.1; done
    [ -f "$docs/reports/index.htm" ] || fail "no report index was written"
    snap reported
    log "the reports and their index were written"
    quit_by_menu
    ;;
esac
echo "screenshots and window descriptions in $out"
