#!/usr/bin/env bash
# Media piped into "MirlPlay -" plays: a Matroska clip from cat, and an
# MPEG-TS stream, whose length a pipe does not tell. The media controls
# (playerctl) see it playing with its position moving on, and its window
# shows the picture; a seek back to the start, within what has been read,
# plays from there. The clip has its length in the media controls; the
# stream of unknown length has none.
#   app_plays_standard_input_under_xvfb_test.sh MIRLPLAY SCRATCH
# Skipped (77) where Xvfb, openbox, xprop, xdotool, playerctl, ffmpeg or a
# session bus is missing.
set -euo pipefail
app=${1:?usage: app_plays_standard_input_under_xvfb_test.sh MIRLPLAY SCRATCH}
scratch=${2:?usage: app_plays_standard_input_under_xvfb_test.sh MIRLPLAY SCRATCH}
. "$(dirname "${BASH_SOURCE[0]}")/../scripts/testing/lib.sh"
needs xdotool playerctl ffmpeg import convert
on_private_session_bus "$@"
fresh_scratch "$scratch"

fail_context() { echo "--- application output"; tail -n 30 "$scratch/app.log" 2>/dev/null || true; }
start_virtual_display
make_clip "$scratch/clip.mp4" 6
ffmpeg -nostdin -hide_banner -loglevel error -y -i "$scratch/clip.mp4" -c copy "$scratch/clip.mkv"
ffmpeg -nostdin -hide_banner -loglevel error -y -i "$scratch/clip.mp4" -c copy -f mpegts \
  "$scratch/clip.ts"

profile=$scratch/profile
onboarded "$profile"
write_settings "$profile" '"incognitoMode":{"bool":false}'
use_profile "$profile"

status() { playerctl -p MirlPlay status 2>/dev/null || true; }
position() { playerctl -p MirlPlay position 2>/dev/null || echo -1; }
length() { playerctl -p MirlPlay metadata mpris:length 2>/dev/null || true; }
is_status() { [ "$(status)" = "$1" ]; }
position_between() {
  awk -v p="$(position)" -v lo="$1" -v hi="$2" 'BEGIN { exit !(p >= lo && p <= hi) }'
}

# play_piped FILE: MirlPlay plays FILE from a pipe; app_pid is the player.
play_piped() {
  cat "$1" | "$app" - >"$scratch/app.log" 2>&1 &
  app_pid=$!
  background_pids+=("$app_pid")
  wait_for 60 is_status Playing || fail "the media controls never saw $1 playing from the pipe"
  wait_for 10 position_between 1 5 || fail "the piped $1 does not move on: $(position)"
  wait_for 10 shows_picture || fail "no player window shows the picture of the piped $1"
}

# shows_picture: the player window (named after standard input) holds the
# test pattern: colours, where a failure's alert is grey on white.
shows_picture() {
  local window
  window=$(xdotool search --onlyvisible --name '^stdin' 2>/dev/null | head -1)
  [ -n "$window" ] || return 1
  import -window "$window" "$scratch/window.png" 2>/dev/null || return 1
  awk -v m="$(convert "$scratch/window.png" -colorspace HSL -channel G -separate \
                 -format '%[fx:mean]' info:)" 'BEGIN { exit !(m > 0.3) }'
}

# quit: ends the player and checks it quit cleanly.
quit() {
  kill -TERM "$app_pid"
  wait "$app_pid" || fail "MirlPlay quit with status $?"
}

play_piped "$scratch/clip.mkv"
grep -q 'does not exist' "$scratch/app.log" && fail "standard input was taken for a file"
[ -n "$(length)" ] || fail "the Matroska clip's length was lost"
playerctl -p MirlPlay position 0
wait_for 10 position_between 0 0.9 || fail "a seek back within the pipe's bytes is at $(position)"
wait_for 10 position_between 1 5 || fail "after the seek back the clip does not play on"
quit

play_piped "$scratch/clip.ts"
[ -z "$(length)" ] || fail "a stream of unknown length reports length $(length)"
quit
echo "PASS"
