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
#               simulated device and its objects; Escape then asks before quitting,
#               Return answers No and the tree stays, Escape and Yes end the program;
#   read-write  Read Property from the tree's context menu places the device's value,
#               changed behind the program's back, in the tree; Write (priority 8)
#               from the same menu, the written value read back into the tree;
#   monitor     an object added to the monitor list from the context menu, shown
#               in the monitor list window, a property column chosen and refreshed;
#   reports     Report ("Use current data") writes the reports and their index, which
#               goes to the desktop's opener (a stand-in here that records it);
#   ip-address  in the Who-Is dialog, "Broadcast" unticked by a click in its box's
#               middle, the address field clicked, and the pre-filled 255.255.255.255
#               typed over key by key: the field shows the address typed, plainly dotted;
#   stacking    with a window manager (openbox) running: the monitor list and the
#               network statistics stay above the main window when it is activated
#               (the X server's stacking order), and the monitor list's button brings
#               the open list back in front of the statistics;
#   ip-field    the Who-Is dialog's IP address field, starting with the focus already
#               in it, typed by real keys and clicks: after a click that follows the
#               focus, after a second click, in a full field, over 255, by a middle-click
#               paste of the X selection (an address, and a text that is none), and a
#               partly filled field sent: each ends with exactly the address typed, which
#               the field's model holds too, or with a refusal (a counted beep, a message);
#   ip-read-property  Read Property opened from the tree: the focus is in the IP address
#               field filled from the item, and an address typed replaces it;
#   box-focus   with openbox running, keys only answer the boxes and dialogs: the
#               monitor list's "The file has been saved."/"...loaded." boxes (each
#               closed by Return, and the loaded one by Escape too), a box that
#               follows another; each gives the keyboard back to its window when it
#               closes, and the File menu then opens with one key;
#   chooser-focus  with openbox running and keys alone, the monitor list opened, its
#               property chooser opened and closed by Escape, then by Enter (OK): each time the
#               keyboard goes back to the monitor list, and the next Escape closes
#               the list, not the program, which goes on with the keyboard in the
#               main window;
#   monitor-keyboard  with openbox running, the monitor list loaded with a row whose
#               column names a property its object does not have: the cell shows the
#               device's error, the error list comes up once without taking the
#               keyboard from the monitor list, and, closed, stays closed; the row
#               refreshed, it comes up a second time without the keyboard; closed
#               and the list loaded again, it comes up a third time under the open
#               "loaded" box, which keeps the keyboard and stays above it; the error
#               list activated, the keyboard goes on to the box, which answers Return;
#   locale      the desktop in German (LANG=de_DE.UTF-8, whose decimal mark is a
#               comma): the tree shows a REAL read from a device with a point, and
#               the write dialog's own proposal for a value is accepted and written;
#   write-refused  in the Write property dialog a value it refuses, sent with a click
#               on Send: after the message the keyboard is in the value field, so a
#               correction typed there and Return write the corrected value;
#   silent-device  with openbox running, the monitor list loaded with a row of a device
#               that answers and a row of one that hears every request and answers
#               none: the list's Settings chooser, opened while the list waits on
#               the silent device, leaves the screen within half a second of its
#               Escape, the keyboard goes back to the monitor list, which comes above
#               the error list that came up meanwhile (the first time beneath the open
#               chooser; where the silent device is no longer told, a skip says so),
#               and no "Quit Quarrow?" follows;
#               a box (the saved list's) closed under the error list does the same;
#               the answering device's row is read again and again while the
#               silent device's row waits;
#   refused-send  a Who-Is typed to 255.0.73.2, which the loopback-bound link cannot
#               send to: the error list tells it at once with the reason and the
#               address, the IP link stays up, and Discover then finds every device.
#   file-dialog  with openbox running, the monitor list reading a device's row: while
#               File > Load profile's dialog stays open for 10 s, the row is read on and
#               every one of 1,000 frames sent to the program's port meanwhile (100 a
#               second) is in packets.pkt before the dialog closes; the dialog's own box
#               ("File not found", a name typed that is no file) stops nothing either;
#   click-after-dialog  with openbox running, the error list up without the keyboard
#               (a monitor list row the device answers with an error): File > Settings
#               closed by Escape, and within the second after it the error list
#               clicked: the error list takes the keyboard and keeps it, and the next
#               Escape closes it, not the monitor list, with no "Quit Quarrow?".
# Each step acts in a window only once the state it needs shows (the window up, its
# fields filled, the menu open, the box with the keyboard), and every wait for a window
# asks again through X errors until its deadline.
# A program that setup.sh installs (Xvfb, xdotool, xprop, xev, openbox, localedef) and is missing makes
# the test a skip (exit 77), or a failure under CI (CI=true).
# Usage: qt_end_to_end.sh <step> <quarrow> <bacnet-sim> <artifact folder> <lsan suppressions>
set -u
step=$1
prog=$2
sim=$3
out=$4
supp=$5
source "$(dirname "$0")/../../require.sh"
source "$(dirname "$0")/xvfb.sh"

log() { echo "[$(date +%T)] $*"; }
fail() {
  echo "FAIL ($step): $*"
  [ -f "$out/quarrow.log" ] && tail -n 30 "$out/quarrow.log"
  exit 1
}

case "$step" in
  quit | keyboard | settings | discovery | read-write | monitor | reports | ip-address | stacking) ;;
  ip-field | ip-read-property | box-focus | chooser-focus | locale | write-refused | monitor-keyboard) ;;
  refused-send | silent-device | file-dialog | click-after-dialog) ;;
  *) echo "unknown step $step" >&2; exit 2 ;;
esac
require_program Xvfb "the program cannot be started without a display"
require_program xdotool "the program cannot be driven with real input events"
[ -x "$sim" ] || fail "bacnet-sim is not built ($sim)"
if [ "$step" = locale ]; then
  require_program localedef "the German locale, with its decimal comma, is made for the test"
fi
with_wm() {
  [ "$step" = stacking ] || [ "$step" = box-focus ] || [ "$step" = chooser-focus ] ||
    [ "$step" = monitor-keyboard ] || [ "$step" = silent-device ] || [ "$step" = file-dialog ] ||
    [ "$step" = click-after-dialog ]
}
if with_wm; then
  require_program openbox "the windows' stacking and focus need a window manager"
  require_program xprop "the X server's stacking order cannot be read"
fi
if [ "$step" = silent-device ]; then
  require_program xev "the moment a window takes a key and leaves the screen cannot be seen"
fi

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
# Its keys do not repeat (-r): on a busy machine xdotool may hold a key down long
# enough for the server to repeat it, and "10.0.0.1" typed would show "10.000.0.1".
start_xvfb "$out" -screen 0 1400x1000x24 -r || fail "Xvfb did not start (see $out/xvfb.log)"
pids+=("$XVFB_PID")
if with_wm; then
  # A window manager of its own on this display; it announces itself on the root window.
  # On a busy machine the display can go away before openbox reaches it: then a
  # fresh server, and openbox again, twice at most.
  wm_up=false
  for try in 1 2 3; do
    openbox --sm-disable >>"$out/openbox.log" 2>&1 &
    wm_pid=$!
    for _ in $(seq 1 100); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && { wm_up=true; break; }
      kill -0 "$wm_pid" 2>/dev/null || break
      sleep 0.1
    done
    $wm_up && break
    kill "$wm_pid" 2>/dev/null
    wait "$wm_pid" 2>/dev/null
    echo "try $try: openbox did not start on $DISPLAY" >>"$out/openbox.log"
    if ! xwininfo -root >/dev/null 2>&1; then
      kill "$XVFB_PID" 2>/dev/null
      wait "$XVFB_PID" 2>/dev/null
      start_xvfb "$out" -screen 0 1400x1000x24 -r || fail "Xvfb did not start (see $out/xvfb.log)"
      pids+=("$XVFB_PID")
    fi
  done
  pids+=("$wm_pid")
  $wm_up || fail "openbox did not start: $(cat "$out/openbox.log")"
fi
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
# A device that hears every request and answers none (step silent-device).
if [ "$step" = silent-device ]; then
  "$sim" --address 127.0.0.5 --port "$port" --instance 1005 --name "Silent Device" --ai 1 --silent \
    >"$out/sim-1005.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 100); do grep -q "ready" "$out/sim-1005.log" 2>/dev/null && break; sleep 0.1; done
  grep -q "ready" "$out/sim-1005.log" || fail "the silent bacnet-sim did not start: $(cat "$out/sim-1005.log")"
fi
for d in "${devices[@]}"; do
  for _ in $(seq 1 100); do grep -q "ready" "$out/sim-$d.log" 2>/dev/null && break; sleep 0.1; done
  grep -q "ready" "$out/sim-$d.log" || fail "bacnet-sim $d did not start: $(cat "$out/sim-$d.log")"
done

# Devices bound to their own loopback addresses never see a broadcast: a relay takes
# what the program broadcasts on the port and hands it to every device by unicast,
# sent from the program's own address and port, so each answers the program.
python3 - "$port" "${devices[@]}" >"$out/relay.log" 2>&1 <<'RELAY' &
import select, socket, sys
port = int(sys.argv[1])
targets = ["127.0.0.%d" % (i + 2) for i in range(len(sys.argv) - 2)]
def bound(address):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind((address, port))
    return s
