#!/usr/bin/env bash
# The program's own dispatch between the command line and the window, and
# its standard output, as a user runs it:
#   program_test.sh PROGRAM
set -u
program=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
status=0
# expect STATUS STDERR COMMAND...: the exit status and all of stderr.
expect() {
  local want=$1 want_err=$2 err rc
  shift 2
  err=$("$@" 2>&1 >/dev/null)
  rc=$?
  if [ "$rc" != "$want" ] || [ "$err" != "$want_err" ]; then
    printf '%s: exit %s, want %s; stderr:\n%s\nwant:\n%s\n' "$*" "$rc" "$want" "$err" "$want_err"
    status=1
  fi
}
nodisplay=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
# Without a display the window is refused, even for a model that is missing.
expect 1 "borx-explorer: cannot open the window: no display (use 'borx-explorer report' without one)" \
  "${nodisplay[@]}" "$program"
expect 1 "borx-explorer: cannot open the window: no display (use 'borx-explorer report' without one)" \
  "${nodisplay[@]}" "$program" nada.txt
# A mistyped command opens no window.
expect 2 "borx-explorer: unknown command or missing model 'reprot'
Try 'borx-explorer --help'." "${nodisplay[@]}" "$program" reprot
# A full standard output is a failure.
for args in --help --version "info --help" "report --help"; do
  # shellcheck disable=SC2086
  expect 1 "borx-explorer: write error: No space left on device" \
    bash -c '"$0" "$@" >/dev/full' "$program" $args
done
# A standard output closed by the caller (#50): the program opens /dev/null
# over it first, so no file opened later gets what was meant for it, and
# the writes fail. A closed standard input or error changes nothing else.
cp "$here/../model/small_model.txt" m.txt
for args in --version "info --help" "info m.txt"; do
  # shellcheck disable=SC2086
  expect 1 "borx-explorer: write error: standard output is closed" \
    bash -c '"$0" "$@" >&-' "$program" $args
done
expect 0 "" bash -c '"$0" "$@" <&-' "$program" info m.txt
expect 1 "" bash -c '"$0" "$@" >&- 2>&-' "$program" info m.txt
exit $status
