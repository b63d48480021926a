#!/usr/bin/env bash
# The windows at every scaling, under a window manager in a real X server:
# desktop_scaling_e2e.sh ZELMORA OUTPUT_FOLDER.
# On a 1280 × 1024 and a 1920 × 1080 screen, at 100, 125, 150, 175 and 200 % (QT_SCALE_FACTOR)
# and at Xft.dpi 144, each window's outer frame must lie on the screen; the settings window must
# have the size the program asked for (the window manager rounds nothing away) and, where the
# screen is high enough, room for the whole client area, so that it shows no scroll bars. Then
# Notes and Close are pressed from the keyboard (Tab scrolls a control hidden by a cut window
# into view): the notes window must show on the screen, and the program must end. A screenshot of
# the settings window at each scaling is kept in OUTPUT_FOLDER, with the logs (see x_session.sh).
set -euo pipefail
zelmora=$(realpath "$1")
out=$(realpath -m "$2")
test_name=desktop_scaling_e2e
. "$(dirname "$0")/x_session.sh"

# The settings window's client area in device-independent pixels.
client_width=187 client_height=550

# frame_of WINDOW: "LEFT TOP WIDTH HEIGHT" of its outer frame, from its client area's place and
# size and the frame extents the window manager announces.
frame_of() {
  local info extents
  info=$(xwininfo -id "$1")
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  awk -v e="$extents" '
    /Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
    /^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 }
    END { split(e, m, " "); print x - m[1], y - m[3], w + m[1] + m[2], h + m[3] + m[4] }' <<<"$info"
}
client_size_of() {
  xwininfo -id "$1" | awk '/^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 } END { print w, h }'
}
# The client size the program asked the window manager for.
asked_size_of() {
  xprop -id "$1" WM_NORMAL_HINTS | awk '/user specified size/ { print $4, $6 }'
}
# on_screen NAME FRAME: the frame within the screen.
on_screen() {
  local left top width height
  read -r left top width height <<<"$2"
  [ "$left" -ge 0 ] && [ "$top" -ge 0 ] && [ $((left + width)) -le "$screen_width" ] &&
    [ $((top + height)) -le "$screen_height" ] ||
    fail "$case: the $1 window's frame $width×$height at $left,$top is not on the screen"
}
# Waits up to 10 s until WINDOW's frame stays the same for half a second: placed and framed.
settled_frame_of() {
  local last="" now
  for _ in $(seq 20); do
    now=$(frame_of "$1")
    [ "$now" = "$last" ] && { echo "$now"; return 0; }
    last=$now
    sleep 0.5
  done
  echo "$now"
}

for screen in 1280x1024 1920x1080; do
  screen_width=${screen%x*} screen_height=${screen#*x}
  for scaling in 1 1.25 1.5 1.75 2 dpi144; do
    case="$screen at $scaling"
    if [ "$scaling" = dpi144 ]; then
      start_x_session "$screen" openbox 144
      factor=1.5
      start_program "$zelmora"
    else
      start_x_session "$screen" openbox
      factor=$scaling
      start_program "$zelmora" QT_SCALE_FACTOR="$scaling"
    fi
    settings=$(window_named "Settings") || fail "$case: no window captioned \"Settings\""
    viewer=$(window_named "Bycatch Viewer") || fail "$case: no window captioned \"Bycatch Viewer\""
    settings_frame=$(settled_frame_of "$settings")
    on_screen settings "$settings_frame"
    on_screen viewer "$(settled_frame_of "$viewer")"

    read -r width height <<<"$(client_size_of "$settings")"
    [ "$width $height" = "$(asked_size_of "$settings")" ] ||
      fail "$case: the settings window is $width×$height, not the $(asked_size_of "$settings") asked for"
    read -r needed_width needed_height <<<"$(awk -v f="$factor" -v w=$client_width \
      -v h=$client_height 'BEGIN { print int(w * f + 0.5), int(h * f + 0.5) }')"
    read -r _ _ _ frame_height <<<"$settings_frame"
    if [ $((needed_height + frame_height - height)) -le "$screen_height" ]; then
      [ "$width" -ge "$needed_width" ] && [ "$height" -ge "$needed_height" ] ||
        fail "$case: the settings window is $width×$height, short of $needed_width×$needed_height"
    else  # cut to the screen's height, and widened for the vertical scroll bar
      [ "$width" -gt "$needed_width" ] ||
        fail "$case: the cut settings window is $width wide, no wider than $needed_width"
    fi
    name=settings-$screen-$scaling
    import -window root "$out/$name-screen.png"
    read -r left top fw fh <<<"$settings_frame"
    convert "$out/$name-screen.png" -crop "${fw}x${fh}+${left}+${top}" +repage "$out/$name.png"

    # Notes and Close from the keyboard: back from the speed field to Close, then Notes.
    xdotool windowactivate --sync "$settings" key --delay 80 shift+Tab shift+Tab Return
    notes=$(window_named "Zelmora {26}Notes on bycatch reduction trial simulation") ||
      fail "$case: Notes did not show the notes window"
    on_screen notes "$(settled_frame_of "$notes")"
    import -window root "$out/notes-$screen-$scaling.png"
    xdotool windowactivate --sync "$settings" key --delay 80 Tab Return
    expect_program_end "$case: after Close"
    end_x_session
  done
done
echo "$test_name: every window on the screen at every scaling; screenshots in $out"
