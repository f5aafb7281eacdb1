# Sourced by the window tests, after require.sh.
# start_xvfb <artifact folder> <Xvfb options...> starts a virtual X server on a display
# it picks itself, waits until a client can connect to it, and exports DISPLAY; the
# server's process id is in XVFB_PID and its messages in <artifact folder>/xvfb.log.
# A server that does not come up, or whose display refuses a client, is replaced by a
# fresh one, three times at most; then it returns 1.
start_xvfb() {
  local out=$1 try
  shift
  require_program xwininfo "the virtual display cannot be checked before the program starts"
  local displayfile="$out/display"
  for try in 1 2 3; do
    rm -f "$displayfile"
    Xvfb -displayfd 3 "$@" -nolisten tcp 3>"$displayfile" 2>>"$out/xvfb.log" &
    XVFB_PID=$!
    for _ in $(seq 1 600); do
      [ -s "$displayfile" ] && break
      kill -0 "$XVFB_PID" 2>/dev/null || break
      sleep 0.1
    done
    if [ -s "$displayfile" ]; then
      export DISPLAY=":$(head -n1 "$displayfile")"
      for _ in $(seq 1 100); do
        xwininfo -root >/dev/null 2>&1 && return 0
        kill -0 "$XVFB_PID" 2>/dev/null || break
        sleep 0.1
      done
    fi
    echo "try $try: the display ${DISPLAY:-(none)} took no client; starting a fresh server" >>"$out/xvfb.log"
    kill "$XVFB_PID" 2>/dev/null
    wait "$XVFB_PID" 2>/dev/null
  done
  return 1
}