inbound, outbound = bound("255.255.255.255"), bound("127.0.0.1")
print("relay ready", flush=True)
while True:
    ready, _, _ = select.select([inbound, outbound], [], [])
    if outbound in ready:
        outbound.recv(2048)  # the program reads its port by capture
    if inbound in ready:
        datagram = inbound.recv(2048)
        for target in targets:
            outbound.sendto(datagram, (target, port))
RELAY
pids+=($!)
for _ in $(seq 1 100); do grep -q "relay ready" "$out/relay.log" 2>/dev/null && break; sleep 0.1; done
grep -q "relay ready" "$out/relay.log" || fail "the broadcast relay did not start: $(cat "$out/relay.log")"

# Writes $1 into the present value of analog output 1 of device 1001 (127.0.0.2) at
# priority 16, behind the program's back, and waits until the device has logged it.
write_behind() {
  python3 - "$port" "$1" <<'WRITE' || fail "the write behind the program's back could not be sent"
import socket, struct, sys
port, value = int(sys.argv[1]), float(sys.argv[2])
# WriteProperty of analog output 1's present_value: a REAL at priority 16.
apdu = bytes([0x00, 0x05, 0xEE, 0x0F, 0x0C]) + struct.pack(">I", (1 << 22) | 1)
apdu += bytes([0x19, 0x55, 0x3E, 0x44]) + struct.pack(">f", value) + bytes([0x3F, 0x49, 0x10])
npdu = bytes([0x01, 0x04]) + apdu
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("127.0.0.1", 0))
s.sendto(bytes([0x81, 0x0A]) + struct.pack(">H", 4 + len(npdu)) + npdu, ("127.0.0.2", port))
WRITE
  for _ in $(seq 1 100); do
    grep -q 'write-property .* object=1,1 property=85 priority=16' "$out/sim-1001.log" && return 0
    sleep 0.1
  done
  fail "device 1001 did not log the write made behind the program's back: $(tail -n 3 "$out/sim-1001.log")"
}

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
# The monitor list's one property column (step monitor-keyboard): present_value.
if [ "$step" = monitor-keyboard ] || [ "$step" = silent-device ] || [ "$step" = file-dialog ] ||
  [ "$step" = click-after-dialog ]; then
  printf "# List of properties that appear on Quarrow's monitor list\r\n85,\r\n" >"$docs/monitorListSettings.txt"
fi
setting() { iconv -f UTF-16 -t UTF-8 "$docs/Settings.xml" | sed -n "s/.*name=\"$1\" value=\"\([^\"]*\)\".*/\1/p"; }

# ---- the desktop's opener: a stand-in that records what it was asked to open ----
mkdir -p "$out/bin"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >>"%s/opened.txt"\n' "$out" >"$out/bin/xdg-open"
chmod +x "$out/bin/xdg-open"
export PATH="$out/bin:$PATH"

# ---- the desktop's language: German, made in the test's home (step locale) ----
if [ "$step" = locale ]; then
  mkdir -p "$HOME/locale"
  localedef -c -i de_DE -f UTF-8 "$HOME/locale/de_DE.UTF-8" >"$out/localedef.log" 2>&1
  [ -d "$HOME/locale/de_DE.UTF-8" ] || fail "localedef made no de_DE.UTF-8 locale: $(cat "$out/localedef.log")"
  export LOCPATH="$HOME/locale" LANG=de_DE.UTF-8
  unset LC_ALL LC_NUMERIC
  [ "$(python3 -c 'import locale; locale.setlocale(locale.LC_ALL, ""); print(locale.str(2.5))')" = "2,5" ] ||
    fail "the German locale made has no decimal comma"
