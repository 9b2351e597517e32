#!/usr/bin/env bash
# MirlPlay FILE on a virtual X display with a window manager, as a user
# sees it: the window opens at the video's size showing the picture, with
# the application's menu bar above it (the manager is told to keep the bar
# out of the video's aspect); space
# pauses (the picture holds still once the message has faded) and resumes;
# the faded controls come back when the pointer moves inside the window;
# Ctrl+f and a double click fill the screen; Escape goes back to the window.
#   window_under_xvfb_test.sh MIRLPLAY SCRATCH
# The window asks the manager to keep the video's aspect on resizes.
# Skipped (77) where Xvfb, openbox, xdotool, xprop or ImageMagick are
# missing.
set -euo pipefail
app=${1:?usage: window_under_xvfb_test.sh MIRLPLAY SCRATCH}
scratch=${2:?usage: window_under_xvfb_test.sh MIRLPLAY SCRATCH}
. "$(dirname "${BASH_SOURCE[0]}")/../scripts/testing/lib.sh"
needs xdotool import compare
fresh_scratch "$scratch"

fail_context() { echo "--- application output"; cat "$scratch/app.log" 2>/dev/null || true; }
start_virtual_display

ffmpeg -nostdin -hide_banner -loglevel error -y \
  -f lavfi -i "testsrc2=size=640x360:rate=25:duration=120" \
  -c:v libx264 -preset ultrafast -pix_fmt yuv420p "$scratch/clip.mp4"

profile=$scratch/profile
onboarded "$profile"
use_profile "$profile"
"$app" "$scratch/clip.mp4" >"$scratch/app.log" 2>&1 &
background_pids+=($!)

window_id() { xdotool search --onlyvisible --name 'clip\.mp4' 2>/dev/null | head -1; }
has_window() { [ -n "$(window_id)" ]; }
size_is() { # size_is WIDTHxHEIGHT
  local WIDTH HEIGHT
  eval "$(xdotool getwindowgeometry --shell "$(window_id)")"
  [ "${WIDTH}x${HEIGHT}" = "$1" ]
}
# The part below the menu bar, which the video fills.
video_size_is() { # video_size_is WIDTHxHEIGHT
  local WIDTH HEIGHT
  eval "$(xdotool getwindowgeometry --shell "$(window_id)")"
  [ "${WIDTH}x$((HEIGHT - menu_bar))" = "$1" ]
}
aspect_kept() { xprop -id "$(window_id)" WM_NORMAL_HINTS | grep -q "minimum aspect ratio: 640/360"; }
shot() { import -window root "$scratch/$1.png"; }
differing_pixels() {
  compare -metric AE "$scratch/$1.png" "$scratch/$2.png" null: 2>&1 || true
}

wait_for 60 has_window || fail "no player window appeared"
window=$(window_id)
wait_for 20 aspect_kept || fail "the window does not ask to keep the video's aspect"
# The menu bar's height is the base size the aspect is kept without.
menu_bar=$(xprop -id "$window" WM_NORMAL_HINTS | sed -n 's/.*base size: 0 by \([0-9]*\).*/\1/p')
[ -n "$menu_bar" ] && [ "$menu_bar" -gt 0 ] && [ "$menu_bar" -lt 80 ] ||
  fail "the window has no menu bar kept out of the video's aspect (base height: ${menu_bar:-none})"
wait_for 20 video_size_is 640x360 || fail "the video is not at its size of 640x360"
xdotool windowactivate --sync "$window" || true
sleep 1

# The picture: the middle of the video is not black.
eval "$(xdotool getwindowgeometry --shell "$window")"
Y=$((Y + menu_bar))
shot playing
colour=$(convert "$scratch/playing.png" -crop "1x1+$((X + 320))+$((Y + 180))" -format '%[hex:p{0,0}]' info:)
[ "$colour" != "000000" ] || fail "the window shows no picture"

xdotool key space
# The message stays a second and fades for half a second.
sleep 3
shot paused1
sleep 1
shot paused2
[ "$(differing_pixels paused1 paused2)" = 0 ] || fail "the picture moves while paused"

# The controls fade once the pointer rests and come back when it moves
# inside the window, without leaving it first. The bottom of the window is
# compared, where the control bar lies.
bar_strip() { convert "$scratch/$1.png" -crop "640x100+$X+$((Y + 260))" +repage "$scratch/$1-bar.png"; }
# Entering shows them.
xdotool mousemove 1 1
sleep 0.5
xdotool mousemove $((X + 320)) $((Y + 180))
sleep 1
shot bar_shown
sleep 4
shot bar_hidden
xdotool mousemove $((X + 330)) $((Y + 190))
sleep 1
shot bar_back
for name in bar_shown bar_hidden bar_back; do bar_strip "$name"; done
[ "$(differing_pixels bar_shown-bar bar_hidden-bar)" != 0 ] || fail "the controls did not fade"
[ "$(differing_pixels bar_hidden-bar bar_back-bar)" != 0 ] ||
  fail "a move inside the window did not bring the controls back"

xdotool key space
sleep 2
shot resumed1
sleep 1
shot resumed2
[ "$(differing_pixels resumed1 resumed2)" != 0 ] || fail "the picture holds still after resuming"

xdotool key ctrl+f
wait_for 20 size_is 1280x800 || fail "Ctrl+f did not fill the screen"
xdotool key Escape
wait_for 20 video_size_is 640x360 || fail "Escape did not bring the window back"

eval "$(xdotool getwindowgeometry --shell "$window")"
Y=$((Y + menu_bar))
xdotool mousemove $((X + 320)) $((Y + 180)) click --repeat 2 --delay 60 1
wait_for 20 size_is 1280x800 || fail "a double click did not fill the screen"
xdotool key Escape
wait_for 20 video_size_is 640x360 || fail "Escape did not bring the window back after the double click"
wait_for 10 aspect_kept || fail "the window lost its aspect after full screen"
echo "PASS"
