#!/usr/bin/env bash
# The window on a real X display (#21): `borx-explorer MODEL` under Xvfb,
# with a fresh HOME, shows the model's charts and writes its JPEGs into
# $HOME/basura/.
#
#   screenshot_test.sh PROGRAM MODEL SERIES
#
# The screen with the model loaded is compared with the screen of the
# window without one: the pixels the load changed (the two chart images,
# plus a little text) must cover at least 25 % of the window's documented
# area of 901 x 513.
#
# Then, with a window manager (#35): Ctrl+O opens the open-file dialog, F1
# the help, Ctrl+Q ends the process (also while it waits for a FIFO
# without a writer, leaving no file beside it), and the window reopens with
# the size it was given. The 10-second limits are guards against a hang,
# not timings. Exits 77 (skipped) only when Xvfb, ImageMagick, openbox or
# xdotool is missing; scripts/setup.sh installs them.
set -euo pipefail

program=$1
model=$2
series=$3

source "$(dirname "$0")/xdisplay.sh"
require_tools Xvfb import compare identify openbox xdotool
start_display

# Pixels that differ between two screenshots.
differing() { compare -metric AE "$1" "$2" null: 2>&1 >/dev/null || true; }

# Waits until the screen shows something and stays the same for half a
# second, then keeps that screenshot as $1.
steady_shot() {
  local out=$1 previous="$work/previous.png"
  for _ in $(seq 120); do
    import -window root "$out"
    if [ -f "$previous" ] && [ "$(identify -format '%k' "$out")" -gt 1 ] &&
       [ "$(differing "$previous" "$out")" = 0 ]; then
      rm -f "$previous"
      return 0
    fi
    mv "$out" "$previous"
    sleep 0.5
  done
  echo "the screen never settled"
  return 1
}

# Starts the program with a fresh HOME, arguments as given.
start() {
  local home=$1
  shift
  mkdir -p "$home"
  HOME="$home" XDG_RUNTIME_DIR="$work" "$program" "$@" >"$home.log" 2>&1 &
  pids+=($!)
  last=$!
}

# The window without a model: the background the charts must replace.
start "$work/empty"
steady_shot "$work/empty.png"
kill "$last"
wait "$last" 2>/dev/null || true

# A copy of the model: its cache is written beside it, not in the sources.
cp "$model" "$work/model.txt"
start "$work/home" "$work/model.txt"
seasonal="$work/home/basura/PerfilDiarioEstacional_$series.jpg"
annual="$work/home/basura/PerfilAnual_$series.jpg"
for _ in $(seq 600); do
  [ -f "$seasonal" ] && [ -f "$annual" ] && break
  if ! kill -0 "$last" 2>/dev/null; then
    echo "borx-explorer ended early:"
    cat "$work/home.log"
    exit 1
  fi
  sleep 0.1
done
if [ ! -f "$seasonal" ] || [ ! -f "$annual" ]; then
  echo "no JPEGs in \$HOME/basura/:"
  ls -la "$work/home/basura" 2>&1 || true
  exit 1
fi
steady_shot "$work/loaded.png"

changed=$(differing "$work/empty.png" "$work/loaded.png")
window=$((901 * 513))
echo "pixels changed by the load: $changed of the window's $window ($((100 * changed / window)) %)"
if [ $((4 * changed)) -lt "$window" ]; then
  echo "the charts cover less than 25 % of the window"
  exit 1
