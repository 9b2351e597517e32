#!/usr/bin/env bash
# MirlPlay's window among the desktop's windows, on a 1920x1080 virtual X
# display with a window manager, as other programs see it:
# - a 1920x1080 clip opens with the whole window, the manager's frame and
#   title bar included, on the screen;
# - Ctrl+t floats the window on top and back: the manager's state of the
#   same window changes (its id stays);
# - a stream whose address carries a token in its query shows its name
#   alone in the window's title;
# - with "alwaysFloatOnTop" the window floats while playing and stops while
#   paused, again the same window.
#   window_on_the_desktop_under_xvfb_test.sh MIRLPLAY SCRATCH
# Skipped (77) where Xvfb, openbox, xdotool, xprop, xwininfo or python3 is
# missing.
set -euo pipefail
app=${1:?usage: window_on_the_desktop_under_xvfb_test.sh MIRLPLAY SCRATCH}
scratch=${2:?usage: window_on_the_desktop_under_xvfb_test.sh MIRLPLAY SCRATCH}
. "$(dirname "${BASH_SOURCE[0]}")/../scripts/testing/lib.sh"
needs xdotool xwininfo import python3
fresh_scratch "$scratch"

fail_context() {
  echo "--- application output"; cat "$scratch/app.log" 2>/dev/null || true
}
start_virtual_display 1920x1080

ffmpeg -nostdin -hide_banner -loglevel error -y \
  -f lavfi -i "testsrc2=size=1920x1080:rate=10:duration=20" \
  -c:v libx264 -preset ultrafast -crf 40 -pix_fmt yuv420p "$scratch/full.mp4"
mkdir -p "$scratch/site"
ffmpeg -nostdin -hide_banner -loglevel error -y \
  -f lavfi -i "testsrc2=size=640x360:rate=25:duration=60" \
  -c:v libx264 -preset ultrafast -pix_fmt yuv420p -movflags +faststart "$scratch/site/fast.mp4"

window_of() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1; }
states() { xprop -id "$1" _NET_WM_STATE; }
floats() { states "$1" | grep -q _NET_WM_STATE_ABOVE; }
sinks() { ! floats "$1"; }
shot() { import -window root "$scratch/$1.png"; }

# launch PROFILE ARGUMENT: MirlPlay on ARGUMENT with the profile, in the
# background; its id in app_pid.
launch() {
  use_profile "$1"
  "$app" "$2" >"$scratch/app.log" 2>&1 &
  app_pid=$!
  background_pids+=("$app_pid")
}
quit() {
  kill -TERM "$app_pid"
  wait "$app_pid" || fail "MirlPlay did not end cleanly"
}

# The whole frame on the screen.
profile=$scratch/plain
onboarded "$profile"
launch "$profile" "$scratch/full.mp4"
has_full() { [ -n "$(window_of 'full\.mp4')" ]; }
wait_for 60 has_full || fail "no window for the 1920x1080 clip"
window=$(window_of 'full\.mp4')
framed() { xprop -id "$window" _NET_FRAME_EXTENTS | grep -q '= '; }
wait_for 20 framed || fail "the window manager put no frame around the window"
sleep 1
shot full
read -r left right top bottom < <(xprop -id "$window" _NET_FRAME_EXTENTS |
  sed 's/.*= //; s/,//g')
x=$(xwininfo -id "$window" | sed -n 's/.*Absolute upper-left X: *//p')
y=$(xwininfo -id "$window" | sed -n 's/.*Absolute upper-left Y: *//p')
width=$(xwininfo -id "$window" | sed -n 's/.*Width: *//p')
height=$(xwininfo -id "$window" | sed -n 's/.*Height: *//p')
frame="$((x - left)),$((y - top)) $((width + left + right))x$((height + top + bottom))"
((x - left >= 0 && y - top >= 0 && x + width + right <= 1920 && y + height + bottom <= 1080)) ||
  fail "the window's frame ($frame) runs off the 1920x1080 screen"

# On top and back, the same window.
xdotool windowactivate --sync "$window" || true
xdotool key ctrl+t
wait_for 10 floats "$window" || fail "Ctrl+t did not float window $window on top: $(states "$window")"
[ "$(window_of 'full\.mp4')" = "$window" ] || fail "floating on top made another window"
xdotool key ctrl+t
wait_for 10 sinks "$window" || fail "a second Ctrl+t left the window on top"
[ "$(window_of 'full\.mp4')" = "$window" ] || fail "sinking back made another window"
quit

# A stream's token stays out of the title; alwaysFloatOnTop floats the
# window while it plays.
python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$scratch/site" \
  >"$scratch/site.log" 2>&1 &
background_pids+=($!)
site_port() { sed -n 's/.* port \([0-9]*\).*/\1/p' "$scratch/site.log" | head -1; }
site_up() { [ -n "$(site_port)" ]; }
wait_for 10 site_up || fail "the test site did not start: $(cat "$scratch/site.log")"
profile=$scratch/floating
onboarded "$profile"
write_settings "$profile" '"alwaysFloatOnTop":{"bool":true}'
launch "$profile" "http://127.0.0.1:$(site_port)/fast.mp4?token=TOPSECRET123&x=1"
has_stream() { [ -n "$(window_of 'fast\.mp4')" ]; }
wait_for 60 has_stream || fail "no window for the stream"
window=$(window_of 'fast\.mp4')
sleep 1
shot stream
names=$(xprop -id "$window" WM_NAME _NET_WM_NAME)
[ "$(xprop -id "$window" WM_NAME)" = 'WM_NAME(STRING) = "fast.mp4"' ] ||
  fail "the stream's window title is not its name alone: $names"
if grep -q TOPSECRET123 <<<"$names"; then fail "the window title shows the token: $names"; fi

wait_for 20 floats "$window" || fail "the playing window does not float on top: $(states "$window")"
xdotool windowactivate --sync "$window" || true
xdotool key space
wait_for 10 sinks "$window" || fail "the paused window still floats on top"
xdotool key space
wait_for 10 floats "$window" || fail "the window does not float again once playing"
[ "$(window_of 'fast\.mp4')" = "$window" ] || fail "pausing and playing made another window"
quit
echo "PASS"
