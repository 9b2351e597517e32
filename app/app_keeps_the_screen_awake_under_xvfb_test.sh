#!/usr/bin/env bash
# While a clip plays on a virtual display whose X screen saver starts after
# 4 s idle (xset s 4 0), MirlPlay asks the session's screen saver service (a
# fake on a private bus) to inhibit, and the X screen saver stays off well
# past its timeout. Paused, the inhibition is given back and the X screen
# saver starts again; played again, it is held again; at quit it is given
# back.
#   app_keeps_the_screen_awake_under_xvfb_test.sh MIRLPLAY SCRATCH
# Skipped (77) where Xvfb, openbox, xset, xdotool, python3 or a session bus
# is missing.
set -euo pipefail
app=${1:?usage: app_keeps_the_screen_awake_under_xvfb_test.sh MIRLPLAY SCRATCH}
scratch=${2:?usage: app_keeps_the_screen_awake_under_xvfb_test.sh MIRLPLAY SCRATCH}
testdata=$(dirname "${BASH_SOURCE[0]}")/testdata
. "$(dirname "${BASH_SOURCE[0]}")/../scripts/testing/lib.sh"
# Debian's own Python, which has GLib's bindings.
python=/usr/bin/python3
needs xset xdotool "$python" ffmpeg
on_private_session_bus "$@"
fresh_scratch "$scratch"

fail_context() {
  echo "--- screen saver service"
  cat "$scratch/screen-saver.log" 2>/dev/null || true
  echo "--- application output"
  tail -n 30 "$scratch/app.log" 2>/dev/null || true
}
start_virtual_display
make_clip "$scratch/long clip.mp4" 60

"$python" "$testdata/fake_screen_saver.py" "$scratch/screen-saver.log" &
background_pids+=($!)
service_ready() { grep -qx ready "$scratch/screen-saver.log" 2>/dev/null; }
wait_for 10 service_ready || fail "the fake screen saver service did not start"

saver() { "$python" "$testdata/x_screen_saver_state.py"; }
saver_is() { [ "$(saver)" = "$1" ]; }
inhibits() { grep -c '^Inhibit ' "$scratch/screen-saver.log" || true; }
uninhibits() { grep -c '^UnInhibit ' "$scratch/screen-saver.log" || true; }
inhibits_are() { [ "$(inhibits)" = "$1" ]; }
uninhibits_are() { [ "$(uninhibits)" = "$1" ]; }

# The server's own saver works here: idle past its timeout, it starts.
xset s 4 0
xset s reset
wait_for 10 saver_is on || fail "the X screen saver never started by itself: $(saver)"
xset s reset

profile=$scratch/profile
onboarded "$profile"
write_settings "$profile" '"incognitoMode":{"bool":false}'
use_profile "$profile"
"$app" "$scratch/long clip.mp4" >"$scratch/app.log" 2>&1 &
app_pid=$!
background_pids+=("$app_pid")

wait_for 60 inhibits_are 1 || fail "no Inhibit call reached the session bus while the clip plays"
grep -q '^Inhibit MirlPlay Mirl playback is in progress ' "$scratch/screen-saver.log" ||
  fail "the Inhibit call does not name MirlPlay and its reason"
xset s reset
# Twice the saver's timeout with no input at all.
sleep 8
saver_is off || fail "the X screen saver is '$(saver)' while the clip plays"
uninhibits_are 0 || fail "the inhibition was given back while the clip plays"

window=$(xdotool search --onlyvisible --name 'long clip' | head -1)
[ -n "$window" ] || fail "no player window"
xdotool windowactivate --sync "$window" key space
wait_for 10 uninhibits_are 1 || fail "pausing did not give the inhibition back"
wait_for 15 saver_is on || fail "paused, the X screen saver is '$(saver)', not started"

xdotool windowactivate --sync "$window" key space
wait_for 10 inhibits_are 2 || fail "playing again did not inhibit again"
wait_for 10 saver_is off || fail "playing again left the X screen saver '$(saver)'"
sleep 8
saver_is off || fail "playing again, the X screen saver is '$(saver)'"

kill -TERM "$app_pid"
wait "$app_pid" || fail "MirlPlay quit with status $?"
uninhibits_are 2 || fail "quitting while playing did not give the inhibition back"
echo "PASS"
