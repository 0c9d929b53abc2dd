#!/usr/bin/env bash
# Sites side by side on a real X display (#59): `borx-explorer A.txt B.txt`
# shows the comparison of the first series, its legend naming both stems,
# and writes only the first model's charts; with Escribir los gráficos al
# cargar off (the settings say so) a load writes no chart file. The program
# writes what it shows of its layout (BORX_EXPLORER_LAYOUT). Its waits are
# guards against a hang, not timings.
#
#   compare_xtest.sh PROGRAM MODEL
#
# Exits 77 (skipped) only when Xvfb or xdotool is missing; scripts/setup.sh
# installs them.
set -euo pipefail

program=$(realpath "$1")
model=$2

source "$(dirname "$0")/xdisplay.sh"
require_tools Xvfb xdotool
start_display

cp "$model" "$work/norte.txt"
cp "$model" "$work/sur.txt"
start_explorer "$work/home" -- norte.txt sur.txt
for _ in $(seq 300); do
  [ -f "$layout" ] && [ "$(fact legend)" = "norte|sur" ] && break
  sleep 0.1
done
[ "$(fact legend)" = "norte|sur" ] ||
  fail "no comparison naming both stems: $(tail -n 3 "$layout" "$work/home.log" 2>&1)"
echo "ok: borx-explorer norte.txt sur.txt compares them, the legend names norte and sur"
for _ in $(seq 100); do
  [ "$(ls "$work/home/basura" 2>/dev/null | wc -l)" = 6 ] && break
  sleep 0.1
done
written=$(ls "$work/home/basura" | sort | tr '\n' ' ')
case "$written" in
  *sur*) fail "the compared model wrote charts: $written" ;;
esac
[ "$(ls "$work/home/basura" | wc -l)" = 6 ] || fail "the first model's six charts are not all written: $written"
echo "ok: only the first model's charts are written"
kill "$last"
wait "$last" 2>/dev/null || true

# Writing off: the model is shown and nothing is written.
mkdir -p "$work/quiet/.config/borx-explorer"
printf '[General]\nwriteOnLoad=false\n' >"$work/quiet/.config/borx-explorer/borx-explorer.conf"
start_explorer "$work/quiet" -- norte.txt
for _ in $(seq 300); do
  [ -f "$layout" ] && [ "$(fact chart_texts)" != "" ] && [ "$(fact chart_texts)" != 0 ] && break
  sleep 0.1
done
[ "$(fact chart_texts)" != 0 ] || fail "the model is not shown: $(tail -n 3 "$layout" "$work/quiet.log" 2>&1)"
sleep 1
if [ -d "$work/quiet/basura" ] && [ -n "$(ls -A "$work/quiet/basura")" ]; then
  fail "with writing off the load wrote: $(ls "$work/quiet/basura")"
fi
echo "ok: with writing off a load shows the model and writes no chart file"
