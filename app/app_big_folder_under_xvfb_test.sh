#!/usr/bin/env bash
# On a virtual X display MirlPlay is given a folder of 2,000 files: it asks
# before it opens them in separate windows (the question names the count)
# and has made no player window by then. SIGTERM ends it while the question
# is up, and again once Open All was answered and the players are still
# coming, each time well within the generous wait below.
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

# One short clip under 2,000 names: the listing reads names, and the
# players that Open All makes have something to play.
make_clip "$scratch/clip.mp4" 20
folder=$scratch/big
mkdir -p "$folder"
(cd "$folder" && for i in $(seq -w 1 2000); do ln "$scratch/clip.mp4" "clip $i.mp4"; done)

profile=$scratch/profile
onboarded "$profile"
use_profile "$profile"

question='Open 2,000 files in separate windows'
player_windows() { { xdotool search --onlyvisible --name 'clip [0-9]+\.mp4' 2>/dev/null || true; } | wc -l; }
some_players_shown() { [ "$(player_windows)" -ge 3 ]; }

# launch_and_ask: MirlPlay on the folder, until its question shows.
launch_and_ask() {
  "$app" "$folder" >>"$scratch/app.log" 2>&1 &
  app_pid=$!
  background_pids+=("$app_pid")
  wait_for 90 window_shown "$question" || fail "the question naming 2,000 files did not show"
  local players threads
  players=$(player_windows)
  [ "$players" -eq 0 ] || fail "$players player windows were made before the answer"
  threads=$(ls "/proc/$app_pid/task" | wc -l)
  [ "$threads" -lt 200 ] || fail "$threads threads run before the answer"
}

# terminate WHEN: SIGTERM ends MirlPlay with status 0.
terminate() {
  kill -TERM "$app_pid"
  ended() { ! kill -0 "$app_pid" 2>/dev/null; }
  wait_for 60 ended || fail "SIGTERM $1 did not end MirlPlay"
  local status=0
  wait "$app_pid" || status=$?
  [ "$status" -eq 0 ] || fail "SIGTERM $1 ended MirlPlay with status $status"
}

launch_and_ask
terminate "while the question was up"

launch_and_ask
# Return takes the question's default answer, Open All.
xdotool search --onlyvisible --name "$question" windowactivate --sync >/dev/null 2>&1 || true
xdotool key Return || fail "the question could not be answered"
wait_for 90 some_players_shown || fail "Open All showed no players"
[ "$(player_windows)" -lt 2000 ] || fail "every player was made at once"
terminate "while the players were still coming"
echo "PASS"
