#!/usr/bin/env bash
# On a virtual 1600 × 1000 display scaled to 200 % (QT_SCALE_FACTOR=2), as a
# user sees the program: a 640 × 360 clip opens at its size (1280 screen
# pixels wide, 720 high for the video); the player window carries the
# program's own icon at several sizes for the window manager and the task
# list; and the welcome window, shown when MirlPlay starts without a file,
# fits the screen with its title bar on it.
#   app_window_face_under_xvfb_test.sh MIRLPLAY SCRATCH
# Skipped (77) where Xvfb, openbox, xprop, xdotool or xwininfo is missing.
set -euo pipefail
app=${1:?usage: app_window_face_under_xvfb_test.sh MIRLPLAY SCRATCH}
scratch=${2:?usage: app_window_face_under_xvfb_test.sh MIRLPLAY SCRATCH}
. "$(dirname "${BASH_SOURCE[0]}")/../scripts/testing/lib.sh"
needs xdotool xwininfo ffmpeg
fresh_scratch "$scratch"

fail_context() { echo "--- application output"; tail -n 30 "$scratch/app.log" 2>/dev/null || true; }
start_virtual_display 1600x1000
export QT_SCALE_FACTOR=2
ffmpeg -nostdin -hide_banner -loglevel error -y \
  -f lavfi -i "testsrc2=size=640x360:rate=25:duration=30" \
  -c:v libx264 -preset veryfast -pix_fmt yuv420p "$scratch/wide clip.mp4"

profile=$scratch/profile
onboarded "$profile"
write_settings "$profile" '"incognitoMode":{"bool":false}'
use_profile "$profile"

app_pid=
stop_app() {
  [ -n "$app_pid" ] || return 0
  kill -TERM "$app_pid" 2>/dev/null || true
  wait "$app_pid" || fail "MirlPlay quit with status $?"
  app_pid=
}
at_exit stop_app

# window_of NAME: the visible window named NAME.
window_of() { xdotool search --onlyvisible --name "$1" | head -1; }
geometry() { xwininfo -id "$1" | sed -n "s/^ *$2: *//p"; }
# The frame's top edge: the client's top less the manager's title bar.
frame_top() {
  local extents
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p')
  echo $(($(geometry "$1" 'Absolute upper-left Y') - $(echo "$extents" | cut -d, -f3)))
}
frame_bottom() {
  local extents
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p')
  echo $(($(geometry "$1" 'Absolute upper-left Y') + $(geometry "$1" Height) + $(echo "$extents" | cut -d, -f4)))
}

"$app" "$scratch/wide clip.mp4" >"$scratch/app.log" 2>&1 &
app_pid=$!
background_pids+=("$app_pid")
wait_for 60 window_shown 'wide clip' || fail "the clip's window never showed"
window=$(window_of 'wide clip')
sized() { [ "$(geometry "$window" Width)" = 1280 ]; }
wait_for 10 sized || fail "the 640-point clip's window is $(geometry "$window" Width) pixels wide, not 1280"
height=$(geometry "$window" Height)
((height >= 720 && height <= 800)) || fail "the window is $height pixels high for a 720-pixel video"

icons=$(xprop -id "$window" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' ')
# At 200 % the toolkit hands the manager the sizes in screen pixels: the
# 16- and 32-point icons as 32 and 64 pixels.
for size in 32 64; do
  [[ $icons == *"Icon ($size x $size)"* ]] || fail "the window's icons are '$icons': none of $size × $size"
done
stop_app

"$app" >"$scratch/app.log" 2>&1 &
app_pid=$!
background_pids+=("$app_pid")
wait_for 60 window_shown '^MirlPlay$' || fail "the welcome window never showed"
welcome=$(window_of '^MirlPlay$')
framed() { xprop -id "$welcome" _NET_FRAME_EXTENTS | grep -q '='; }
wait_for 10 framed || fail "the window manager never framed the welcome window"
top=$(frame_top "$welcome")
bottom=$(frame_bottom "$welcome")
((top >= 0)) || fail "the welcome window's title bar starts at y = $top, above the screen"
((bottom <= 1000)) || fail "the welcome window ends at y = $bottom, below the 1000-pixel screen"
stop_app
echo "PASS"
