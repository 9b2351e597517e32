#!/usr/bin/env bash
# MirlPlay FILE without a display, in a fresh profile: a clip made here
# plays to its end and the application leaves with 0; a damaged file leaves
# with 1 and says so. With privacy mode off the run leaves exactly one
# resume file, named by the MD5 of the clip's path, and a history; with it
# on (the default) neither.
#   app_plays_a_file_test.sh MIRLPLAY SCRATCH
set -euo pipefail
app=${1:?usage: app_plays_a_file_test.sh MIRLPLAY SCRATCH}
scratch=${2:?usage: app_plays_a_file_test.sh MIRLPLAY SCRATCH}
. "$(dirname "${BASH_SOURCE[0]}")/../scripts/testing/lib.sh"
fresh_scratch "$scratch"

make_clip "$scratch/clip.mp4" 1
noise 1822 4096 >"$scratch/damaged.mp4"
refused "$scratch/damaged.mp4"

# A profile of its own per run; the settings file holds what the run sets.
run() {
  local profile=$1
  write_settings "$profile" "$2"
  shift 2
  env QT_QPA_PLATFORM=offscreen PULSE_SERVER=unix:/nonexistent \
    XDG_CONFIG_HOME="$profile/config" XDG_DATA_HOME="$profile/data" \
    XDG_STATE_HOME="$profile/state" XDG_CACHE_HOME="$profile/cache" \
    "$app" "$@"
}

resume_files() { find "$1/data" -path '*/watch_later/*' -type f 2>/dev/null | sort; }

# Privacy mode off: one resume file, named after the clip.
open_profile=$scratch/open
run "$open_profile" '"incognitoMode":{"bool":false}' "$scratch/clip.mp4" ||
  fail "playing the clip with privacy mode off ended with $?"
expected=$(printf '%s' "$scratch/clip.mp4" | md5sum | cut -d' ' -f1)
files=$(resume_files "$open_profile")
[ "$(printf '%s\n' "$files" | grep -c .)" -eq 1 ] || fail "resume files: [$files]"
[ "$(basename "$files")" = "$expected" ] || fail "resume file $(basename "$files"), not $expected"
grep -q '^start=' "$files" || fail "resume file holds: $(cat "$files")"
[ -s "$open_profile/data/com.quorvant.mirl/history.plist" ] || fail "no history recorded"

# Privacy mode on, as a fresh profile has it: nothing.
private_profile=$scratch/private
run "$private_profile" '' "$scratch/clip.mp4" || fail "playing the clip in privacy mode ended with $?"
[ -z "$(resume_files "$private_profile")" ] || fail "privacy mode left $(resume_files "$private_profile")"
[ ! -e "$private_profile/data/com.quorvant.mirl/history.plist" ] || fail "privacy mode recorded history"

# Asked to quit while playing (SIGTERM, as at logout), it saves the
# position and leaves with 0. The history file appears once the file has
# loaded, which is when a quit has a position to save.
make_clip "$scratch/long.mp4" 20 silent
term_profile=$scratch/term
write_settings "$term_profile" '"incognitoMode":{"bool":false}'
env QT_QPA_PLATFORM=offscreen PULSE_SERVER=unix:/nonexistent \
  XDG_CONFIG_HOME="$term_profile/config" XDG_DATA_HOME="$term_profile/data" \
  XDG_STATE_HOME="$term_profile/state" XDG_CACHE_HOME="$term_profile/cache" \
  "$app" "$scratch/long.mp4" &
pid=$!
for _ in $(seq 1 300); do
  [ -f "$term_profile/data/com.quorvant.mirl/history.plist" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "quitting on SIGTERM ended with $status"
files=$(resume_files "$term_profile")
[ "$(basename "$files")" = "$(printf '%s' "$scratch/long.mp4" | md5sum | cut -d' ' -f1)" ] ||
  fail "no resume file after SIGTERM: [$files]"

status=0
run "$scratch/damaged-profile" '' "$scratch/damaged.mp4" 2>"$scratch/err" || status=$?
[ "$status" -eq 1 ] || fail "the damaged file ended with $status"
grep -q "could not be opened" "$scratch/err" || { cat "$scratch/err" >&2; fail "no failure reported"; }
echo ok
