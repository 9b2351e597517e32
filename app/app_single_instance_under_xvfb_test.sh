#!/usr/bin/env bash
# One MirlPlay per user and display, on a virtual X display: a second
# launch with a file and `mirl-cli open` with another hand them to the
# running instance and leave at once; SIGTERM then quits it cleanly (status
# 0) with the playback history written. Privacy mode is off in the profile.
#   app_single_instance_under_xvfb_test.sh MIRLPLAY MIRL-CLI SCRATCH
# Skipped (77) where Xvfb, openbox, xprop or xdotool is missing.
set -euo pipefail
app=${1:?usage: app_single_instance_under_xvfb_test.sh MIRLPLAY MIRL-CLI SCRATCH}
cli=${2:?usage: app_single_instance_under_xvfb_test.sh MIRLPLAY MIRL-CLI SCRATCH}
scratch=${3:?usage: app_single_instance_under_xvfb_test.sh MIRLPLAY MIRL-CLI SCRATCH}
. "$(dirname "${BASH_SOURCE[0]}")/../scripts/testing/lib.sh"
needs xdotool
fresh_scratch "$scratch"

fail_context() { echo "--- application output"; cat "$scratch/app.log" 2>/dev/null || true; }
start_virtual_display

make_clip "$scratch/first.mp4" 30
make_clip "$scratch/second.mp4" 30
make_clip "$scratch/third clip.mp4" 30

profile=$scratch/profile
onboarded "$profile"
write_settings "$profile" \
  '"enableAdvancedSettings":{"bool":true},"enableLogging":{"bool":true},"logLevel":{"int":0},"incognitoMode":{"bool":false}'
use_profile "$profile"

"$app" "$scratch/first.mp4" >"$scratch/app.log" 2>&1 &
app_pid=$!
background_pids+=("$app_pid")

listening() { ls "$profile/runtime/com.quorvant.mirl/"instance-*.socket >/dev/null 2>&1; }

wait_for 60 listening || fail "the first instance never listened for other launches"
wait_for 60 window_shown 'first\.mp4' || fail "the first file did not show"

# A second launch hands its file over (relative to its own folder) and leaves.
(cd "$scratch" && timeout 20 "$app" second.mp4 >"$scratch/second.log" 2>&1) ||
  fail "the second launch did not leave at once: $(cat "$scratch/second.log")"
wait_for 60 window_shown 'second\.mp4' || fail "second.mp4 did not reach the instance"

timeout 20 "$cli" open "$scratch/third clip.mp4" >"$scratch/cli.log" 2>&1 ||
  fail "mirl-cli open failed: $(cat "$scratch/cli.log")"
wait_for 60 window_shown 'third clip\.mp4' || fail "mirl-cli's file did not reach the instance"
[ "$(grep -c "Another launch handed over" "$scratch/app.log")" -eq 2 ] ||
  fail "the instance did not take both hand-overs"
kill -0 "$app_pid" || fail "the first instance is gone"
others=$(our_processes "$app" | grep -vx "$app_pid" || true)
[ -z "$others" ] || fail "more than one MirlPlay runs: $others"

sleep 1
kill -TERM "$app_pid"
status=0
wait "$app_pid" || status=$?
[ "$status" -eq 0 ] || fail "SIGTERM ended MirlPlay with status $status"
grep -q "Proceeding with application termination" "$scratch/app.log" ||
  fail "the quit sequence did not run"
history=$profile/data/com.quorvant.mirl/history.plist
[ -s "$history" ] || fail "no playback history was written"
/usr/bin/python3 - "$history" <<'PY' || fail "the history does not name the files played"
import plistlib, sys
data = open(sys.argv[1], "rb").read()
assert b"first.mp4" in data or b"third" in data, data[:200]
PY
[ -z "$(ls -A "$profile/runtime/com.quorvant.mirl/")" ] || fail "the socket was left behind"
echo "PASS"
