# The X display of the window's tests, sourced by them: a virtual X server
# of their own, and a window manager on it.
#
#   require_tools TOOL...   exits 77 (skipped) when one is missing
#   start_display           $work (removed at exit), $pids (killed at exit),
#                           Xvfb on a free display, DISPLAY and the xcb platform
#   start_window_manager    openbox, once it answers for its desktops
#   start_explorer HOME [VAR=VALUE...] [-- ARG...]
#                           $program started in $work with HOME (its output
#                           in HOME.log), the environment's VAR=VALUE and the
#                           ARGs, writing what its window shows of its layout
#                           to $layout; its pid in $last
#   fact NAME [FIELD]       field FIELD (2, the first value, by default) of
#                           the layout's line NAME
#   fail MESSAGE            says it, exits 1
#   ends PID                waits at most 10 seconds for the process to end

require_tools() {
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "skipped: $tool is not installed (scripts/setup.sh installs it)"
      exit 77
    fi
  done
}

start_display() {
  work=$(mktemp -d)
  pids=()
  trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
        wait 2>/dev/null || true
        rm -rf "$work"' EXIT
  # Xvfb picks a free number and writes it to fd 3.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  pids+=($!)
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  if [ ! -s "$work/display" ]; then
    echo "Xvfb did not start:"
    cat "$work/xvfb.log"
    exit 1
  fi
  export DISPLAY=":$(cat "$work/display")"
  layout="$work/layout.txt"
  export QT_QPA_PLATFORM=xcb
}

# Started again if it could not reach the display yet; it is up once it
# answers for the desktops (a window mapped before that may stay unmapped).
start_window_manager() {
  local wm=""
  for _ in $(seq 100); do
    if [ -z "$wm" ] || ! kill -0 "$wm" 2>/dev/null; then
      HOME="$work" openbox >"$work/openbox.log" 2>&1 &
      wm=$!
      pids+=("$wm")
    fi
    xdotool get_desktop >/dev/null 2>&1 && return 0
    sleep 0.2
  done
  echo "openbox did not start:"
  cat "$work/openbox.log"
  exit 1
}

fail() {
  echo "$1"
  exit 1
}

# The 10 seconds are a guard against a hang, not a timing.
ends() {
  for _ in $(seq 100); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.1
  done
  return 1
}

start_explorer() {
  local home=$1
  shift
  local vars=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    vars+=("$1")
    shift
  done
  [ $# -gt 0 ] && shift
  rm -f "$layout"
  mkdir -p "$home"
  (cd "$work" && exec env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$work" \
    BORX_EXPLORER_LAYOUT="$layout" "${vars[@]}" "$program" "$@" >"$home.log" 2>&1) &
  pids+=($!)
  last=$!
}

fact() { awk -v n="$1" -v f="${2:-2}" '$1 == n { print $f }' "$layout"; }
