# Sourced by the desktop program's end-to-end tests: an X server of their own, optionally with a
# window manager, the program started in a scratch folder, and the helpers every test uses.
# The caller sets `out` (an output folder, made and emptied of screenshots and logs here) and
# `test_name` before sourcing; a failed run's screenshots and logs are copied into
# $out/failed-TIME-PID, so that a later run does not overwrite them.
#
# The server is started here rather than by xvfb-run, for two reasons. It runs with -noreset:
# by default an X server resets whenever its last client disconnects, and a client that
# connects during that reset is dropped; the polls below (each one a short-lived client) made
# the program, connecting at the same moment, fail at start ("could not connect to display",
# then Qt aborts). And it picks a free display itself (-displayfd), where xvfb-run -a guesses
# one from the lock files, a guess that races with other servers starting on the machine.

mkdir -p "$out"
rm -f "$out"/*.png "$out"/*.log

work=$(mktemp -d)
xvfb_pid="" wm_pid="" pid=""

# Stops, with a deadline, a process started here: TERM, then KILL after 5 s.
stop() {
  [ -n "$1" ] || return 0
  kill "$1" 2>/dev/null || return 0
  for _ in $(seq 50); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
# Stops the program, the window manager and the server, in that order.
end_x_session() {
  stop "$pid"
  stop "$wm_pid"
  stop "$xvfb_pid"
  pid="" wm_pid="" xvfb_pid=""
}
finish() {
  end_x_session
  rm -rf "$work"
}
trap finish EXIT

fail() {
  echo "$test_name: $*" >&2
  [ -n "${DISPLAY:-}" ] && import -window root "$out/failure.png" 2>/dev/null || true
  local kept
  kept="$out/failed-$(date +%Y%m%d-%H%M%S)-$$"
  mkdir -p "$kept"
  cp "$out"/*.log "$out"/*.png "$kept"/ 2>/dev/null || true
  for log in "$out"/*.log; do
    [ -s "$log" ] && { echo "--- $(basename "$log"):"; cat "$log"; } >&2
  done
  echo "$test_name: the output of this run is kept in $kept" >&2
  exit 1
}

# start_x_session SCREEN [WM [DPI]]: an X server with one screen of SCREEN (as 1280x1024),
# Xft.dpi set to DPI when given, and the window manager openbox when WM is "openbox".
start_x_session() {
  local screen=$1 wm=${2:-none} dpi=${3:-}
  local cookie
  cookie=$(mcookie)
  export XAUTHORITY=$work/Xauthority
  touch "$XAUTHORITY"
  xauth -q add :0 . "$cookie"  # the server takes every cookie in its file, whatever its display
  rm -f "$work/display"
  Xvfb -displayfd 3 -noreset -nolisten tcp -auth "$XAUTHORITY" -screen 0 "${screen}x24" \
    3>"$work/display" >>"$out/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 200); do  # up to 20 s; the server writes its display number once it is ready
    grep -q '^[0-9]\+$' "$work/display" 2>/dev/null && break
    kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb ended at start"
    sleep 0.1
  done
  grep -q '^[0-9]\+$' "$work/display" || fail "Xvfb gave no display number within 20 s"
  export DISPLAY=:$(cat "$work/display")
  xauth -q add "$DISPLAY" . "$cookie"
  # As a desktop's settings would set it: Qt scales by Xft.dpi / 96.
  [ -z "$dpi" ] || xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	$dpi"
  if [ "$wm" = openbox ]; then
    openbox --sm-disable >>"$out/openbox.log" 2>&1 &
    wm_pid=$!
    for _ in $(seq 200); do  # up to 20 s, until it has announced itself on the root window
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
      kill -0 "$wm_pid" 2>/dev/null || fail "openbox ended at start"
      sleep 0.1
    done
    xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' ||
      fail "openbox did not start within 20 s"
  fi
}

# start_program ZELMORA [VARIABLE=VALUE...]: the program in a fresh scratch folder, which
# becomes the current folder, with the variables given added to its environment.
start_program() {
  local zelmora=$1
  shift
  rm -rf "$work/run"
  mkdir "$work/run"
  cd "$work/run"
  env QT_QPA_PLATFORM=xcb "$@" "$zelmora" >>"$out/zelmora.log" 2>&1 &
  pid=$!
}

# The window whose caption is exactly $1, once it is mapped (waits up to 20 s).
window_named() {
  for _ in $(seq 200); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

click() {  # click WINDOW X Y, in the window's client coordinates
  xdotool mousemove --window "$1" "$2" "$3" click 1
}

# Waits up to 10 s for the program to end; then expects exit code 0.
expect_program_end() {
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && fail "the program did not end $1"
  local status=0
  wait "$pid" || status=$?
  pid=""
  [ "$status" -eq 0 ] || fail "the program ended with exit code $status"
}

# expect_results LINES SECONDS WHAT: waits up to SECONDS for BC.txt in the current folder to hold
# LINES whole lines (the header included), failing with WHAT named.
expect_results() {
  for _ in $(seq $(($2 * 10))); do
    [ -f BC.txt ] && [ "$(grep -c $'\r$' BC.txt)" -eq "$1" ] && break
    sleep 0.1
  done
  [ -f BC.txt ] || fail "$3 wrote no BC.txt"
  local lines
  lines=$(grep -c $'\r$' BC.txt)
  [ "$lines" -eq "$1" ] || fail "after $3, BC.txt has $lines lines, not $1"
}
