#!/usr/bin/env bash
# The window built around its charts (#57), on a real X display under a
# window manager: a model whose one series has two warnings, shown at the
# first size, at 1580 x 950, at the smallest size the window takes, and at
# a scale factor of 2. At each the program writes what it shows of its
# layout (BORX_EXPLORER_LAYOUT) and the test checks: every text of the shown
# charts whole inside its chart (by the recording surface), every warning
# line whole in the panel, the charts' share of the client area's height at
# 1580 x 950 and at the smallest size at least one half, and at the first
# size the documented components at their places. The screenshots are kept
# in $BORX_SHOTS when it names a folder.
#
#   layout_test.sh PROGRAM
#
# Exits 77 (skipped) only when Xvfb, ImageMagick, openbox or xdotool is
# missing; scripts/setup.sh installs them. Its waits are guards against a
# hang, not timings.
set -euo pipefail

program=$(realpath "$1")

source "$(dirname "$0")/xdisplay.sh"
require_tools Xvfb import openbox xdotool python3
start_display
start_window_manager
shots=${BORX_SHOTS:-$work}

# A year of two series: the wind one's values lie above its axis in both
# charts (two warnings), the clearness index's inside.
python3 - "$work/dos.txt" <<'PY'
import sys
names, samples = ["VEL_a", "KTM_b"], 2
s = "libre\nNSeries 2\nNPasos 8760\nNMuestras %d\nNOtro 0\n" % samples
for n in names:
    scale = 1.0 if n.startswith("VEL") else 1 / 64
    s += "serie " + n + "\nign\n"
    for j in range(8760):
        s += "p x" + "".join(" " + repr((k + j % 24) * scale) for k in range(1, samples + 1)) + "\n"
s += "ign\nign\nNCOLSB 1\nign\nsin\nign\n"
for i in range(2):
    s += "f x x" + "".join(" 1" if i == j else " 0" for j in range(2)) + " | 0.5\n"
open(sys.argv[1], "w").write(s + "ign\n")
PY

start() {
  start_explorer "$work/home" "$@" -- dos.txt
  main=$(timeout 10 xdotool search --sync --onlyvisible --name '^Form1$' 2>/dev/null | head -n 1) ||
    true
  [ -n "$main" ] || fail "no window titled Form1: $(cat "$work/home.log")"
  # Until the report has run and both warnings are shown.
  for _ in $(seq 300); do
    [ -f "$layout" ] && [ "$(fact warnings)" = 2 ] && [ "$(fact chart_texts)" != 0 ] && break
    sleep 0.1
  done
  [ "$(fact warnings)" = 2 ] || fail "the two warnings never showed: $(cat "$layout" "$work/home.log")"
}

# Waits until the layout written is that of a client area of the size
# given (or any, when none is), then for it to settle.
settled() {
  for _ in $(seq 100); do
    if [ -z "${1:-}" ] || [ "$(fact client 2)x$(fact client 3)" = "$1" ]; then break; fi
    sleep 0.1
  done
  sleep 0.6
}

# The checks of every size: $1 names it, $2 is "share" where the charts
# must take half the client area's height.
check() {
  import -window root "$shots/layout-$1.png"
  local client_h texts cut
  client_h=$(fact client 3)
  texts=$(fact chart_texts)
  cut=$(fact chart_texts_cut)
  [ "$texts" -gt 0 ] || fail "$1: no chart text shown"
  [ "$cut" = 0 ] || fail "$1: $cut of the charts' $texts texts cut"
  [ "$(fact warnings_shown)" = 1 ] || fail "$1: the warnings are not shown"
  [ "$(fact warnings_cut)" = 0 ] || fail "$1: $(fact warnings_cut) warning lines cut or hidden"
  if [ "${2:-}" = share ]; then
    local charts
    charts=$(fact charts_height)
    [ $((2 * charts)) -ge "$client_h" ] ||
      fail "$1: the charts take $charts of the client area's $client_h pixels"
  fi
  echo "ok: $1 (client $(fact client 2) x $client_h, charts $(fact charts_height) high, $texts texts whole, warnings whole)"
}

# Ctrl+Q to the window, activated first.
quit() {
  xdotool windowactivate --sync "$main" >/dev/null 2>&1 || true
  xdotool key --clearmodifiers ctrl+q
}

start
settled 901x513
check first
[ "$(fact button 2) $(fact button 3) $(fact button 4) $(fact button 5)" = "32 24 128 32" ] ||
  fail "at the first size the button is at $(fact button 2) $(fact button 3) $(fact button 4) $(fact button 5)"
[ "$(fact path 2) $(fact path 3) $(fact path 4) $(fact path 5)" = "32 72 781 33" ] ||
  fail "at the first size the path box is at $(fact path 2) $(fact path 3) $(fact path 4) $(fact path 5)"

xdotool windowmove --sync "$main" 0 0 >/dev/null 2>&1 || true
xdotool windowsize --sync "$main" 1580 950
settled
check 1580x950 share

# The window manager keeps the window at its minimum size.
xdotool windowsize --sync "$main" 100 100
settled
check smallest share
# What lies behind a point, beside the charts there: its texts whole too.
read -r cx cy cw ch <<<"$(fact seasonal_on_screen 2) $(fact seasonal_on_screen 3) $(fact seasonal_on_screen 4) $(fact seasonal_on_screen 5)"
xdotool mousemove --sync $((cx + cw / 3)) $((cy + ch / 2)) click 1
for _ in $(seq 50); do
  [ "$(fact detail_shown)" = 1 ] && break
  sleep 0.1
done
[ "$(fact detail_shown)" = 1 ] || fail "a click at the smallest size opened nothing"
settled
check smallest-with-detail
quit
ends "$last" || fail "Ctrl+Q did not end the program"

rm -rf "$work/home"
start QT_SCALE_FACTOR=2
settled
[ "$(fact ratio)" = 2 ] || fail "at scale 2 the ratio is $(fact ratio)"
check scale-2
quit
ends "$last" || fail "Ctrl+Q did not end the program at scale 2"
