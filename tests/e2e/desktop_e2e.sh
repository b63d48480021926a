#!/usr/bin/env bash
# The desktop program end to end in a real X server: desktop_e2e.sh ZELMORA OUTPUT_FOLDER.
# Starts its own Xvfb, then the program in a scratch folder; finds the windows and checks their
# captions, presses Run with the default fields, waits for BC.txt with its header and 25 lines,
# presses Close and expects the program to end with exit code 0. Screenshots, the program's
# output and the server's log are kept in OUTPUT_FOLDER; those of a failed run are also copied
# into OUTPUT_FOLDER/failed-TIME-PID, so that a later run does not overwrite them.
# The X server is the one x_session.sh starts (no window manager here).
set -euo pipefail
zelmora=$(realpath "$1")
out=$(realpath -m "$2")
test_name=desktop_e2e
. "$(dirname "$0")/x_session.sh"

start_x_session 1024x768
start_program "$zelmora"

settings=$(window_named "Settings") || fail "no window captioned \"Settings\""
viewer=$(window_named "Bycatch Viewer") || fail "no window captioned \"Bycatch Viewer\""
[ "$(xdotool getwindowname "$settings")" = "Settings" ] || fail "settings caption changed"
[ "$(xdotool getwindowname "$viewer")" = "Bycatch Viewer" ] || fail "viewer caption changed"
sleep 0.5
import -window root "$out/start.png"

click "$settings" 28 372  # Run
expect_results 26 120 Run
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
expect_program_end "after Close"
echo "desktop_e2e: windows, Run, BC.txt and Close as expected; screenshots in $out"
