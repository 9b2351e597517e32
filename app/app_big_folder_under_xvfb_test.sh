#!/usr/bin/env bash
# On a virtual X display MirlPlay is given a folder of 2,000 files: it asks
# before it opens them in separate windows (the question names the count)
# and has made no player window by then; SIGTERM while the question is up
# ends it, well within the generous wait below.
#   app_big_folder_under_xvfb_test.sh MIRLPLAY SCRATCH
# Skipped (77) where Xvfb, openbox or xdotool is missing.
set -euo pipefail
app=${1:?usage: app_big_folder_under_xvfb_test.sh MIRLPLAY SCRATCH}
scratch=${2:?usage: app_big_folder_under_xvfb_test.sh MIRLPLAY SCRATCH}
. "$(dirname "${BASH_SOURCE[0]}")/../scripts/testing/lib.sh"
needs xdotool
fresh_scratch "$scratch"

fail_context() { echo "--- application output"; tail -50 "$scratch/app.log" 2>/dev/null || true; }
start_virtual_display

# Empty files are enough: nothing is played before the answer.
folder=$scratch/big
mkdir -p "$folder"
(cd "$folder" && for i in $(seq -w 1 2000); do : >"clip $i.mp4"; done)

profile=$scratch/profile
onboarded "$profile"
use_profile "$profile"

"$app" "$folder" >"$scratch/app.log" 2>&1 &
app_pid=$!
background_pids+=("$app_pid")

wait_for 90 window_shown 'Open 2,000 files in separate windows' ||
  fail "the question naming 2,000 files did not show"
# No player window came before the answer: no window but the question's
# names a clip.
players=$({ xdotool search --onlyvisible --name 'clip ' 2>/dev/null || true; } | wc -l)
[ "$players" -eq 0 ] || fail "$players player windows were made before the answer"
threads=$(ls "/proc/$app_pid/task" | wc -l)
[ "$threads" -lt 200 ] || fail "$threads threads run before the answer"

kill -TERM "$app_pid"
ended() { ! kill -0 "$app_pid" 2>/dev/null; }
wait_for 60 ended || fail "SIGTERM while the question was up did not end MirlPlay"
status=0
wait "$app_pid" || status=$?
[ "$status" -eq 0 ] || fail "SIGTERM ended MirlPlay with status $status"
echo "PASS"
