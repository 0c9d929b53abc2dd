#!/usr/bin/env bash
# Exploring a chart on a real X display (#58), under a window manager: the
# mouse wheel over the seasonal chart zooms its x axis (the pixels of the
# band of its x labels change), Escape brings the documented axis back
# (the band as it was), and a click on the chart opens what lies behind the
# point beside the charts. The program writes what it shows of its layout
# (BORX_EXPLORER_LAYOUT). Its waits are guards against a hang, not timings.
#
#   explore_test.sh PROGRAM MODEL
#
# Exits 77 (skipped) only when Xvfb, ImageMagick, openbox or xdotool is
# missing; scripts/setup.sh installs them.
set -euo pipefail

program=$(realpath "$1")
model=$2

source "$(dirname "$0")/xdisplay.sh"
require_tools Xvfb import compare openbox xdotool
start_display
start_window_manager

cp "$model" "$work/model.txt"
start_explorer "$work/home" -- model.txt
main=$(timeout 10 xdotool search --sync --onlyvisible --name '^Form1$' 2>/dev/null | head -n 1) || true
[ -n "$main" ] || fail "no window titled Form1: $(cat "$work/home.log")"
for _ in $(seq 300); do
  [ -f "$layout" ] && [ "$(fact chart_texts)" != "" ] && [ "$(fact chart_texts)" != 0 ] && break
  sleep 0.1
done
[ "$(fact chart_texts)" != 0 ] || fail "no chart shown: $(cat "$layout" "$work/home.log")"
sleep 0.5

read -r cx cy cw ch <<<"$(fact seasonal_on_screen 2) $(fact seasonal_on_screen 3) $(fact seasonal_on_screen 4) $(fact seasonal_on_screen 5)"
# The band of the x labels and title: the lowest sixth of the chart.
band="$((cw))x$((ch / 6))+$cx+$((cy + ch - ch / 6))"
shot() { import -window root -crop "$band" +repage "$1"; }
differing() { compare -metric AE "$1" "$2" null: 2>&1 >/dev/null || true; }
# Waits until the band differs from (or, with "same", equals) $1.
band_becomes() {
  for _ in $(seq 50); do
    shot "$work/now.png"
    local d
    d=$(differing "$1" "$work/now.png")
    if [ "$2" = same ] && [ "$d" = 0 ]; then return 0; fi
    if [ "$2" = other ] && [ "$d" != 0 ]; then return 0; fi
    sleep 0.1
  done
  return 1
}

shot "$work/documented.png"
xdotool windowactivate --sync "$main" >/dev/null 2>&1 || true
xdotool mousemove --sync $((cx + cw / 3)) $((cy + ch / 2))
# Button 4 is the wheel turned away from the user: zoom in.
xdotool click 4 click 4
band_becomes "$work/documented.png" other || fail "the wheel did not change the x labels"
echo "ok: the wheel zooms the x axis ($(differing "$work/documented.png" "$work/now.png") pixels of the label band changed)"
xdotool key --clearmodifiers Escape
band_becomes "$work/documented.png" same || fail "Escape did not bring the documented axis back"
echo "ok: Escape brings the documented axis back"

[ "$(fact detail_shown)" = 0 ] || fail "what lies behind a point shows before a click"
xdotool mousemove --sync $((cx + cw / 2)) $((cy + ch / 2)) click 1
for _ in $(seq 50); do
  [ "$(fact detail_shown)" = 1 ] && break
  sleep 0.1
done
[ "$(fact detail_shown)" = 1 ] || fail "a click opened nothing: $(cat "$layout")"
import -window root "${BORX_SHOTS:-$work}/explore-detail.png"
echo "ok: a click opens what lies behind the point"
xdotool key --clearmodifiers ctrl+q
ends "$last" || fail "Ctrl+Q did not end the program"
