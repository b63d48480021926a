#!/usr/bin/env bash
# The desktop program end to end in a real X server: desktop_e2e.sh ZELMORA OUTPUT_FOLDER.
# Starts its own Xvfb, then the program in a scratch folder; finds the windows and checks their
# captions, presses Run with the default fields, waits for BC.txt with its header and 25 lines,
# presses Close and expects the program to end with exit code 0. Screenshots, the program's
# output and the server's log are kept in OUTPUT_FOLDER; those of a failed run are also copied
# into OUTPUT_FOLDER/failed-TIME-PID, so that a later run does not overwrite them.
#
# The server is started here rather than by xvfb-run, for two reasons. It runs with -noreset:
# by default an X server resets whenever its last client disconnects, and a client that
# connects during that reset is dropped; the polls below (each one a short-lived client) made
# the program, connecting at the same moment, fail at start ("could not connect to display",
# then Qt aborts). And it picks a free display itself (-displayfd), where xvfb-run -a guesses
# one from the lock files, a guess that races with other servers starting on the machine.
set -euo pipefail
zelmora=$(realpath "$1")
out=$(realpath -m "$2")
mkdir -p "$out"
rm -f "$out"/*.png "$out"/*.log

work=$(mktemp -d)
xvfb_pid="" pid=""

# Stops, with a deadline, a process started here: TERM, then KILL after 5 s.
stop() {
  [ -n "$1" ] || return 0
  kill "$1" 2>/dev/null || return 0
  for _ in $(seq 50); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
finish() {
  stop "$pid"
  stop "$xvfb_pid"
  rm -rf "$work"
}
trap finish EXIT

fail() {
  echo "desktop_e2e: $*" >&2
  [ -n "${DISPLAY:-}" ] && import -window root "$out/failure.png" 2>/dev/null || true
  local kept
  kept="$out/failed-$(date +%Y%m%d-%H%M%S)-$$"
  mkdir -p "$kept"
  cp "$out"/*.log "$out"/*.png "$kept"/ 2>/dev/null || true
  for log in "$out"/zelmora.log "$out"/xvfb.log; do
    [ -s "$log" ] && { echo "--- $(basename "$log"):"; cat "$log"; } >&2
  done
  echo "desktop_e2e: the output of this run is kept in $kept" >&2
  exit 1
}

# The X server, on a display of its own choosing, with a cookie that only this test knows.
cookie=$(mcookie)
export XAUTHORITY=$work/Xauthority
touch "$XAUTHORITY"
xauth -q add :0 . "$cookie"  # the server takes every cookie in its file, whatever its display
Xvfb -displayfd 3 -noreset -nolisten tcp -auth "$XAUTHORITY" -screen 0 1024x768x24 \
  3>"$work/display" >"$out/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 200); do  # up to 20 s; the server writes its display number once it is ready
  grep -q '^[0-9]\+$' "$work/display" 2>/dev/null && break
  kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb ended at start"
  sleep 0.1
done
grep -q '^[0-9]\+$' "$work/display" || fail "Xvfb gave no display number within 20 s"
export DISPLAY=:$(cat "$work/display")
xauth -q add "$DISPLAY" . "$cookie"

cd "$work"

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

QT_QPA_PLATFORM=xcb "$zelmora" >"$out/zelmora.log" 2>&1 &
pid=$!

settings=$(window_named "Settings") || fail "no window captioned \"Settings\""
viewer=$(window_named "Bycatch Viewer") || fail "no window captioned \"Bycatch Viewer\""
[ "$(xdotool getwindowname "$settings")" = "Settings" ] || fail "settings caption changed"
[ "$(xdotool getwindowname "$viewer")" = "Bycatch Viewer" ] || fail "viewer caption changed"
sleep 0.5
import -window root "$out/start.png"

click "$settings" 28 372  # Run
for _ in $(seq 1200); do  # up to 120 s
  [ -f BC.txt ] && [ "$(grep -c $'\r$' BC.txt)" -eq 26 ] && break
  sleep 0.1
done
[ -f BC.txt ] || fail "Run wrote no BC.txt"
lines=$(grep -c $'\r$' BC.txt)
[ "$lines" -eq 26 ] || fail "BC.txt has $lines lines, not 26"
head -n 1 BC.txt | grep -q '^Risk,Safe,TurnInt,TurnRange,SwimCount,Length,SoakMins,Density,Speed,%caught'$'\r''$' ||
  fail "BC.txt has not the header line"
sed -n 2p BC.txt | grep -q '^4,1,60,0,960,2500,960,7.37515365472063E-5,1,' || fail "first result line"
sleep 0.5
import -window root "$out/finished.png"

click "$settings" 45 516  # Notes
notes_caption="Zelmora                          Notes on bycatch reduction trial simulation"
window_named "$notes_caption" >/dev/null || fail "the notes window did not show"
sleep 0.3
import -window root "$out/notes.png"

xdotool windowraise "$settings"  # the centred notes window covers the Close button
sleep 0.2
click "$settings" 141 516  # Close
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done  # up to 10 s
kill -0 "$pid" 2>/dev/null && fail "the program did not end after Close"
status=0
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || fail "the program ended with exit code $status"
echo "desktop_e2e: windows, Run, BC.txt and Close as expected; screenshots in $out"
