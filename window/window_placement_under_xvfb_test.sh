#!/usr/bin/env bash
# Where MirlPlay's window lands, launched again and again from one profile
# and quit with Ctrl+Q each time, as a user does: every launch, on a fresh
# 1920x1080 virtual X display with a window manager (openbox), shows the
# window centred on the screen, the manager's frame included, and keeps it
# there once the manager has framed it (it must not end in the corner of
# the screen). The clips alternate between 640x360 and 1280x720.
#   window_placement_under_xvfb_test.sh MIRLPLAY SCRATCH
# Skipped (77) where Xvfb, openbox, xdotool, xprop or xwininfo is missing.
set -euo pipefail
app=${1:?usage: window_placement_under_xvfb_test.sh MIRLPLAY SCRATCH}
scratch=${2:?usage: window_placement_under_xvfb_test.sh MIRLPLAY SCRATCH}
. "$(dirname "${BASH_SOURCE[0]}")/../scripts/testing/lib.sh"
needs xdotool xwininfo ffmpeg
fresh_scratch "$scratch"

fail_context() {
  echo "--- placement log"; grep -h "window0" "$scratch"/app-*.log 2>/dev/null | tail -40 || true
  [ -n "${log:-}" ] || return 0
  # A launch that never shows its window says where it stopped.
  echo "--- the last lines of this launch's log (MirlPlay $(kill -0 "$app_pid" 2>/dev/null &&
    echo "still runs" || echo "has ended"))"
  tail -20 "$log" 2>/dev/null || true
}

for size in 640x360 1280x720; do
  ffmpeg -nostdin -hide_banner -loglevel error -y \
    -f lavfi -i "testsrc=size=$size:rate=25:duration=10" \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p "$scratch/clip-$size.mp4"
done
profile=$scratch/profile
onboarded "$profile"
write_settings "$profile" '"enableAdvancedSettings":{"bool":true},"enableLogging":{"bool":true}'
use_profile "$profile"

# The window of process $app_pid once the manager has framed it.
framed_window() {
  local window
  for window in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null); do
    xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '= ' && echo "$window"
  done | head -1
}
shows_picture() {
  window=$(framed_window)
  [ -n "$window" ] && grep -q "First picture shown" "$log"
}
# The frame, border included, as "X,Y WIDTHxHEIGHT" in frame_text, and its
# centre in centre_x and centre_y.
measure() {
  local left right top bottom x y width height info
  read -r left right top bottom < <(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  info=$(xwininfo -id "$window")
  x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
  y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
  width=$(sed -n 's/^ *Width: *//p' <<<"$info")
  height=$(sed -n 's/^ *Height: *//p' <<<"$info")
  frame_text="$((x - left)),$((y - top)) $((width + left + right))x$((height + top + bottom))"
  centre_x=$(((2 * (x - left) + width + left + right) / 2))
  centre_y=$(((2 * (y - top) + height + top + bottom) / 2))
}
ended() { ! kill -0 "$app_pid" 2>/dev/null; }

# Several launches: the fault this guards against showed in about one of
# four.
for run in 1 2 3 4 5 6 7 8; do
  size=640x360
  ((run % 2)) || size=1280x720
  start_virtual_display 1920x1080
  log=$scratch/app-$run.log
  "$app" "$scratch/clip-$size.mp4" >"$log" 2>&1 &
  app_pid=$!
  background_pids+=("$app_pid")
  wait_for 60 shows_picture || fail "launch $run: no framed window with a picture for $size"
  # The manager's last word on a new window comes just after its frame;
  # the window must be centred, and stay so, through it.
  for sample in 1 2 3; do
    sleep 0.3
    measure
    ((centre_x >= 958 && centre_x <= 962 && centre_y >= 538 && centre_y <= 542)) ||
      fail "launch $run ($size, look $sample): the frame is at $frame_text, not centred on the 1920x1080 screen"
  done
  echo "launch $run ($size): frame at $frame_text"
  xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
  xdotool key ctrl+q
  # A key left down would quit the next launch at once.
  xdotool keyup ctrl q 2>/dev/null || true
  wait_for 20 ended || fail "launch $run: Ctrl+Q did not quit MirlPlay"
  wait "$app_pid" || fail "launch $run: MirlPlay did not end cleanly"
  kill "${display_pids[@]}" 2>/dev/null || true
  wait "${display_pids[@]}" 2>/dev/null || true
done
grep -q MainWindowLastPosition "$profile/config/com.quorvant.mirl/preferences.json" ||
  fail "quitting did not keep the window's last frame"
echo "PASS"