fi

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
# ---- windows by name ----
# The visible windows whose names match $1, one id a line (status 1: none). xdotool
# dies of an X error (BadWindow) when a window goes while it walks the window tree:
# it is asked again then, for up to 10 seconds, as a failed answer says nothing of
# the window looked for.
windows_named() {
  local found deadline=$((SECONDS + 10))
  while :; do
    found=$(xdotool search --onlyvisible --name "$1" 2>&1)
    case $found in
      *"X Error"* | *BadWindow*) [ "$SECONDS" -lt "$deadline" ] && { sleep 0.1; continue; } ;;
    esac
    grep -E '^[0-9]+$' <<<"$found"
    return
  done
}
# Waits (at most $2 seconds, 30 by default) until a window whose whole name matches
# $1 shows, through any X error meanwhile, and prints its id.
window_id() {
  local id deadline=$((SECONDS + ${2:-30}))
  while :; do
    id=$(windows_named "^$1\$" | head -n1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.2
  done
}
wait_window() { window_id "$1" "${2:-30}" >/dev/null || fail "'$1' did not open within ${2:-30} s"; }
# Gives the input focus to the window named $1 (there may be no window manager).
focus_window() {
  local id
  id=$(window_id "$1") || fail "'$1' did not open"
  xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id" 2>/dev/null
}
main_window() { window_id Quarrow; }
# Keys go to the main window: it gets the input focus first (there is no window manager).
keys() {
  focus_window Quarrow
  sleep 0.3
  xdotool key --delay 150 "$@"
}
# Puts the pointer at $1,$2. xdotool's --sync waits until the pointer has moved, so a
# move to where it already is would wait some 15 seconds for nothing: it is left out.
point_at() {
  local here
  here=$(xdotool getmouselocation --shell | awk -F= '$1 == "X" { x = $2 } $1 == "Y" { y = $2 } END { print x "," y }')
  [ "$here" = "$1,$2" ] || xdotool mousemove --sync "$1" "$2"
}
click_control() { # <control id> [button]
  local at
  at=$(sed -n "s/^controlat=$1|//p" "$out/state-$2.txt" | head -n1)
  [ -n "$at" ] || fail "control $1 is not in $2"
  point_at "${at%,*}" "${at#*,}"
  xdotool click "${3:-1}"
}

# Discover (button), every kind of item ticked in the dialog, OK: waits until the tree
# holds every device and its objects and the walk has ended.
discover() {
  click_control 1093 started
  wait_window "Discover"
  # Its fields are filled a moment after it shows: the boxes are clicked after that.
  wait_for discover-dialog 20 '^control=1100\|[^|]*\|[^|]*\|[0-9]+$'
  for id in 1089 1090 1091; do click_control $id discover-dialog; done
  snap discover-ticked
  for id in 1089 1090 1091; do
    grep -qx "check=$id|1" "$out/state-discover-ticked.txt" || fail "the click did not tick check box $id"
  done
  focus_window "Discover"
  xdotool key Return
  for d in "${devices[@]}"; do wait_for discovered 120 "^item=.*device: $d "; done
  for kind in "analog_input: 1" "analog_input: 2" "analog_output: 2" "binary_input: 2" "binary_value: 2"; do
    wait_count discovered 120 "^item=\t\t\t$kind  \\(" "${#devices[@]}"
  done
  wait_count discovered 120 '^item=\t\t\tanalog_input: 4  \(' 1
  wait_count discovered 120 '^item=\t\t\t\tpresent_value: ' 25
  wait_for discovered 120 '^control=1044\|.*\|Ready\.\.\.$'
}
# Waits (at most $2 seconds) until the state named $1 holds at least $4 lines matching $3.
wait_count() {
  local name=$1 seconds=$2 pattern=$3 count=$4
  for _ in $(seq 1 $((seconds * 2))); do
    snap "$name"
    [ "$(grep -cP "$pattern" "$out/state-$name.txt")" -ge "$count" ] && return 0
    sleep 0.4
  done
  fail "fewer than $count lines like '$pattern' in $name (see $out/state-$name.txt)"
}
# Clicks the control $2 of the window titled $1 as the state named $3 shows it.
click_in() {
  local at
  at=$(awk -v w="window=$1" -v c="controlat=$2|" '$0 == w { inside = 1; next } /^window=/ { inside = 0 }
         inside && index($0, c) == 1 { print substr($0, length(c) + 1); exit }' "$out/state-$3.txt")
  [ -n "$at" ] || fail "control $2 of '$1' is not in $3"
  point_at "${at%,*}" "${at#*,}"
  xdotool click 1
}
# Clicks (button $3, default 1) the tree item shown in the state named $1 whose text starts with $2.
click_item() {
  local at
  at=$(awk -v t="$2" 'index($0, "itemat=") == 1 { p = index($0, "|")
         if (index(substr($0, p + 1), t) == 1) { print substr($0, 8, p - 8); exit } }' "$out/state-$1.txt")
  [ -n "$at" ] || fail "no item '$2' is shown in the tree in $1"
  point_at "${at%,*}" "${at#*,}"
  xdotool click "${3:-1}"
}
# Walks down the tree as a user does: each item on the way clicked and opened with the
# Right key, the last one clicked and so selected. Arguments: the starts of their texts.
open_path() {
  local n=0
  for text in "$@"; do
    n=$((n + 1))
    snap "path-$n"
    click_item "path-$n" "$text"
    sleep 0.3
    [ "$n" -eq $# ] || { xdotool key Right; sleep 0.5; }
  done
}
# Write property from the context menu of the selected value: waits until the dialog
# is up and its value field (1074) filled from the item, as the state write-dialog shows.
write_dialog() {
  context_menu selected-value
  xdotool key --delay 200 Up Up Up Return
  wait_window "Write property"
  # The dialog's window is up a moment before its fields are filled: wait for both.
  wait_for write-dialog 20 '^window=Write property$'
  for _ in $(seq 1 40); do
    grep -qE '^control=1074\|[^|]*\|[^|]*\|.+' "$out/state-write-dialog.txt" && break
    sleep 0.5
    snap write-dialog
  done
  grep -qE '^control=1074\|[^|]*\|[^|]*\|.+' "$out/state-write-dialog.txt" ||
    fail "the write dialog's value field was not filled from the item"
}
# A right click on the tree's current item; the state named $1 shows where it is.
# Returns once the context menu is up (the state "$1-menu" shows it).
context_menu() {
  local at
  snap "$1"
  at=$(sed -n 's/^currentat=\([0-9,]*\)|.*/\1/p' "$out/state-$1.txt" | head -n1)
  [ -n "$at" ] || fail "the tree's current item is not on the screen in $1"
  point_at "${at%,*}" "${at#*,}"
  xdotool click 3
  wait_for "$1-menu" 20 '^popup='
}
# Advanced > Read Property from the context menu that is up: the submenu opened (its
# first item, Who Is, chosen), then its second item.
advanced_read_property() {
  xdotool key --delay 200 Up Right
  wait_for advanced-menu 20 '^popup=Who Is\|Read Property\|'
  xdotool key --delay 200 Down Return
}
# Waits until the Read Property dialog is up and filled in from the item: device 1001
# at 127.0.0.2, analog output 1, present_value (the state read-dialog shows it).
read_dialog() {
  wait_window "Read Property"
  wait_for read-dialog 20 '^control=1041\|.*\|127\.0\.0\.2$'
  local id value
  for value in "1009|1001" "1002|1" "1005|present_value.*"; do
    id=${value%%|*}
    grep -qE "^control=$id\|[^|]*\|[^|]*\|${value#*|}\$" "$out/state-read-dialog.txt" ||
      fail "the Read Property dialog shows '$(sed -n "s/^control=$id|[^|]*|[^|]*|//p" "$out/state-read-dialog.txt")' in control $id, not ${value#*|}"
  done
}

# Up to two minutes: a sanitized build on a loaded machine starts slowly.
wait_window "Quarrow" 120
wait_for started 120 '^control=1044\|.*\|Ready\.\.\.$'
log "the main window is up and ready"

# The top-level windows from the bottom of the stack to the top, by name, one a line.
stacking_order() {
  local id
  for id in $(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/^[^#]*# //; s/,//g'); do
    xdotool getwindowname "$id" 2>/dev/null || echo "?"
  done
}
# The place of the window named $1 in the stacking order saved in the file $2 (1: bottom).
stack_place() { grep -nxF "$1" "$2" | head -n1 | cut -d: -f1; }
# Moves the window named $1 to the right of the main window, clear of its buttons.
move_aside() {
  local main_geometry x
  main_geometry=$(xdotool getwindowgeometry --shell "$(main_window)")
  x=$(($(sed -n 's/^X=//p' <<<"$main_geometry") + $(sed -n 's/^WIDTH=//p' <<<"$main_geometry") + 30))
  xdotool windowmove --sync "$(window_id "$1")" "$x" "$2" 2>/dev/null ||
    xdotool windowmove "$(window_id "$1")" "$x" "$2"
  sleep 0.5
}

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

# ---- the IP address field ----
# What the state named $2 shows of the IP address field $1: the text on the screen, the
# model's address with the count of its filled numbers ("127.0.94.5|4"), and how many
# keys the field has refused.
# Advanced > Who Is with Broadcast unticked and the keyboard in its IP address field.
open_who_is_address() {
  keys alt+a Return
  wait_window "Who Is"
  wait_for who-is 20 '^control=1119\|.*\|255\.255\.255\.255$'
  grep -qx 'check=1088|1' "$out/state-who-is.txt" || fail "Broadcast is not ticked when the dialog opens"
  # A click in the middle of the box's rectangle, clear of its short label.
  click_control 1088 who-is
  wait_for who-is-unticked 20 '^check=1088\|0$'
  # The field takes the focus from another control by a click, as the operator gives it.
  click_control 1000 who-is-unticked
  wait_for who-is-elsewhere 20 '^focus=1000$'
  click_control 1119 who-is-elsewhere
  # Keys go to the dialog: without a window manager it needs the input focus given.
  focus_window "Who Is"
  sleep 0.3
}

ip_shown() { sed -n "s/^control=$1|[^|]*|[^|]*|//p" "$out/state-$2.txt" | head -n1; }
ip_model() { sed -n "s/^ipaddress=$1|//p" "$out/state-$2.txt" | head -n1; }
ip_refused() { sed -n "s/^refused=$1|//p" "$out/state-$2.txt" | head -n1; }
# Types $3 into the field $1 (its window has the keyboard) and expects exactly that
# address on the screen and in the model, with no key refused; $2 names the state.
# (The keys are taken as the program gets to them: the field is asked again until it
# shows what it should, for up to 10 seconds.)
type_address() {
  local id=$1 name=$2 typed=$3 before
  snap "$name-before"
  before=$(ip_refused "$id" "$name-before")
  xdotool type --delay 120 "$typed"
  for _ in $(seq 1 50); do
    snap "$name"
    [ "$(ip_shown "$id" "$name")" = "$typed" ] && break
    sleep 0.2
  done
  [ "$(ip_shown "$id" "$name")" = "$typed" ] ||
    fail "$name: the field shows '$(ip_shown "$id" "$name")' after typing $typed"
  [ "$(ip_model "$id" "$name")" = "$typed|4" ] ||
    fail "$name: the field's model holds '$(ip_model "$id" "$name")' after typing $typed"
  [ "$(ip_refused "$id" "$name")" = "$before" ] || fail "$name: a key of $typed was refused"
}
# Types $3 into the field $1 and expects at least one key refused, the screen showing $4
# (when given) and the model holding what the screen shows.
type_refused() {
  local id=$1 name=$2 typed=$3 shown=${4:-} before
  snap "$name-before"
  before=$(ip_refused "$id" "$name-before")
  xdotool type --delay 120 "$typed"
  for _ in $(seq 1 50); do
    snap "$name"
    [ "$(ip_refused "$id" "$name")" -gt "$before" ] &&
      { [ -z "$shown" ] || [ "$(ip_shown "$id" "$name")" = "$shown" ]; } && break
    sleep 0.2
  done
  [ "$(ip_refused "$id" "$name")" -gt "$before" ] ||
    fail "$name: typing $typed ended with '$(ip_shown "$id" "$name")' and no refusal"
  [ -z "$shown" ] || [ "$(ip_shown "$id" "$name")" = "$shown" ] ||
    fail "$name: the field shows '$(ip_shown "$id" "$name")', not $shown"
  ip_agrees "$id" "$name"
}
# Takes the state named $2 once the field $1 has refused more keys than $3, or after
# 10 seconds (the caller says what was expected).
snap_refused() {
  for _ in $(seq 1 50); do
    snap "$2"
    [ "$(ip_refused "$1" "$2")" -gt "$3" ] 2>/dev/null && return 0
    sleep 0.2
  done
}
# The model holds the address the field $1 shows in the state named $2.
ip_agrees() {
  local shown model
  shown=$(ip_shown "$1" "$2")
  model=$(ip_model "$1" "$2")
  python3 - "$shown" "$model" <<'AGREE' || fail "$2: the field shows '$shown' but its model holds '$model'"
import sys
shown, model = sys.argv[1], sys.argv[2]
fields = shown.split(".")
address, filled = model.split("|")
ok = len(fields) == 4 and all(f == "" or (f.isdigit() and int(f) < 256) for f in fields)
ok = ok and int(filled) == sum(1 for f in fields if f)
ok = ok and (int(filled) == 0 or [int(f or 0) for f in fields] == [int(o) for o in address.split(".")])
sys.exit(0 if ok else 1)
AGREE
}
# The message boxes open now (titled as the program, beside the main window), one a line.
boxes() { windows_named '^Quarrow$' | grep -vx "$main_id"; }
wait_box() { # <what it answers>
  for _ in $(seq 1 100); do [ -n "$(boxes)" ] && return 0; sleep 0.2; done
  fail "no message box came for $1"
}
# Waits until a message box has the keyboard, as the window manager says ($1: what it answers).
expect_box_active() {
  local id=""
  for _ in $(seq 1 100); do
    id=$(xdotool getactivewindow 2>/dev/null)
    [ -n "$id" ] && boxes | grep -qx "$id" && return 0
    sleep 0.2
  done
  fail "no message box has the keyboard for $1: it is with '$(xdotool getwindowname "$id" 2>/dev/null)'"
}
wait_no_box() { # <key that answered it>
  for _ in $(seq 1 50); do [ -z "$(boxes)" ] && return 0; sleep 0.2; done
  fail "the message box stayed open after $1"
}
wait_gone() {
  for _ in $(seq 1 50); do windows_named "^$1\$" >/dev/null || return 0; sleep 0.2; done
  fail "'$1' stayed open after $2"
}
# The window that has the keyboard, as the window manager says, is named $1 (Quarrow:
# the main window, not a message box of the same name).
expect_active() {
  local name="" id
  for _ in $(seq 1 25); do
    id=$(xdotool getactivewindow 2>/dev/null)
    name=$(xdotool getwindowname "$id" 2>/dev/null)
    if [ "$1" = Quarrow ]; then [ "$id" = "$main_id" ] && return 0
    elif [ "$name" = "$1" ]; then return 0; fi
    sleep 0.2
  done
  [ "$name" = Quarrow ] && [ "$id" != "$main_id" ] && name="a message box"
  fail "the keyboard is with '${name:-no window}', not '$1', $2"
}

ip_field_step() {
  main_id=$(main_window)
  keys alt+a Return
  wait_window "Who Is"
  wait_for who-is 20 '^control=1119\|.*\|255\.255\.255\.255$'
  # Unticking Broadcast moves the focus into the field, its address all selected.
  click_control 1088 who-is
  wait_for unticked 20 '^check=1088\|0$'
  grep -qx 'focus=1119' "$out/state-unticked.txt" || fail "unticking Broadcast left the focus with $(sed -n 's/^focus=//p' "$out/state-unticked.txt")"
  focus_window "Who Is"
  sleep 0.3
  # A click into it now is the click that finds it focused: the selection holds.
  click_control 1119 unticked
  type_address 1119 after-click 127.0.94.5
  # A second click places the caret (after the address): the digits that follow
  # cannot make an address there and are refused.
  click_control 1119 after-click
  type_refused 1119 second-click 127.0.95.3
  # A full last field takes no more digits.
  xdotool key ctrl+a
  type_address 1119 full 1.2.3.255
  xdotool key End
  type_refused 1119 full-more 7 1.2.3.255
  # A number over 255 is refused, not turned into another number.
  xdotool key ctrl+a
  type_refused 1119 over-255 256 25...
  # The X selection pasted with the middle button: an address replaces the field's,
  # any other text is refused. Selecting the whole field makes it the X selection.
  xdotool key ctrl+a
  type_address 1119 to-select 127.0.93.4
  xdotool key ctrl+a
  type_address 1119 typed-over 10.0.0.1
  click_control 1119 typed-over 2
  wait_for pasted 20 '^ipaddress=1119\|127\.0\.93\.4\|4$'
  [ "$(ip_shown 1119 pasted)" = 127.0.93.4 ] || fail "the middle-click paste shows '$(ip_shown 1119 pasted)'"
  # A word of the APDU type, selected by a double click, is no address.
  at=$(sed -n 's/^controlat=1000|//p' "$out/state-pasted.txt" | head -n1)
  point_at "${at%,*}" "${at#*,}"
  xdotool click --repeat 2 --delay 80 1
  sleep 0.5
  snap word-selected
  click_control 1119 word-selected 2
  snap_refused 1119 word-pasted "$(ip_refused 1119 word-selected)"
  [ "$(ip_refused 1119 word-pasted)" -gt "$(ip_refused 1119 word-selected)" ] ||
    fail "the middle-click paste of a word was not refused; the field shows '$(ip_shown 1119 word-pasted)'"
  [ "$(ip_shown 1119 word-pasted)" = 127.0.93.4 ] || fail "the pasted word left '$(ip_shown 1119 word-pasted)' in the field"
  ip_agrees 1119 word-pasted
  # The line edit's own keys are held to the field's form too: deleting the word
  # before the caret would leave no address.
  xdotool key ctrl+BackSpace
  snap_refused 1119 word-deleted "$(ip_refused 1119 word-pasted)"
  [ "$(ip_refused 1119 word-deleted)" -gt "$(ip_refused 1119 word-pasted)" ] ||
    fail "deleting the word was not refused; the field shows '$(ip_shown 1119 word-deleted)'"
  [ "$(ip_shown 1119 word-deleted)" = 127.0.93.4 ] || fail "deleting the word left '$(ip_shown 1119 word-deleted)'"
  # A partly filled address sent: a message says so and the dialog stays for the rest.
  focus_window "Who Is"
  sleep 0.3
  xdotool key ctrl+a
  xdotool type --delay 120 "127.0.94."
  xdotool key Return
  wait_box "a partly filled address sent"
  xdotool windowfocus --sync "$(boxes | head -n1)"
  xdotool key Return
  wait_no_box Return
  windows_named '^Who Is$' >/dev/null || fail "the Who-Is was sent with a partly filled address"
  focus_window "Who Is"
  sleep 0.3
  snap partly
  [ "$(ip_shown 1119 partly)" = 127.0.94. ] || fail "the refused address became '$(ip_shown 1119 partly)'"
  xdotool type --delay 120 "5"
  wait_for finished 10 '^ipaddress=1119\|127\.0\.94\.5\|4$'
  [ "$(ip_model 1119 finished)" = "127.0.94.5|4" ] || fail "the address finished after the message is '$(ip_model 1119 finished)'"
  xdotool key Escape
  wait_gone "Who Is" Escape
  log "every way of typing into the IP address field ends with the address typed or a refusal"
  quit_by_menu
}

ip_read_property_step() {
  discover
  open_path "BACnet IP" "Network: 0 " "device: 1001 " "analog_output: 1 " "present_value: "
  context_menu selected-value
  # Advanced > Read Property, filled in from the item: the focus is in its IP address field.
  advanced_read_property
  read_dialog
  focus_window "Read Property"
  sleep 0.5
  snap read-focused
  grep -qx 'focus=1041' "$out/state-read-focused.txt" ||
    fail "the Read Property dialog opened with the focus on $(sed -n 's/^focus=//p' "$out/state-read-focused.txt"), not its IP address field"
  type_address 1041 read-typed 127.0.0.3
  xdotool key Escape
  wait_gone "Read Property" Escape
  log "an address typed into Read Property's focused field replaces the item's"
  quit_by_menu
}

# The monitor list's Load (its button as the state named $2 shows it) with the file $1,
# typed into the file dialog; returns once the "loaded" box is up.
load_list() {
  click_in "Monitor list" 5 "$2"
  wait_window "Open"
  expect_active Open "when the file dialog opened"
  xdotool key ctrl+a
  xdotool type --delay 50 "$1"
  xdotool key Return
  wait_box "the loaded list"
  expect_box_active "the loaded list"
}

box_focus_step() {
  # Every box and dialog here is answered with keys alone: the window manager must
  # have given it the keyboard, and its window must have the keyboard back after it.
  main_id=$(main_window)
  expect_active Quarrow "when the program has started"
  click_control 1077 started
  wait_window "Monitor list"
  expect_active "Monitor list" "when it opened"
  snap list
  local file="$out/list.xml"
  click_in "Monitor list" 6 list
  wait_window "Save As"
  expect_active "Save As" "when the file dialog opened"
  sleep 0.5
  xdotool key ctrl+a
  xdotool type --delay 50 "$file"
  xdotool key Return
  wait_box "the saved list"
  expect_box_active "the saved list"
  xdotool key Return
  wait_no_box "Return"
  [ -s "$file" ] || fail "the monitor list was not saved to $file"
  expect_active "Monitor list" "after the saved box closed"
  # The loaded list's box, closed by Return, then by Escape.
  for way in Return Escape; do
    snap "saved-$way"
    load_list "$file" "saved-$way"
    xdotool key "$way"
    wait_no_box "$way"
    expect_active "Monitor list" "after the loaded box closed with $way"
  done
  # Two boxes one after the other: a partly filled address sent twice from the Who-Is.
  xdotool windowactivate --sync "$(main_window)" 2>/dev/null || xdotool windowactivate "$(main_window)"
  expect_active Quarrow "when activated"
  xdotool key --delay 150 alt+a Return
  wait_window "Who Is"
  expect_active "Who Is" "when it opened"
  wait_for who-is 20 '^control=1119\|.*\|255\.255\.255\.255$'
  grep -qx 'check=1088|1' "$out/state-who-is.txt" || fail "Broadcast is not ticked when the dialog opens"
  click_control 1088 who-is
  wait_for who-is-unticked 20 '^check=1088\|0$'
  expect_active "Who Is" "after a click in it"
  grep -qx 'focus=1119' "$out/state-who-is-unticked.txt" || fail "unticking Broadcast left the focus elsewhere"
  xdotool type --delay 120 "127.0."
  for n in 1 2; do
    xdotool key Return
    wait_box "the partly filled address, time $n"
    expect_box_active "the partly filled address, time $n"
    xdotool key Return
    wait_no_box "Return, time $n"
    expect_active "Who Is" "after box $n closed"
  done
  xdotool key Escape
  wait_gone "Who Is" Escape
  expect_active Quarrow "after the Who-Is closed"
  # The File menu opens with one key, and its Settings with the next.
  xdotool key --delay 150 alt+f Return
  wait_window Settings
  expect_active Settings "when it opened"
  xdotool key Escape
  wait_gone Settings Escape
  expect_active Quarrow "after the settings closed"
  log "every box and dialog took the keyboard and gave it back"
  quit_by_menu
}

write_refused_step() {
  main_id=$(main_window)
  discover
  open_path "BACnet IP" "Network: 0 " "device: 1001 " "analog_output: 1 " "present_value: "
  write_dialog
  click_control 1074 write-dialog
  xdotool key ctrl+a
  xdotool type --delay 100 "72,5"
  sleep 0.3
  # Send with the mouse: the dialog refuses a comma.
  click_in "Write property" 1 write-dialog
  wait_box "the refused value"
  xdotool windowfocus --sync "$(boxes | head -n1)"
  xdotool key Return
  wait_no_box Return
  windows_named '^Write property$' >/dev/null || fail "the refused value closed the dialog"
  focus_window "Write property"
  sleep 0.5
  snap refused
  focus=$(awk '$0 == "window=Write property" { inside = 1; next } /^window=/ { inside = 0 }
         inside && index($0, "focus=") == 1 { print substr($0, 7); exit }' "$out/state-refused.txt")
  [ "$focus" = 1074 ] || fail "after the refusal the keyboard is on '$focus' in the dialog, not the value field (1074)"
  # The correction typed where the keyboard is replaces the refused text; Return sends it.
  xdotool type --delay 100 "72.5"
  xdotool key Return
  wait_for written 60 '^item=.*present_value: 72\.5'
  grep -q 'write-property .* object=1,1 property=85 priority=8 value=72.500' "$out/sim-1001.log" ||
    fail "72.5 was not written: $(grep write-property "$out/sim-1001.log")"
  log "after a refused value the keyboard is in the value field and the correction is written"
  quit_by_menu
}

# The window with the X input focus and the one the window manager calls active are
# both the one named $1 (Quarrow: the main window); up to 20 seconds on a busy machine.
expect_focus() {
  local active focused name
  for _ in $(seq 1 100); do
    active=$(xdotool getactivewindow 2>/dev/null)
    focused=$(xdotool getwindowfocus 2>/dev/null)
    if [ "$1" = Quarrow ]; then
      [ "$active" = "$main_id" ] && [ "$focused" = "$main_id" ] && return 0
    elif [ "$(xdotool getwindowname "$active" 2>/dev/null)" = "$1" ] &&
      [ "$(xdotool getwindowname "$focused" 2>/dev/null)" = "$1" ]; then
      return 0
    fi
    sleep 0.2
  done
  name=$(xdotool getwindowname "$focused" 2>/dev/null)
  [ "$name" = Quarrow ] && [ "$focused" != "$main_id" ] && name="a message box"
  fail "the keyboard is with '${name:-no window}', not '$1', $2"
}
# The control that has the focus in the window named $1, as the state named $2 shows it.
focus_in() {
  awk -v w="window=$1" '$0 == w { inside = 1; next } /^window=/ { inside = 0 }
       inside && index($0, "focus=") == 1 { print substr($0, 7); exit }' "$out/state-$2.txt"
}
# Tab walks the focus in the window named $1, which has the keyboard, to the control $2;
# each Tab is seen to move the focus before the next is typed.
tab_to() {
  local tabs=0 now before
  snap "tab-$2"
  now=$(focus_in "$1" "tab-$2")
  while [ "$now" != "$2" ]; do
    tabs=$((tabs + 1))
    [ "$tabs" -le 16 ] || fail "Tab did not bring the focus to control $2 in '$1'"
    before=$now
    xdotool key Tab
    for _ in $(seq 1 50); do
      snap "tab-$2"
      now=$(focus_in "$1" "tab-$2")
      [ "$now" != "$before" ] && break
      sleep 0.2
    done
  done
}

chooser_focus_step() {
  main_id=$(main_window)
  expect_active Quarrow "when the program has started"
  local columns="$docs/monitorListSettings.txt" way
  rm -f "$columns"
  for way in Escape Return; do
    # The main window's Monitor list button, then the list's Settings button, by keys.
    tab_to Quarrow 1077
    xdotool key space
    wait_window "Monitor list"
    expect_focus "Monitor list" "when it opened"
    tab_to "Monitor list" 1051
    xdotool key space
    wait_window Settings
    expect_focus Settings "when the chooser opened"
    wait_for "chooser-$way" 20 '^row=1082\|'
    xdotool key "$way"
    wait_gone Settings "$way"
    expect_focus "Monitor list" "after the chooser closed with $way"
    if [ "$way" = Return ]; then
      [ -f "$columns" ] || fail "Enter did not close the chooser with OK: no $columns"
    else
      [ -f "$columns" ] && fail "Escape closed the chooser with OK: $columns was written"
    fi
    # The next Escape is the list's: it closes, and the program goes on.
    xdotool key Escape
    wait_gone "Monitor list" "the Escape after the chooser's $way"
    for _ in $(seq 1 20); do
      kill -0 "$qpid" 2>/dev/null || fail "the Escape meant for the monitor list ended the program"
      sleep 0.1
    done
    expect_focus Quarrow "after the monitor list closed"
    log "the chooser closed with $way gave the keyboard back to the monitor list"
  done
  quit_by_menu
}

# The window named $1 is above the window named $2 in the X server's stacking order ($3: when).
above() {
  stacking_order >"$out/stacking-now.txt"
  local upper lower
  upper=$(stack_place "$1" "$out/stacking-now.txt")
  lower=$(stack_place "$2" "$out/stacking-now.txt")
  [ -n "$upper" ] && [ -n "$lower" ] && [ "$upper" -gt "$lower" ] ||
    fail "'$1' is not above '$2' $3: $(paste -sd, "$out/stacking-now.txt")"
}
# The present_value reads the device $1 has logged so far.
reads_of() { grep -c 'read-property .* object=0,1 property=85' "$out/sim-$1.log"; }

silent_device_step() {
  main_id=$(main_window)
  expect_active Quarrow "when the program has started"
  # Analog input 1 of device 1001, which answers, and of device 1005, which never does.
  local file="$out/rows.xml" row texts id
  printf '<list>\r\n' >"$file"
  for row in "127.0.0.2 1001" "127.0.0.5 1005"; do
    texts=("BACnet IP" NULL "${row% *}" "local area" "${row#* }" analog_input 1)
    printf '\t<row>\r\n' >>"$file"
    for id in "${!texts[@]}"; do printf "\t\t<col id='%s'>%s</col>\r\n" "$id" "${texts[$id]}" >>"$file"; done
    printf '\t</row>\r\n' >>"$file"
  done
  printf '</list>\r\n' >>"$file"
  click_control 1077 started
  wait_window "Monitor list"
  expect_focus "Monitor list" "when it opened"
  snap list
  load_list "$file" list
  xdotool key Return
  wait_no_box "Return"
  expect_focus "Monitor list" "after the loaded box closed"
  local loaded_reads started
  loaded_reads=$(reads_of 1001)
  started=$(date +%s)
  # The chooser, opened and closed by Escape three times while the list tries the
  # silent device (its first reads, some 15 seconds): each time it leaves the screen
  # within half a second of the key, and the keyboard goes back to the monitor list.
  # The first time it is opened at once, by a click, and stays open until the error
  # list has come up beneath it: the window manager hands the keyboard to that window
  # when the chooser closes, and the program hands it on to the monitor list. An error
  # list already up (a slow machine) is closed first: the silent device's next failed
  # check shows it again.
  local try t0 gone elapsed wid what at under_dialog=""
  for try in 1 2 3; do
    if [ "$try" = 1 ]; then
      windows_named '^Error$' >/dev/null && close_error_list early
      click_in "Monitor list" 1051 list
    else
      tab_to "Monitor list" 1051
      xdotool key space
    fi
    wait_window Settings
    expect_focus Settings "when the chooser opened (try $try)"
    if [ "$try" = 1 ]; then
      for _ in $(seq 1 100); do
        windows_named '^Error$' >/dev/null && { under_dialog=yes; break; }
        sleep 0.2
      done
      if [ -z "$under_dialog" ]; then
        echo "SKIP (silent-device): the silent device was told no more within 20 s of the chooser's opening, so a window that comes up under an open dialog was not tried"
        exit 77
      fi
      expect_focus Settings "when the error list came up beneath it"
    fi
    sleep 1.5
    # The key and the window's unmapping timed as the X server hands them out: xev,
    # listening on the chooser's window, prints each at once, and each line is
    # stamped as it comes (a process started per poll would cost more than it measures).
    wid=$(window_id "Settings")
    coproc XEV { stdbuf -oL xev -id "$wid" -event keyboard -event structure 2>/dev/null |
      while IFS= read -r line; do
        case $line in KeyPress* | UnmapNotify*) echo "${line%% *} $EPOCHREALTIME" ;; esac
      done; }
    sleep 0.5
    xdotool key Escape
    t0="" gone=""
    while IFS=' ' read -r -t 10 -u "${XEV[0]}" what at; do
      [ "$what" = KeyPress ] && [ -z "$t0" ] && t0=$at
      [ "$what" = UnmapNotify ] && { gone=$at; break; }
    done
    kill "$XEV_PID" 2>/dev/null
    [ -n "$t0" ] || fail "the chooser's window saw no key press (try $try)"
    [ -n "$gone" ] || fail "the chooser stayed open 10 s after its Escape (try $try)"
    elapsed=$(python3 -c "print(round((float('$gone') - float('$t0')) * 1000))")
    log "the chooser left the screen ${elapsed} ms after its Escape (try $try)"
    [ "$elapsed" -le 500 ] || fail "the chooser left the screen ${elapsed} ms after its Escape (try $try), not within 500 ms"
    expect_focus "Monitor list" "after the chooser closed (try $try)"
  done
  # By now the silent device has timed out: the error list came up without the keyboard.
  wait_window Error
  keeps_focus "Monitor list" 2 "while the error list was up"
  above "Monitor list" Error "after the chooser closed"
  # No key typed into the chooser went on to the main window: no "Quit Quarrow?".
  sleep 2
  [ -z "$(boxes)" ] || fail "a box came up after the chooser's Escapes: $(xdotool getwindowname "$(boxes | head -n1)")"
  windows_named '^Monitor list$' >/dev/null || fail "the monitor list closed"
  # The answering device's row was read again and again while the silent one's waited:
  # two rows, one started each second.
  local reads=$(( $(reads_of 1001) - loaded_reads )) seconds=$(( $(date +%s) - started ))
  log "device 1001 was read $reads times in $seconds s while device 1005 stayed silent"
  [ "$reads" -ge $(( seconds / 4 )) ] ||
    fail "device 1001 was read only $reads times in $seconds s while the silent device's row waited"
  # A box closed with the error list up: the saved list's, from the monitor list.
  snap save
  click_in "Monitor list" 6 save
  wait_window "Save As"
  sleep 0.5
  xdotool key ctrl+a
  xdotool type --delay 50 "$out/saved.xml"
  xdotool key Return
  wait_box "the saved list"
  expect_box_active "the saved list"
  xdotool key Return
  wait_no_box "Return"
  expect_focus "Monitor list" "after the saved box closed with the error list up"
  above "Monitor list" Error "after the saved box closed"
  log "the chooser and the box gave the keyboard back to the monitor list, on top; the other row was read meanwhile"
  quit_by_menu
  log "the error list came up under the open chooser, and the keyboard still went back to the monitor list"
}

# The window named $1 keeps the keyboard for $2 seconds on end ($3: when).
keeps_focus() {
  local active focused
  for _ in $(seq 1 $(($2 * 5))); do
    active=$(xdotool getactivewindow 2>/dev/null)
    focused=$(xdotool getwindowfocus 2>/dev/null)
    [ "$(xdotool getwindowname "$active" 2>/dev/null)" = "$1" ] &&
      [ "$(xdotool getwindowname "$focused" 2>/dev/null)" = "$1" ] ||
      fail "the keyboard went to '$(xdotool getwindowname "$active" 2>/dev/null)' $3, not '$1'"
    sleep 0.2
  done
}

# The window $1 (an id) has the keyboard for $2 seconds on end ($3: when).
keeps_focus_id() {
  local active focused
  for _ in $(seq 1 $(($2 * 5))); do
    active=$(xdotool getactivewindow 2>/dev/null)
    focused=$(xdotool getwindowfocus 2>/dev/null)
    [ "$active" = "$1" ] && [ "$focused" = "$1" ] ||
      fail "the keyboard went to '$(xdotool getwindowname "$active" 2>/dev/null)' $3"
    sleep 0.2
  done
}
# The top-level windows' ids (as xdotool gives them) from the bottom of the stack to the top.
stacking_ids() {
  local id
  for id in $(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/^[^#]*# //; s/,//g'); do echo $((id)); done
}
# The error list activated and closed by its Exit ($1: which showing), then the
# keyboard handed back to the monitor list.
close_error_list() {
  xdotool windowactivate --sync "$(window_id "Error")" 2>/dev/null
  expect_focus Error "when activated after its $1 showing"
  snap "error-list-$1"
  click_in Error 2 "error-list-$1"
  wait_gone Error "its Exit after its $1 showing"
  xdotool windowactivate --sync "$(window_id "Monitor list")" 2>/dev/null
  expect_focus "Monitor list" "when activated after the error list's $1 showing"
}

monitor_keyboard_step() {
  main_id=$(main_window)
  expect_active Quarrow "when the program has started"
  # The device object of 1001 has no present_value: the device answers each read with an error.
  local file="$out/device.xml"
  printf '<list>\r\n\t<row>\r\n' >"$file"
  local texts=("BACnet IP" NULL 127.0.0.2 "local area" 1001 device 1001) id
  for id in "${!texts[@]}"; do printf "\t\t<col id='%s'>%s</col>\r\n" "$id" "${texts[$id]}" >>"$file"; done
  printf '\t</row>\r\n</list>\r\n' >>"$file"
  click_control 1077 started
  wait_window "Monitor list"
  expect_focus "Monitor list" "when it opened"
  snap list
  load_list "$file" list
  xdotool key Return
  wait_no_box "Return"
  expect_focus "Monitor list" "after the loaded box closed"
  wait_window Error
  wait_for monitor-error 30 '\|Error \(property, unknown_property\)(\||$)'
  keeps_focus "Monitor list" 4 "while the error list came up and the row was read again"
  # Closed, the error list stays closed while the row is read again and again.
  # (The window manager put it beneath the window that kept the keyboard.)
  close_error_list first
  keeps_focus "Monitor list" 4 "after the error list was closed"
  windows_named '^Error$' >/dev/null && fail "the error list came back after it was closed"
  log "the error list came up without the keyboard, once"
  # Refresh reads the row afresh: the error list comes up a second time, and again
  # leaves the keyboard with the monitor list.
  # (A click while the timer's read waits for its answer finds the list busy and is
  # passed over: it is clicked again.)
  snap refresh
  for _ in 1 2 3 4 5; do
    click_in "Monitor list" 1047 refresh
    window_id Error 5 >/dev/null && break
  done
  wait_window Error
  keeps_focus "Monitor list" 4 "while the error list came up a second time"
  close_error_list second
  # Loaded again, the list is read afresh while its "loaded" box is open: the error
  # list comes up under the box, which keeps the keyboard, stays on top and answers Return.
  # (The row is removed first: with no row, no read waits for its answer when the
  # list is loaded, which would hold the list's reads until the box is closed.)
  tab_to "Monitor list" 1077
  xdotool key --delay 150 ctrl+Home space
  sleep 0.3
  snap row-selected
  click_in "Monitor list" 4 row-selected
  for _ in $(seq 1 50); do
    snap emptied
    grep -q '^row=1077|' "$out/state-emptied.txt" || break
    sleep 0.2
  done
  grep -q '^row=1077|' "$out/state-emptied.txt" && fail "Remove left the selected row in the monitor list"
  load_list "$file" emptied
  local box
  box=$(boxes | head -n1)
  snap loaded-box
  wait_window Error
  [ -n "$(boxes)" ] || fail "the loaded box closed by itself"
  keeps_focus_id "$box" 3 "while the error list came up under the loaded box"
  stacking_ids >"$out/stacking-box.txt"
  [ "$(stack_place "$box" "$out/stacking-box.txt")" -gt \
    "$(stack_place "$(window_id "Error")" "$out/stacking-box.txt")" ] ||
    fail "the error list covers the loaded box: $(stacking_order | paste -sd,)"
  # The error list, which the box blocks, activated (as a click on it does): the
  # keyboard goes on to the box, which answers Return.
  xdotool windowactivate "$(window_id "Error")" 2>/dev/null
  sleep 1
  keeps_focus_id "$box" 2 "when the error list under the box was activated"
  xdotool key Return
  wait_no_box "Return with the error list up"
  expect_focus "Monitor list" "after the loaded box closed under the error list"
  log "the error list came up again and again without the keyboard, beneath the box"
  quit_by_menu
}

# A monitor list file of one row: analog input $3 (an object type) $4 of device $2 at
# 127.0.0.$5, written to $1.
list_file() {
  local texts=("BACnet IP" NULL "127.0.0.$5" "local area" "$2" "$3" "$4") id
  printf '<list>\r\n\t<row>\r\n' >"$1"
  for id in "${!texts[@]}"; do printf "\t\t<col id='%s'>%s</col>\r\n" "$id" "${texts[$id]}" >>"$1"; done
  printf '\t</row>\r\n</list>\r\n' >>"$1"
}
# Waits (at most $3 seconds) until device $1 has logged $2 present_value reads; $4: what failed.
wait_reads() {
  local deadline=$((SECONDS + $3))
  while [ "$(reads_of "$1")" -lt "$2" ]; do
    [ "$SECONDS" -lt "$deadline" ] ||
      fail "$4: device $1 logged $(reads_of "$1") present_value reads in all, not the $2 awaited, within $3 s"
    kill -0 "$qpid" 2>/dev/null || fail "the program ended while device $1 was to be read ($4)"
    sleep 0.2
  done
}
# How many windows named $1 are shown.
shown_count() { windows_named "^$1\$" | wc -l; }
# Waits (at most 30 seconds) until $2 windows named $1 are shown; $3: what for.
wait_shown_count() {
  local deadline=$((SECONDS + 30))
  until [ "$(shown_count "$1")" -eq "$2" ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "$(shown_count "$1") windows named '$1' are shown, not $2, $3"
    sleep 0.2
  done
}
# The frames numbered 0 .. $1-1 (see who_is_frames) that packets.pkt does not hold.
frames_missing() {
  python3 - "$docs/packets.pkt" "$1" <<'MISSING'
import sys
try:
    data = open(sys.argv[1], "rb").read()
except OSError:
    data = b""
def frame(n):
    limit = (0x200000 + n).to_bytes(3, "big")
    return b"\x81\x0a\x00\x10\x01\x00\x10\x08\x0b" + limit + b"\x1b" + limit
print(sum(1 for n in range(int(sys.argv[2])) if frame(n) not in data))
MISSING
}

file_dialog_step() {
  main_id=$(main_window)
  expect_active Quarrow "when the program has started"
  local file="$out/rows.xml" before frames=1000 missing deadline
  list_file "$file" 1001 analog_input 1 2
  click_control 1077 started
  wait_window "Monitor list"
  expect_focus "Monitor list" "when it opened"
  snap list
  load_list "$file" list
  xdotool key Return
  wait_no_box Return
  before=$(reads_of 1001)
  wait_reads 1001 $((before + 2)) 30 "the loaded list"
  # File > Load profile, from the main window: its file dialog stays open for 10 s.
  xdotool windowactivate --sync "$main_id" 2>/dev/null || xdotool windowactivate "$main_id"
  expect_focus Quarrow "when activated"
  xdotool key --delay 150 alt+f Down Down Return
  wait_window Open
  expect_focus Open "when the profile's file dialog opened"
  before=$(reads_of 1001)
  # 1,000 Who-Is frames to the program's port, 100 a second, each with its own number
  # in its limits (the program answers no Who-Is).
  python3 - "$port" "$frames" >"$out/sender.log" 2>&1 <<'SENDER' &
import socket, sys, time
port, count = int(sys.argv[1]), int(sys.argv[2])
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
start = time.monotonic()
for n in range(count):
    limit = (0x200000 + n).to_bytes(3, "big")
    s.sendto(b"\x81\x0a\x00\x10\x01\x00\x10\x08\x0b" + limit + b"\x1b" + limit, ("127.0.0.1", port))
    time.sleep(max(0.0, start + (n + 1) / 100 - time.monotonic()))
print("sent", count, "in", round(time.monotonic() - start, 1), "s", flush=True)
SENDER
  local sender=$!
  pids+=("$sender")
  wait "$sender" || fail "the frames were not sent: $(cat "$out/sender.log")"
  [ "$(shown_count Open)" -eq 1 ] || fail "the file dialog closed while the frames were sent"
  log "$(cat "$out/sender.log") with the file dialog open"
  # With the dialog still open: the row was read on, and every frame is in packets.pkt.
  deadline=$((SECONDS + 20))
  until missing=$(frames_missing "$frames") && [ "$missing" -eq 0 ] && [ "$(reads_of 1001)" -ge $((before + 5)) ]; do
    [ "$SECONDS" -lt "$deadline" ] ||
      fail "with the file dialog open, $missing of $frames frames sent are not in packets.pkt and device 1001 was read $(($(reads_of 1001) - before)) times (5 expected)"
    kill -0 "$qpid" 2>/dev/null || fail "the program ended with the file dialog open"
    sleep 0.2
  done
  [ "$(shown_count Open)" -eq 1 ] || fail "the file dialog closed before its frames were seen in packets.pkt"
  log "device 1001 was read $(($(reads_of 1001) - before)) times and every frame reached packets.pkt with the file dialog open"
  # The dialog's own box (a name that is no file): a loop of Qt's own, which stops nothing either.
  xdotool key ctrl+a
  xdotool type --delay 50 "$out/no-such-profile.txt"
  xdotool key Return
  wait_shown_count Open 2 "after a name that is no file"
  before=$(reads_of 1001)
  wait_reads 1001 $((before + 3)) 20 "with the file dialog's own box open"
  [ "$(shown_count Open)" -eq 2 ] || fail "the file dialog's box closed by itself"
  xdotool key Return
  wait_shown_count Open 1 "after Return on the file dialog's box"
  xdotool key Escape
  wait_gone Open Escape
  log "the program ran on under the file dialog and under its box"
  quit_by_menu
}

# The time now in milliseconds, from the shell's own clock (no process started).
now_ms() {
  local t=${EPOCHREALTIME/[.,]/}
  echo $((10#$t / 1000))
}
# The centre "x,y" of the control $2 of the window titled $1 in the state named $3.
control_in() {
  awk -v w="window=$1" -v c="controlat=$2|" '$0 == w { inside = 1; next } /^window=/ { inside = 0 }
       inside && index($0, c) == 1 { print substr($0, length(c) + 1); exit }' "$out/state-$3.txt"
}

click_after_dialog_step() {
  main_id=$(main_window)
  expect_active Quarrow "when the program has started"
  # The device object of 1001 has no present_value: the error list comes up without the keyboard.
  local file="$out/device.xml" try at took="" error_id t0 under
  list_file "$file" 1001 device 1001 2
  click_control 1077 started
  wait_window "Monitor list"
  expect_focus "Monitor list" "when it opened"
  snap list
  load_list "$file" list
  xdotool key Return
  wait_no_box Return
  wait_window Error
  expect_focus "Monitor list" "when the error list came up"
  move_aside Error 40
  error_id=$(window_id Error)
  for try in 1 2 3; do
    xdotool windowactivate --sync "$main_id" 2>/dev/null || xdotool windowactivate "$main_id"
    expect_focus Quarrow "when activated (try $try)"
    xdotool key --delay 150 alt+f Return
    wait_window Settings
    expect_focus Settings "when it opened (try $try)"
    # The pointer waits over the error list's sign, clear of its rows (the window under it
    # is the error list or the window manager's frame round it); only the click is left.
    snap "settings-$try"
    at=$(control_in Error -1 "settings-$try")
    [ -n "$at" ] || fail "the error list's sign is not in settings-$try"
    point_at "${at%,*}" "${at#*,}"
    under=$(xdotool getmouselocation --shell | sed -n 's/^WINDOW=//p')
    [ "$under" = "$error_id" ] || xwininfo -tree -id "$under" 2>/dev/null | grep -q "$(printf '0x%x ' "$error_id")" ||
      fail "the pointer is not over the error list (try $try): $(xdotool getmouselocation)"
    xdotool key Escape
    t0=$(now_ms)
    while windows_named '^Settings$' >/dev/null; do
      [ $(($(now_ms) - t0)) -lt 20000 ] || fail "the settings stayed open after Escape (try $try)"
    done
    # The program hands the keyboard back to the main window as the settings leave the
    # screen: the second counts from there.
    t0=$(now_ms)
    xdotool click 1
    took=$(($(now_ms) - t0))
    log "the error list was clicked ${took} ms after the settings left the screen (try $try)"
    [ "$took" -lt 1000 ] && break
    took=""
  done
  if [ -z "$took" ]; then
    [ "${CI:-}" = true ] && fail "the error list could not be clicked within a second after the settings left the screen"
    echo "SKIP (click-after-dialog): the error list could not be clicked within a second after the settings left the screen, three times"
    exit 77
  fi
  expect_focus Error "after a click on it within the second after the settings closed"
  keeps_focus Error 2 "after the click on it"
  xdotool key Escape
  wait_gone Error "the Escape after the click"
  [ -z "$(boxes)" ] || fail "a box came up after the Escape meant for the error list: $(xdotool getwindowname "$(boxes | head -n1)")"
  windows_named '^Monitor list$' >/dev/null || fail "the Escape meant for the error list closed the monitor list"
  log "the click took the keyboard to the error list within the second after the settings closed"
  quit_by_menu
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
      for _ in $(seq 1 25); do
        snap "tab-$i"
        grep -q "^focus=${order[$i]}\$" "$out/state-tab-$i.txt" && break
        sleep 0.2
      done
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
    grep -qE '^commands=(.*,)?32779(,|$)' "$out/state-started.txt" || fail "File > Settings has no handler"
    keys alt+f Return
    wait_window "Settings"
    wait_for settings-open 20 '^window=Settings$'
    grep -q '^item=Network$' "$out/state-settings-open.txt" || fail "the sheet's page tree lacks the Network page"
    # Enter on the sheet is its OK button.
    focus_window "Settings"
    xdotool key Return
    for _ in $(seq 1 100); do
      windows_named '^Settings$' >/dev/null || break
      sleep 0.2
    done
    windows_named '^Settings$' >/dev/null && fail "Enter did not close the settings sheet"
    snap settings-closed
    [ "$(setting csSelectedDeviceName)" = lo ] || fail "OK changed the adapter to '$(setting csSelectedDeviceName)'"
    log "the settings sheet opened and closed with OK"
    quit_by_menu
    ;;
  discovery)
    discover
    log "discovery found every device and object"
    # Escape with the tree full asks first; Return is the box's default, No: the program
    # goes on with its tree. The next Escape, answered Yes by its access key, ends it.
    main_id=$(main_window)
    keys Escape
    wait_box "Escape with a discovered tree"
    xdotool windowfocus --sync "$(boxes | head -n1)"
    xdotool key Return
    wait_no_box Return
    for _ in $(seq 1 20); do
      kill -0 "$qpid" 2>/dev/null || fail "Return on the box after Escape ended the program"
      sleep 0.1
    done
    snap kept
    grep -qP '^item=.*device: 1001 ' "$out/state-kept.txt" || fail "the tree was lost after No"
    keys Escape
    wait_box "the second Escape"
    xdotool windowfocus --sync "$(boxes | head -n1)"
    xdotool key alt+y
    clean_end "Escape answered Yes"
    ;;
  read-write)
    discover
    # The first analog output's present value, found by opening the tree down to it.
    open_path "BACnet IP" "Network: 0 " "device: 1001 " "analog_output: 1 " "present_value: "
    # The device's value changed behind the program's back: the read's answer is seen
    # placed once the tree shows the new value.
    write_behind 33.25
    context_menu selected-value
    # Advanced > Read Property; its dialog comes filled in from the item, Enter sends it.
    advanced_read_property
    read_dialog
    focus_window "Read Property"
    xdotool key Return
    wait_for read 60 '^item=[[:space:]]+present_value: 33\.250$'
    # Write property; the value typed in its field, priority 8 is the dialog's default.
    write_dialog
    click_control 1074 write-dialog
    xdotool key ctrl+a
    xdotool type --delay 100 "72.5"
    snap write-typed
    xdotool key Return
    wait_for written 60 '^item=.*present_value: 72\.5'
    log "72.5 written with priority 8 and read back"
    quit_by_menu
    ;;
  monitor)
    discover
    open_path "BACnet IP" "Network: 0 " "device: 1001 " "analog_input: 1 "
    # Add this object to monitor list: above Add this device's objects and Advanced.
    context_menu selected-object
    xdotool key --delay 200 Up Up Up Return
    snap added
    click_control 1077 added
    wait_for monitor 30 '^window=Monitor list$'
    wait_for monitor 30 '^row=[0-9]+\|BACnet IP\|'
    # The list's Settings: present_value chosen by typing its name in the available list
    # (the click lands in the names' column, where the search looks), Add, OK.
    click_in "Monitor list" 1051 monitor
    wait_window "Settings"
    wait_for list-settings 20 '^row=1082\|85 \(0x55\)\|present_value$'
    click_in Settings 1082 list-settings
    sleep 0.3
    xdotool type --delay 100 "present_value"
    sleep 0.5
    snap list-chosen
    click_in Settings 1081 list-chosen
    wait_for list-added 20 '^row=1084\|85 \(0x55\)\|present_value$'
    click_in Settings 1 list-added
    wait_for list-set 20 '^window=Monitor list$'
    click_in "Monitor list" 1047 list-set
    wait_for monitor-refreshed 60 '^row=[0-9]+\|BACnet IP\|.*\|-?[0-9]+\.[0-9]+(\||$)'
    log "the object is in the monitor list and refreshed"
    quit_by_menu
    ;;
  reports)
    discover
    click_control 1098 discovered
    focus_window "Report.*"
    snap report-dialog
    # OK with the first choice, "Use current data".
    xdotool key Return
    index=$docs/reports/index.htm
    for _ in $(seq 1 600); do [ -s "$out/opened.txt" ] && break; sleep 0.1; done
    [ -f "$index" ] || fail "no report index was written"
    grep -qi "device" "$index" || fail "the report index names no device"
    snap reported
    grep -qxF "$index" "$out/opened.txt" 2>/dev/null || fail "the index was not handed to the desktop's opener: $(cat "$out/opened.txt" 2>/dev/null)"
    log "the reports and their index were written and opened"
    quit_by_menu
    ;;
  refused-send)
    open_who_is_address
    xdotool type --delay 120 "255.0.73.2"
    xdotool key Return
    wait_for refused 20 '^row=[0-9]+\|1\|[^|]*\|Request not sent\|The Who-Is was not sent: Invalid argument: 255\.0\.73\.2\.$'
    log "the refused Who-Is is told with its reason and address"
    # The error list is moved off the button row; the link it left open finds every device.
    move_aside Error 40
    discover
    snap after-discover
    [ "$(grep -c '^row=' "$out/state-after-discover.txt")" -eq 1 ] ||
      fail "more rows in the error list after the discovery: $(grep '^row=' "$out/state-after-discover.txt" | paste -sd' ')"
    log "discovery after the refused Who-Is found every device and object"
    quit_by_menu
    ;;
  ip-address)
    open_who_is_address
    xdotool type --delay 120 "127.0.91.5"
    wait_for who-is-typed 20 '^control=1119\|'
    grep -qE '^control=1119\|[^|]*\|[^|]*\|127\.0\.91\.5$' "$out/state-who-is-typed.txt" ||
      fail "the field shows '$(sed -n 's/^control=1119|[^|]*|[^|]*|//p' "$out/state-who-is-typed.txt")' after typing 127.0.91.5"
    xdotool key Escape
    for _ in $(seq 1 50); do windows_named '^Who Is$' >/dev/null || break; sleep 0.2; done
    log "127.0.91.5 typed over the pre-filled address"
    quit_by_menu
    ;;
  stacking)
    click_control 1077 started
    wait_window "Monitor list"
    move_aside "Monitor list" 40
    # Diagnostics > Network stats, the third item.
    keys alt+d Down Down Return
    wait_window "Network stats"
    move_aside "Network stats" 120
    # The main window activated: its own windows stay above it.
    xdotool windowactivate --sync "$(main_window)" 2>/dev/null || xdotool windowactivate "$(main_window)"
    sleep 1
    stacking_order >"$out/stacking-activated.txt"
    snap main-activated
    main_at=$(stack_place Quarrow "$out/stacking-activated.txt")
    for name in "Monitor list" "Network stats"; do
      at=$(stack_place "$name" "$out/stacking-activated.txt")
      [ -n "$at" ] && [ -n "$main_at" ] || fail "'$name' or the main window is not in the stacking order: $(paste -sd, "$out/stacking-activated.txt")"
      [ "$at" -gt "$main_at" ] || fail "'$name' went behind the main window: $(paste -sd, "$out/stacking-activated.txt")"
    done
    [ "$(stack_place "Network stats" "$out/stacking-activated.txt")" -gt "$(stack_place "Monitor list" "$out/stacking-activated.txt")" ] ||
      fail "the statistics, opened last, are not above the monitor list: $(paste -sd, "$out/stacking-activated.txt")"
    # The monitor list's button with the list open: the list comes in front again.
    click_control 1077 main-activated
    sleep 1
    stacking_order >"$out/stacking-shown-again.txt"
    [ "$(stack_place "Monitor list" "$out/stacking-shown-again.txt")" -gt "$(stack_place "Network stats" "$out/stacking-shown-again.txt")" ] ||
      fail "the monitor list's button left the open list behind the statistics: $(paste -sd, "$out/stacking-shown-again.txt")"
    log "the main window's own windows stay above it and come forward when shown again"
    quit_by_menu
    ;;
  ip-field) ip_field_step ;;
  ip-read-property) ip_read_property_step ;;
  box-focus) box_focus_step ;;
  write-refused) write_refused_step ;;
  chooser-focus) chooser_focus_step ;;
  monitor-keyboard) monitor_keyboard_step ;;
  silent-device) silent_device_step ;;
  file-dialog) file_dialog_step ;;
  click-after-dialog) click_after_dialog_step ;;
  locale)
    discover
    grep -qx 'numeric_locale=C' "$out/state-discovered.txt" ||
      fail "the program's numeric locale is '$(sed -n 's/^numeric_locale=//p' "$out/state-discovered.txt")', not C"
    # The first analog input of each device reads 20.5.
    grep -qP '^item=\t+present_value: 20\.500$' "$out/state-discovered.txt" ||
      fail "no present_value shows 20.500: $(grep -m3 -P '^item=\t+present_value: ' "$out/state-discovered.txt")"
    grep -qP '^item=\t+present_value: -?[0-9]+,' "$out/state-discovered.txt" &&
      fail "a value shows with a comma: $(grep -m1 -P '^item=\t+present_value: -?[0-9]+,' "$out/state-discovered.txt")"
    # The write dialog's proposal, the output's present value as the shortest text that
    # reads back as that number (the tree shows 0.000), sent as it is.
    open_path "BACnet IP" "Network: 0 " "device: 1001 " "analog_output: 1 " "present_value: "
    write_dialog
    grep -qE '^control=1074\|[^|]*\|[^|]*\|0$' "$out/state-write-dialog.txt" ||
      fail "the write dialog proposes '$(sed -n 's/^control=1074|[^|]*|[^|]*|//p' "$out/state-write-dialog.txt")', not 0"
    click_control 1074 write-dialog
    xdotool key Return
    for _ in $(seq 1 120); do
      grep -q 'write-property .* object=1,1 property=85 priority=8' "$out/sim-1001.log" && break
      sleep 0.5
    done
    snap proposal-sent
    grep -q 'write-property .* object=1,1 property=85 priority=8' "$out/sim-1001.log" ||
      fail "the proposal was not written (see $out/state-proposal-sent.txt)"
    log "values show with a point under LANG=de_DE.UTF-8 and the proposal is written"
    quit_by_menu
    ;;
esac
echo "screenshots and window descriptions in $out"
