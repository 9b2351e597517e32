#!/usr/bin/env bash
# MirlPlay on a 4K clip, asked to quit (SIGTERM) once its seek-bar strip is
# being made: the strip's work is cancelled with the quit and the process
# leaves with 0 instead of finishing the strip unseen, with the position and
# the history saved on the way (the quit does not wait for the decoders it
# played with, so nothing it must keep may depend on them). The time it took is
# printed; a run that outlives the watchdog fails. While the strip is made no
# thread of the process runs below the priority of its main thread: one at
# the idle class gets no processor on a busy machine, not even to end, so
# the quit would wait for it (and nobody but root may raise it back).
#   app_quits_while_thumbnails_are_made_test.sh MIRLPLAY SCRATCH
set -euo pipefail
app=${1:?usage: app_quits_while_thumbnails_are_made_test.sh MIRLPLAY SCRATCH}
scratch=${2:?usage: app_quits_while_thumbnails_are_made_test.sh MIRLPLAY SCRATCH}
. "$(dirname "${BASH_SOURCE[0]}")/../scripts/testing/lib.sh"
fresh_scratch "$scratch"

# Every frame a keyframe: each preview is a full 4K decode.
ffmpeg -nostdin -hide_banner -loglevel error -y \
  -f lavfi -i "testsrc2=size=3840x2160:rate=25:duration=8" \
  -c:v libx264 -preset ultrafast -g 1 -pix_fmt yuv420p "$scratch/clip-4k.mp4"

profile=$scratch/profile
mkdir -p "$profile/config/com.quorvant.mirl"
printf '{"format":"com.quorvant.mirl.defaults","version":1,"values":{%s}}\n' \
  '"enableAdvancedSettings":{"bool":true},"enableLogging":{"bool":true},"logLevel":{"int":0},"incognitoMode":{"bool":false}' \
  >"$profile/config/com.quorvant.mirl/preferences.json"

env QT_QPA_PLATFORM=offscreen PULSE_SERVER=unix:/nonexistent \
  XDG_CONFIG_HOME="$profile/config" XDG_DATA_HOME="$profile/data" \
  XDG_STATE_HOME="$profile/state" XDG_CACHE_HOME="$profile/cache" \
  "$app" "$scratch/clip-4k.mp4" >"$scratch/out" 2>&1 &
pid=$!
fail_context() { tail -n 40 "$scratch/out"; }

for _ in $(seq 1 600); do
  grep -q "Request new thumbnails" "$scratch/out" && break
  kill -0 "$pid" 2>/dev/null || fail "MirlPlay ended before making thumbnails"
  sleep 0.05
done
grep -q "Request new thumbnails" "$scratch/out" || fail "no thumbnails were requested"

# "name policy/nice" of each stat file named (fields 41 and 19, counted past
# the parenthesised name, which may hold blanks); a thread that has ended is
# left out.
priorities_of() {
  { cat "$@" 2>/dev/null || true; } | awk '{
    match($0, /\(.*\)/); name = substr($0, RSTART + 1, RLENGTH - 2); gsub(/ /, "_", name)
    split(substr($0, RSTART + RLENGTH + 1), f, " "); print name, f[39] "/" f[17] }'
}
main_priority=$(priorities_of "/proc/$pid/stat" | cut -d' ' -f2)
previews_seen=0
for _ in $(seq 1 600); do
  priorities=$(priorities_of /proc/"$pid"/task/*/stat)
  other=$(echo "$priorities" | awk -v main="$main_priority" '$2 != main { print; exit }')
  [ -z "$other" ] || fail "a thread runs below the main thread ($main_priority): $other"
  echo "$priorities" | grep -q '^mirl-previews ' && previews_seen=$((previews_seen + 1))
  [ "$previews_seen" -ge 3 ] && break
  kill -0 "$pid" 2>/dev/null || fail "MirlPlay ended while its strip was made"
  sleep 0.02
done
[ "$previews_seen" -ge 3 ] || fail "no thread made previews"

kill -TERM "$pid"
asked=$(date +%s%N)
# The watchdog only catches a process that never leaves.
for _ in $(seq 1 1200); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
if kill -0 "$pid" 2>/dev/null; then
  kill -KILL "$pid"
  fail "MirlPlay was still running 60 s after SIGTERM"
fi
status=0
wait "$pid" || status=$?
gone=$(date +%s%N)
[ "$status" -eq 0 ] || fail "quitting on SIGTERM ended with $status"
resume=$(find "$profile/data" -path '*/watch_later/*' -type f 2>/dev/null)
[ "$(basename "$resume")" = "$(printf '%s' "$scratch/clip-4k.mp4" | md5sum | cut -d' ' -f1)" ] ||
  fail "no resume file after SIGTERM: [$resume]"
grep -q "clip-4k.mp4" "$profile/data/com.quorvant.mirl/history.plist" ||
  fail "the history does not hold the clip"
echo "left $(((gone - asked) / 1000000)) ms after SIGTERM"
echo ok
