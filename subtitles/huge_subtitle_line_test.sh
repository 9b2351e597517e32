#!/usr/bin/env bash
# A SubRip file beside a clip whose one cue is a single 10 MiB line: while
# the cue shows, MirlPlay keeps playing and answering (the media controls
# on a private session bus get their answers, the position moves on) and a
# SIGTERM ends it.
#   huge_subtitle_line_test.sh MIRLPLAY SCRATCH
set -euo pipefail
app=${1:?usage: huge_subtitle_line_test.sh MIRLPLAY SCRATCH}
scratch=${2:?usage: huge_subtitle_line_test.sh MIRLPLAY SCRATCH}
. "$(dirname "${BASH_SOURCE[0]}")/../scripts/testing/lib.sh"
needs playerctl ffmpeg
on_private_session_bus "$@"
fresh_scratch "$scratch"
make_clip "$scratch/long line.mp4" 8
{
  printf '1\n00:00:00,500 --> 00:00:07,000\n'
  head -c $((10 * 1024 * 1024)) /dev/zero | tr '\0' 'a'
  printf '\n\n'
} >"$scratch/long line.srt"

app_pid=
fail_context() {
  [ -f "$scratch/app.log" ] && tail -n 20 "$scratch/app.log"
  return 0
}
stop_app() {
  [ -n "$app_pid" ] || return 0
  kill -KILL "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
}
at_exit stop_app

write_settings "$scratch/profile" '"incognitoMode":{"bool":false}'
onboarded "$scratch/profile"
(use_profile "$scratch/profile" && QT_QPA_PLATFORM=offscreen exec "$app" "$scratch/long line.mp4") \
  >"$scratch/app.log" 2>&1 &
app_pid=$!
# Each answer must come: a window that hangs answers none.
answer() { timeout 10 playerctl -p MirlPlay "$@" 2>/dev/null; }
status=
for ((i = 0; i < 120; i++)); do
  status=$(answer status) || true
  [ "$status" = Playing ] && break
  sleep 0.25
done
[ "$status" = Playing ] || fail "MirlPlay never played the clip"
# The cue shows from 0.5 s on; the playback position, as the player reads
# it, must pass well beyond it.
position=0
for ((i = 0; i < 60; i++)); do
  position=$(answer position) || fail "MirlPlay stopped answering at $position s"
  awk -v p="$position" 'BEGIN { exit !(p >= 3) }' && break
  sleep 0.25
done
awk -v p="$position" 'BEGIN { exit !(p >= 3) }' || fail "playback stopped at $position s"
[ "$(answer status)" = Playing ] || fail "MirlPlay stopped answering while the cue showed"
kill -TERM "$app_pid"
timeout 30 tail --pid="$app_pid" -f /dev/null || fail "MirlPlay ignored SIGTERM"
wait "$app_pid" || true
app_pid=
echo "A 10 MiB subtitle line leaves MirlPlay answering"
