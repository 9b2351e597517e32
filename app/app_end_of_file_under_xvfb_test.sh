#!/usr/bin/env bash
# A clip played to its end on a virtual display stays open on its last
# picture: the media controls (playerctl) see it paused, its position
# standing still. Home pressed in the window, and the media controls'
# position 0, each play it again from the start: playing, the position
# moving on from 0.
#   app_end_of_file_under_xvfb_test.sh MIRLPLAY SCRATCH
# Skipped (77) where Xvfb, openbox, xprop, xdotool, playerctl or a session
# bus is missing.
set -euo pipefail
app=${1:?usage: app_end_of_file_under_xvfb_test.sh MIRLPLAY SCRATCH}
scratch=${2:?usage: app_end_of_file_under_xvfb_test.sh MIRLPLAY SCRATCH}
. "$(dirname "${BASH_SOURCE[0]}")/../scripts/testing/lib.sh"
needs xdotool playerctl ffmpeg
on_private_session_bus "$@"
fresh_scratch "$scratch"

fail_context() { echo "--- application output"; tail -n 30 "$scratch/app.log" 2>/dev/null || true; }
start_virtual_display
make_clip "$scratch/short clip.mp4" 3

profile=$scratch/profile
onboarded "$profile"
write_settings "$profile" '"incognitoMode":{"bool":false}'
use_profile "$profile"
"$app" "$scratch/short clip.mp4" >"$scratch/app.log" 2>&1 &
app_pid=$!
background_pids+=("$app_pid")

status() { playerctl -p MirlPlay status 2>/dev/null || true; }
position() { playerctl -p MirlPlay position 2>/dev/null || echo -1; }
is_status() { [ "$(status)" = "$1" ]; }
# position_between LOW HIGH: the media controls' position lies in [LOW, HIGH].
position_between() {
  awk -v p="$(position)" -v lo="$1" -v hi="$2" 'BEGIN { exit !(p >= lo && p <= hi) }'
}

wait_for 60 is_status Playing || fail "the media controls never saw the clip playing"
wait_for 30 is_status Paused || fail "at its end the clip is '$(status)', not Paused"
position_between 2.8 3.1 || fail "at the end the position is $(position), not the clip's 3 s"
sleep 0.5
position_between 2.8 3.1 || fail "the position moved on past the end: $(position)"

# Home, pressed in the player window.
window=$(xdotool search --onlyvisible --name 'short clip' | head -1)
[ -n "$window" ] || fail "no player window"
xdotool windowactivate --sync "$window" key Home
wait_for 10 is_status Playing || fail "Home after the end left the clip '$(status)'"
wait_for 10 position_between 0.5 1.5 || fail "after Home the position is $(position)"
wait_for 30 is_status Paused || fail "the second run did not end"

# The media controls' position.
playerctl -p MirlPlay position 0
wait_for 10 is_status Playing || fail "position 0 after the end left the clip '$(status)'"
wait_for 10 position_between 0.5 1.5 || fail "after position 0 the position is $(position)"

kill -TERM "$app_pid"
wait "$app_pid" || fail "MirlPlay quit with status $?"
echo "PASS"
