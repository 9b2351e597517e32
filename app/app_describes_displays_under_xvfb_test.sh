#!/usr/bin/env bash
# MirlPlay started on a virtual display describes that display in its log,
# once: its number, that it is the main one and online, its bounds and its
# mode.
#   app_describes_displays_under_xvfb_test.sh MIRLPLAY SCRATCH
# Skipped (77) where Xvfb, openbox, xprop, playerctl, ffmpeg or a session
# bus is missing.
set -euo pipefail
app=${1:?usage: app_describes_displays_under_xvfb_test.sh MIRLPLAY SCRATCH}
scratch=${2:?usage: app_describes_displays_under_xvfb_test.sh MIRLPLAY SCRATCH}
. "$(dirname "${BASH_SOURCE[0]}")/../scripts/testing/lib.sh"
needs playerctl ffmpeg
on_private_session_bus "$@"
fresh_scratch "$scratch"

fail_context() { echo "--- log"; cat "$scratch"/profile/state/com.quorvant.mirl/Logs/*/mirl.log 2>/dev/null | tail -n 40 || true; }
start_virtual_display 1024x768
make_clip "$scratch/clip.mp4" 3

profile=$scratch/profile
onboarded "$profile"
write_settings "$profile" '"incognitoMode":{"bool":false},"enableAdvancedSettings":{"bool":true},"enableLogging":{"bool":true},"logLevel":{"int":0}'
use_profile "$profile"
"$app" "$scratch/clip.mp4" >"$scratch/app.log" 2>&1 &
app_pid=$!
background_pids+=("$app_pid")
is_playing() { [ "$(playerctl -p MirlPlay status 2>/dev/null)" = Playing ]; }
wait_for 60 is_playing || fail "the clip never played"

log=$(cat "$profile"/state/com.quorvant.mirl/Logs/*/mirl.log)
grep -Eq 'Display [0-9]+ \(main, online\):' <<<"$log" || fail "the display is not described"
grep -q 'Bounds: (0.0, 0.0, 1024.0, 768.0)' <<<"$log" || fail "the display's bounds are missing"
grep -q 'Mode: 1024x768 @ ' <<<"$log" || fail "the display's mode is missing"
[ "$(grep -c 'Native modes:' <<<"$log")" -eq 1 ] || fail "the display is not described once"
kill -TERM "$app_pid"
wait "$app_pid" || fail "MirlPlay quit with status $?"
echo "PASS"
