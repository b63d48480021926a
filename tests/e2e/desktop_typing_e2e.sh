#!/usr/bin/env bash
# The settings window typed into as a user types, under a window manager in a real X server:
# desktop_typing_e2e.sh ZELMORA OUTPUT_FOLDER.
# Each field is clicked, its text selected, the number typed digit by digit with a pause after
# each key, and the field left with Tab; what the field then shows is read back by copying it
# (Shift+Tab back into the field selects its text, Ctrl+C copies it). The run is started with
# Enter on the focused Run button, and BC.txt must hold the numbers as typed. Then a run with
# tracks shown is closed: a notice must say at once that the program closes when the run ends,
# and Stop must end it. Screenshots and logs are kept in OUTPUT_FOLDER (see x_session.sh).
set -euo pipefail
zelmora=$(realpath "$1")
out=$(realpath -m "$2")
test_name=desktop_typing_e2e
. "$(dirname "$0")/x_session.sh"

# The middle of each control, in the settings window's client coordinates at 100 %.
declare -A at=(
  [SpeedEdit]="132 24" [TurnIntEdit]="132 43" [CompassEdit]="132 62" [TurnRangeEdit]="132 82"
  [RiskTimeEdit]="132 102" [SafeEdit]="132 122" [NetLengthEdit]="132 262"
  [SoakHrsEdit]="132 282" [NofTrialsEdit]="144 367" [StepsEdit]="132 394"
  [DisplayOnBox]="95 418" [RunBtn]="28 372" [StopBtn]="28 412" [CloseBtn]="141 516"
)
press() { click "$settings" ${at[$1]}; }

# type_into FIELD KEYS: selects the field's text and types KEYS one at a time ("BackSpace" is the
# key of that name), then leaves the field with Tab.
type_into() {
  press "$1"
  xdotool key --delay 60 ctrl+a
  local key
  for key in $2; do xdotool key --delay 80 "$key"; done
  xdotool key --delay 60 Tab
}
# What FIELD shows, copied as a user would copy it; the focus is left after the field.
shown_in() {
  xdotool key --delay 60 shift+Tab ctrl+c Tab
  sleep 0.2
  timeout 5 xclip -o -selection clipboard 2>/dev/null || echo "(nothing copied from $1)"
}
expect_shown() {  # expect_shown FIELD TEXT
  local shown
  shown=$(shown_in "$1")
  [ "$shown" = "$2" ] || fail "$1 shows \"$shown\" after leaving it, not \"$2\""
}

start_x_session 1280x1024 openbox
start_program "$zelmora"
settings=$(window_named "Settings") || fail "no window captioned \"Settings\""
for _ in $(seq 50); do  # up to 5 s for the window manager to make it the active window
  [ "$(xdotool getactivewindow 2>/dev/null)" = "$settings" ] && break
  sleep 0.1
done
[ "$(xdotool getactivewindow)" = "$settings" ] || fail "the settings window is not active at start"
sleep 0.3

# The focus starts in the speed field with its text selected: one "2" replaces it.
xdotool key --delay 80 2 Tab
expect_shown SpeedEdit 2

type_into NetLengthEdit "5 0"
expect_shown NetLengthEdit 100
type_into NetLengthEdit "2 0 0 0"
expect_shown NetLengthEdit 2000
type_into TurnIntEdit "BackSpace"
expect_shown TurnIntEdit 2
type_into TurnIntEdit "1 2 0"
expect_shown TurnIntEdit 120
type_into CompassEdit "minus 9 0"
expect_shown CompassEdit -90
type_into TurnRangeEdit "minus 5"
expect_shown TurnRangeEdit -5
type_into RiskTimeEdit "1 2"
expect_shown RiskTimeEdit 12
type_into NofTrialsEdit "0 0 7"
expect_shown NofTrialsEdit 7
type_into SoakHrsEdit "2"
type_into StepsEdit "1"
import -window root "$out/typed.png"

# From the steps field, Tab passes "Display Tracks" and reaches Run; Enter presses it.
press StepsEdit
xdotool key --delay 80 Tab Tab Return
expect_results 5 60 "Enter on Run"
# Risk, Safe, TurnInt, TurnRange, SwimCount, Length, SoakMins, Density, Speed, %caught
sed -n 2p BC.txt | grep -q '^12,1,120,-5,[0-9]*,2000,120,[^,]*,2,' ||
  fail "the first result line is not of the numbers typed: $(sed -n 2p BC.txt)"
cp BC.txt "$out/typed-BC.txt"

# Close during a long run with tracks shown (some seconds of it): the notice at once, and Stop
# ends the run.
type_into TurnIntEdit "6 0"
type_into SoakHrsEdit "1 6"
type_into NofTrialsEdit "5 0 0 0"
type_into StepsEdit "4"
press DisplayOnBox
rm BC.txt
press RunBtn
for _ in $(seq 100); do [ -f BC.txt ] && break; sleep 0.1; done  # up to 10 s
[ -f BC.txt ] || fail "the long run made no BC.txt"
press CloseBtn
notice=$(window_named "Zelmora") || fail "no notice after Close during a run"
sleep 0.3
import -window root "$out/closing.png"
kill -0 "$pid" 2>/dev/null || fail "the program ended before its run did"
press StopBtn
expect_program_end "after Stop"
lines=$(grep -c $'\r$' BC.txt)
[ "$lines" -lt 26 ] || fail "the run was not stopped: BC.txt has all $lines lines"
echo "$test_name: typed numbers, focus, Enter and Close during a run as expected; screenshots in $out"