fi
for f in "$work"/home/basura/*.jpg; do
  if [ "$(identify -format '%wx%h %m' "$f")" != "1200x600 JPEG" ]; then
    echo "$f is not a 1200 x 600 JPEG"
    exit 1
  fi
done
echo "ok: $(ls "$work"/home/basura/*.jpg | wc -l) JPEGs in \$HOME/basura/"

# The desktop's part, under a window manager, with only its own window.
kill "$last"
wait "$last" 2>/dev/null || true
start_window_manager

# The id of the visible window titled $1, waited for at most 10 seconds.
window_named() {
  timeout 10 xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1
}
# Sends keys to the program's main window, activated first.
keys() {
  xdotool windowactivate --sync "$1" >/dev/null 2>&1 || true
  xdotool key --clearmodifiers "$2"
}

start "$work/desk"
main=$(window_named Form1) || true
[ -n "$main" ] || fail "no window titled Form1"
keys "$main" ctrl+o
dialog=$(window_named "Cargar BORX") || true
[ -n "$dialog" ] || fail "Ctrl+O opened no dialog"
keys "$dialog" Escape
keys "$main" F1
help=$(window_named Ayuda) || true
[ -n "$help" ] || fail "F1 opened no help"
xdotool windowsize --sync "$main" 1000 700
sleep 0.5
keys "$main" ctrl+q
ends "$last" || fail "Ctrl+Q did not end the process"
echo "ok: Ctrl+O opens the dialog, F1 the help, Ctrl+Q ends the program"

start "$work/desk"
main=$(window_named Form1) || true
[ -n "$main" ] || fail "no window titled Form1 the second time"
size=$(xdotool getwindowgeometry "$main" | sed -n 's/.*Geometry: //p')
[ "$size" = 1000x700 ] || fail "the window reopened at $size, not 1000x700"
keys "$main" ctrl+q
ends "$last" || fail "Ctrl+Q did not end the second program"
echo "ok: the window reopens with the size it was given"

# At twice the scale the documented size is larger than this screen: the
# first show fits the window onto it. Its size is checked: where the window
# manager puts the frame of a window asked to go to the screen's top edge
# is its own affair (openbox puts it a title bar lower than Qt expects).
QT_SCALE_FACTOR=2 start "$work/scaled"
main=$(window_named Form1) || true
[ -n "$main" ] || fail "no window at scale 2"
sleep 0.5
# Fails with $1 unless the window $main fits the screen; sets X, Y, WIDTH
# and HEIGHT.
fits_screen() {
  eval "$(xdotool getwindowgeometry --shell "$main")"
  local screen
  screen=$(xdotool getdisplaygeometry)
  if [ "$WIDTH" -gt "${screen% *}" ] || [ "$HEIGHT" -gt "${screen#* }" ]; then
    fail "$1 ($WIDTH x $HEIGHT at $X, $Y) is larger than the screen ($screen)"
  fi
}
fits_screen "at scale 2 the window"
keys "$main" ctrl+q
ends "$last" || fail "Ctrl+Q did not end the program at scale 2"
echo "ok: at scale 2 the window fits the screen ($WIDTH x $HEIGHT at $X, $Y)"

# A size remembered at scale 1 is fitted at scale 2, and a run at scale 2
# leaves it to scale 1 (#57).
QT_SCALE_FACTOR=2 start "$work/desk"
main=$(window_named Form1) || true
[ -n "$main" ] || fail "no window at scale 2 with a remembered size"
sleep 0.5
fits_screen "at scale 2 the remembered size"
keys "$main" ctrl+q
ends "$last" || fail "Ctrl+Q did not end the program at scale 2 with a remembered size"
start "$work/desk"
main=$(window_named Form1) || true
[ -n "$main" ] || fail "no window at scale 1 after scale 2"
size=$(xdotool getwindowgeometry "$main" | sed -n 's/.*Geometry: //p')
[ "$size" = 1000x700 ] || fail "after a run at scale 2 the window reopened at $size, not 1000x700"
keys "$main" ctrl+q
ends "$last" || fail "Ctrl+Q did not end the program after scale 2"
echo "ok: a size remembered at scale 1 is fitted at scale 2 and back at scale 1 after it"

mkdir "$work/fifo"
mkfifo "$work/fifo/modelo.txt"
start "$work/desk" "$work/fifo/modelo.txt"
main=$(window_named Form1) || true
[ -n "$main" ] || fail "no window for the FIFO"
sleep 0.5
kill -0 "$last" 2>/dev/null || fail "the program ended before it was closed"
keys "$main" ctrl+q
ends "$last" || fail "closing during the load of a FIFO left the process running"
left=$(ls -A "$work/fifo")
[ "$left" = modelo.txt ] || fail "closing during a load left: $left"
echo "ok: closing during the load of a FIFO without a writer ends the program"
