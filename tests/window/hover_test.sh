#!/usr/bin/env bash
# The values under the mouse on a real X display (#36): `borx-explorer
# MODEL` under Xvfb with a window manager; once the load has written the
# charts, the mouse is moved over the seasonal chart until its tip shows,
# and the tip must lie over the chart and name VE, PE_20% and PE_80% with
# the series' unit (the tip's text is also its window's name). Moving the
# mouse away hides it again.
#
#   hover_test.sh PROGRAM MODEL SERIES UNIT
#
# Exits 77 (skipped) only when Xvfb, openbox or xdotool is missing;
# scripts/setup.sh installs them.
set -euo pipefail

program=$1
model=$2
series=$3
unit=$4

source "$(dirname "$0")/xdisplay.sh"
require_tools Xvfb openbox xdotool
start_display
start_window_manager

cp "$model" "$work/model.txt"
mkdir -p "$work/home"
HOME="$work/home" XDG_RUNTIME_DIR="$work" "$program" "$work/model.txt" >"$work/home.log" 2>&1 &
pids+=($!)
app=$!

# The load has ended when both charts of the series are written.
for _ in $(seq 600); do
  [ -f "$work/home/basura/PerfilDiarioEstacional_$series.jpg" ] &&
    [ -f "$work/home/basura/PerfilAnual_$series.jpg" ] && break
  if ! kill -0 "$app" 2>/dev/null; then
    echo "borx-explorer ended early:"
    cat "$work/home.log"
    exit 1
  fi
  sleep 0.1
done
window=
for _ in $(seq 100); do
  window=$(xdotool search --name '^Form1$' 2>/dev/null | head -1) || true
  [ -n "$window" ] && break
  sleep 0.1
done
if [ -z "$window" ]; then
  echo "no window named Form1"
  exit 1
fi
sleep 1
eval "$(xdotool getwindowgeometry --shell "$window")"

# The view starts 32 pixels from the window's left and 113 from its top;
# the seasonal chart is the left half of its top. The first point whose
# tip shows is inside the plot.
tip() { xdotool search --onlyvisible --name 'PE_80%' 2>/dev/null | head -1 || true; }
found=
for dy in 100 80 120 60; do
  for dx in $(seq 60 20 400); do
    xdotool mousemove $((X + 32 + dx)) $((Y + 113 + dy))
    sleep 0.05
    xdotool mousemove_relative 1 0
    for _ in 1 2 3 4 5; do
      found=$(tip)
      [ -n "$found" ] && break
      sleep 0.1
    done
    [ -n "$found" ] && break 2
  done
done
if [ -z "$found" ]; then
  echo "no tip over the seasonal chart"
  exit 1
fi
text=$(xdotool getwindowname "$found")
echo "tip at $((X + 32 + dx)), $((Y + 113 + dy)):"
echo "$text"
for name in VE PE_20% PE_80%; do
  if ! grep -q "^$name: .* $unit\$" <<<"$text"; then
    echo "the tip does not name $name in $unit"
    exit 1
  fi
done
if ! grep -Eq '^(Verano|Otoño|Invierno|Primavera), hora ([0-9]|1[0-9]|2[0-3])$' <<<"$text"; then
  echo "the tip does not name the season and hour"
  exit 1
fi

# Over the chart: the tip's corner within the window, below its top
# components.
eval "$(xdotool getwindowgeometry --shell "$found" | sed 's/^/TIP_/')"
if [ "$TIP_X" -lt "$X" ] || [ "$TIP_X" -gt $((X + WIDTH)) ] ||
   [ "$TIP_Y" -lt $((Y + 113)) ] || [ "$TIP_Y" -gt $((Y + HEIGHT)) ]; then
  echo "the tip at $TIP_X, $TIP_Y is not over the chart (window at $X, $Y, $WIDTH x $HEIGHT)"
  exit 1
fi

# Away from the charts it goes.
xdotool mousemove $((X + WIDTH / 2)) $((Y + 40))
for _ in $(seq 20); do
  [ -z "$(tip)" ] && break
  sleep 0.1
done
if [ -n "$(tip)" ]; then
  echo "the tip stays after the mouse left the chart"
  exit 1
fi
echo "ok: the tip over the seasonal chart names VE, PE_20% and PE_80% in $unit"
