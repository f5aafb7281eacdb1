#!/usr/bin/env bash
# Every window, dialog and settings page of the program opened through the Qt back
# end under a virtual X server (quarrow_gallery): no label, button, check box, radio
# button or group box text may be clipped by its control, and the main window's
# controls must follow their anchors when it is made larger. One run per setting:
#   dpi96      a screen of 96 DPI;
#   scale150   Qt scales every window by 1.5 (QT_SCALE_FACTOR), as on a screen of
#              144 DPI;
#   font144    a screen of 144 DPI whose fonts grow while Qt's own scaling is off
#              (QT_FONT_DPI=144): the texts are half as large again in pixels, and
#              the windows must grow with them through the dialog-unit conversion.
# Screenshots and window descriptions stay in the artifact folder.
# A program that setup.sh installs (Xvfb) and is missing makes the test a skip
# (exit 77), or a failure under CI (CI=true).
# Usage: qt_gallery.sh dpi96|scale150|font144 <quarrow_gallery> <artifact folder> <lsan suppressions>
set -u
mode=$1
gallery=$2
out=$3
supp=$4
source "$(dirname "$0")/../../require.sh"
source "$(dirname "$0")/xvfb.sh"
require_program Xvfb "the windows cannot be opened without a display"

dpi=96
case "$mode" in
  dpi96) ;;
  scale150) export QT_SCALE_FACTOR=1.5 ;;
  font144) dpi=144; export QT_ENABLE_HIGHDPI_SCALING=0 QT_FONT_DPI=144 ;;
  *) echo "usage: $0 dpi96|scale150|font144 <gallery> <artifacts> <suppressions>" >&2; exit 2 ;;
esac

rm -rf "$out" && mkdir -p "$out"
XVFB_PID=
trap 'kill "$XVFB_PID" 2>/dev/null; wait "$XVFB_PID" 2>/dev/null; rm -rf "$out/home" "$out/runtime"' EXIT
start_xvfb "$out" -screen 0 1600x1200x24 -dpi "$dpi" || { echo "FAIL: Xvfb did not start (see $out/xvfb.log)"; exit 1; }
export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR="$out/runtime" HOME="$out/home" XDG_DOCUMENTS_DIR="$out/home/Documents"
mkdir -p "$XDG_RUNTIME_DIR" "$HOME" && chmod 700 "$XDG_RUNTIME_DIR"
export LSAN_OPTIONS="suppressions=$supp:print_suppressions=0"

"$gallery" "$out" 2>"$out/gallery.log"
rc=$?
# The factor from designed pixels to the screen's, as the back end measured the font.
grep -h '^scale=' "$out"/main-window.txt 2>/dev/null | head -n1
[ "$rc" -eq 0 ] || { echo "FAIL: see the lines above and $out"; tail -n 20 "$out/gallery.log"; exit 1; }
