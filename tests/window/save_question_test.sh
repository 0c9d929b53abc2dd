#!/usr/bin/env bash
# The save dialog and the settings file on a real X display (#48):
# `borx-explorer MODEL` under Xvfb with a window manager. Once the load has
# written the charts, Ctrl+S and the seasonal chart open its save dialog
# (filter PNG): `nuevo` and Enter saves nuevo.png without a question; then,
# over the existing precious.png, `precious` and Enter asks first, and the
# answer No leaves precious.png as it was. The settings were written to
# $XDG_CONFIG_HOME/borx-explorer/borx-explorer.conf. Last, with a FIFO in
# that file's place the window still shows, and the FIFO stays a FIFO.
#
#   save_question_test.sh PROGRAM MODEL
#
# With SHOTS set to a folder, the screenshot of the question is kept there.
# The 10-second limits are guards against a hang, not timings. Exits 77
# (skipped) only when Xvfb, ImageMagick, openbox or xdotool is missing;
# scripts/setup.sh installs them.
set -euo pipefail

program=$1
model=$2

source "$(dirname "$0")/xdisplay.sh"
require_tools Xvfb import identify openbox xdotool
start_display
start_window_manager

# The ids of the visible windows titled $1, one a line (none: empty).
windows_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true; }
count_named() { windows_named "$1" | grep -c . || true; }
# Waits at most 10 seconds until count_named $1 is $2.
wait_count() {
  for _ in $(seq 100); do
    [ "$(count_named "$1")" = "$2" ] && return 0
    sleep 0.1
  done
  return 1
}
# Starts the program with home $1 (and its settings under it), arguments after.
start() {
  local home=$1
  shift
  mkdir -p "$home"
  HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$work" "$program" "$@" \
    >"$home.log" 2>&1 &
  pids+=($!)
  last=$!
}
# The seasonal chart's save dialog, from Ctrl+S: the first chart of the menu.
open_seasonal_save() {
  xdotool windowactivate --sync "$main" >/dev/null 2>&1 || true
  xdotool key --clearmodifiers ctrl+s
  sleep 0.5
  xdotool key Down Return
  wait_count "Guardar como" 1 || fail "Ctrl+S and the seasonal chart opened no save dialog"
  dialog=$(windows_named "Guardar como" | head -n 1)
  xdotool windowactivate --sync "$dialog" >/dev/null 2>&1 || true
  sleep 0.5
}
# Replaces the name in the dialog with $1 and presses Enter: again if the
# first Enter only closed the completion list, until the dialog is gone or
# a second window of its title (its question) is there.
type_and_enter() {
  xdotool key ctrl+a
  xdotool type --delay 30 "$1"
  sleep 0.5
  for _ in 1 2 3; do
    xdotool key Return
    for _ in $(seq 20); do
      case "$(count_named "Guardar como")" in
        0 | 2) return 0 ;;
      esac
      sleep 0.1
    done
  done
}

home="$work/home"
folder="$home/basura"
mkdir -p "$folder"
printf 'bytes that must stay\n' >"$folder/precious.png"
cp "$folder/precious.png" "$work/precious.orig"
cp "$model" "$work/model.txt"
start "$home" "$work/model.txt"
for _ in $(seq 600); do
  [ "$(ls "$folder"/*.jpg 2>/dev/null | wc -l)" -ge 2 ] && break
  kill -0 "$last" 2>/dev/null || { cat "$home.log"; fail "borx-explorer ended early"; }
  sleep 0.1
done
[ "$(ls "$folder"/*.jpg 2>/dev/null | wc -l)" -ge 2 ] || fail "the load wrote no charts"
main=$(timeout 10 xdotool search --sync --onlyvisible --name '^Form1$' 2>/dev/null | head -n 1) ||
  true
[ -n "$main" ] || fail "no window titled Form1"
sleep 0.5

# A new name: saved at once, with the filter's extension.
open_seasonal_save
type_and_enter nuevo
[ "$(count_named "Guardar como")" = 0 ] || fail "a new name was not saved at once"
# The file is written once the dialog has gone: wait for it.
for _ in $(seq 100); do
  [ -s "$folder/nuevo.png" ] && identify "$folder/nuevo.png" >/dev/null 2>&1 && break
  sleep 0.1
done
[ -f "$folder/nuevo.png" ] || fail "no nuevo.png: $(ls "$folder")"
[ "$(identify -format '%wx%h %m' "$folder/nuevo.png")" = "1200x600 PNG" ] ||
  fail "nuevo.png is not a 1200 x 600 PNG"
echo "ok: nuevo and Enter saved nuevo.png without a question"

# The name of an existing file without its extension: asked first.
open_seasonal_save
type_and_enter precious
[ "$(count_named "Guardar como")" = 2 ] ||
  fail "precious and Enter asked nothing (precious.png: $(wc -c <"$folder/precious.png") bytes)"
cmp -s "$folder/precious.png" "$work/precious.orig" || fail "precious.png replaced before the answer"
import -window root "$work/question.png"
if [ -n "${SHOTS:-}" ]; then cp "$work/question.png" "$SHOTS/"; fi
# The question's default answer is No.
xdotool key Return
wait_count "Guardar como" 1 || fail "the question did not go after its answer"
cmp -s "$folder/precious.png" "$work/precious.orig" || fail "precious.png was replaced after No"
xdotool key Escape
wait_count "Guardar como" 0 || fail "Escape did not close the save dialog"
cmp -s "$folder/precious.png" "$work/precious.orig" || fail "precious.png was replaced"
echo "ok: precious and Enter asked before replacing precious.png, and No kept it"

xdotool windowactivate --sync "$main" >/dev/null 2>&1 || true
xdotool key --clearmodifiers ctrl+q
ends "$last" || fail "Ctrl+Q did not end the program"
settings="$home/.config/borx-explorer/borx-explorer.conf"
[ -f "$settings" ] && [ ! -L "$settings" ] || fail "no settings written to $settings"
echo "ok: the settings are in $settings"

# A FIFO where the settings file would be: the window shows all the same.
fifo_home="$work/fifo"
mkdir -p "$fifo_home/.config/borx-explorer"
mkfifo "$fifo_home/.config/borx-explorer/borx-explorer.conf"
start "$fifo_home"
main=$(timeout 10 xdotool search --sync --onlyvisible --name '^Form1$' 2>/dev/null | head -n 1) ||
  true
[ -n "$main" ] || fail "with a FIFO for its settings the window did not show"
xdotool windowactivate --sync "$main" >/dev/null 2>&1 || true
xdotool key --clearmodifiers ctrl+q
ends "$last" || fail "Ctrl+Q did not end the program with a FIFO for its settings"
[ -p "$fifo_home/.config/borx-explorer/borx-explorer.conf" ] || fail "the FIFO was replaced"
left=$(ls -A "$fifo_home/.config/borx-explorer")
[ "$left" = borx-explorer.conf ] || fail "beside the FIFO: $left"
echo "ok: with a FIFO for its settings the window shows and leaves the FIFO alone"
