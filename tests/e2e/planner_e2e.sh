#!/usr/bin/env bash
# The planner window end to end under a window manager in a real X server, driven by keyboard
# and mouse: planner_e2e.sh PLANNER STUDY_COMMAND OUTPUT_FOLDER.
# A study is typed in and run with the keyboard (its folder must then hold the complete study);
# the Plan tab is chosen with the mouse, the plan made and saved with the keyboard (plan.csv must
# equal what the plan command writes for the same options, plan.json must be beside it); then a second run is closed: the window must ask first, keep running on "No", and end
# with the study's rows so far on "Yes". Screenshots and logs are kept in OUTPUT_FOLDER (see
# x_session.sh).
set -euo pipefail
planner=$(realpath "$1")
study_command=$(realpath "$2")
out=$(realpath -m "$3")
test_name=planner_e2e
. "$(dirname "$0")/x_session.sh"

caption="Zelmora planner"
# Waits up to $2 s for the shell condition $1.
wait_for() {
  for _ in $(seq $(($2 * 10))); do eval "$1" && return 0; sleep 0.1; done
  return 1
}
windows_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | wc -l; }

start_x_session 1280x1024 openbox
start_program "$planner"
window=$(window_named "$caption") || fail "no window captioned \"$caption\""
wait_for '[ "$(xdotool getactivewindow 2>/dev/null)" = "$window" ]' 5 ||
  fail "the planner window is not active at start"
sleep 0.5

# The focus starts in the first value, the swimming speed; seven Tabs down is the soak time.
xdotool key --delay 60 Tab Tab Tab Tab Tab Tab Tab ctrl+a
xdotool type --delay 40 "6,12,24,48"
xdotool key --delay 60 Tab space  # the first algorithm, random, beside ahead
xdotool key --delay 60 alt+f Tab ctrl+a
xdotool type --delay 40 "2000"
xdotool key --delay 60 alt+r  # Run
study=$work/run/study
wait_for 'grep -q "\"complete\": true" "$study/study.json" 2>/dev/null' 120 ||
  fail "the study did not complete within 120 s"
[ "$(wc -l <"$study/results.csv")" -eq 9 ] || fail "results.csv has not 8 rows"
grep -q '^8,ahead,' "$study/results.csv" || fail "results.csv lacks combination 8 (ahead, 48 h)"
sleep 1
import -window root "$out/study.png"

# The Plan tab by mouse: it stands right of the Study tab, at the window's top left.
click "$window" 62 14
sleep 0.5
xdotool key --delay 60 alt+m  # Make plan: only reachable when the Plan tab shows
# Save plan… opens a folder dialog at the study's folder once the plan is made (until then the
# button is disabled and the key does nothing).
save_opens_dialog() {
  xdotool key alt+v
  sleep 1
  [ "$(windows_named "Folder for plan.csv and the charts")" -ge 1 ]
}
wait_for save_opens_dialog 6 || fail "Save plan… opened no folder dialog within 60 s"
sleep 0.5
xdotool key --delay 60 Return
wait_for '[ -s "$study/plan.json" ]' 30 || fail "no plan.json in the study's folder"
sleep 0.5
import -window root "$out/plan.png"
[ -s "$study/plan.csv" ] || fail "no plan.csv in the study's folder"
# The Plan tab's fields as they start: densities 0.5,1,2, the rest at their defaults.
"$study_command" plan "$study/results.csv" --density 0.5,1,2 --out "$work/command" \
  >"$out/plan-command.log" || fail "the plan command failed (plan-command.log)"
cmp "$study/plan.csv" "$work/command/plan.csv" || fail "plan.csv differs from the command's"

# A second run of 100 million animals per combination (many minutes), into a folder of its own
# (the first study's folder refuses another study), closed while it runs: asked first; "No"
# keeps it running, "Yes" ends it.
xdotool key --delay 60 alt+s alt+f Tab ctrl+a
xdotool type --delay 40 "100000000"
long=$work/run/long
xdotool key --delay 60 alt+d ctrl+a
xdotool type --delay 40 "$long"
xdotool key --delay 60 alt+r
sleep 1
xdotool key --delay 60 alt+F4
wait_for '[ "$(windows_named "$caption")" -ge 2 ]' 10 || fail "closing during a run did not ask"
import -window root "$out/close-question.png"
xdotool key --delay 60 Return  # "No" is the default
wait_for '[ "$(windows_named "$caption")" -eq 1 ]' 10 || fail "the question stayed open"
kill -0 "$pid" 2>/dev/null || fail "the program ended on \"No\""
xdotool key --delay 60 alt+F4
wait_for '[ "$(windows_named "$caption")" -ge 2 ]' 10 || fail "closing again did not ask"
xdotool key --delay 60 alt+y
expect_program_end "after \"Yes\" to closing during a run"
grep -q '"complete": false' "$long/study.json" || fail "the stopped run left no record to resume"
echo "$test_name: passed"
