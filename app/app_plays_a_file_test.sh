#!/usr/bin/env bash
# MirlPlay FILE without a display, in a fresh profile: a clip made here
# plays to its end and the application leaves with 0; a damaged file leaves
# with 1 and says so. With privacy mode off the run leaves exactly one
# resume file, named by the MD5 of the clip's path; with it on (the
# default) none.
#   app_plays_a_file_test.sh MIRLPLAY SCRATCH
set -euo pipefail
app=${1:?usage: app_plays_a_file_test.sh MIRLPLAY SCRATCH}
scratch=${2:?usage: app_plays_a_file_test.sh MIRLPLAY SCRATCH}
rm -rf "$scratch"
mkdir -p "$scratch"
trap 'rm -rf "$scratch"' EXIT

ffmpeg -nostdin -hide_banner -loglevel error -y \
  -f lavfi -i "testsrc2=size=160x120:rate=25:duration=1" \
  -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=1" \
  -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -ac 2 -shortest "$scratch/clip.mp4"
head -c 4096 /dev/urandom >"$scratch/damaged.mp4"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A profile of its own per run; the settings file holds what the run sets.
run() {
  local profile=$1 settings=$2
  shift 2
  mkdir -p "$profile/config/com.quorvant.mirl"
  printf '{"format":"com.quorvant.mirl.defaults","version":1,"values":{%s}}\n' "$settings" \
    >"$profile/config/com.quorvant.mirl/preferences.json"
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

# Privacy mode on, as a fresh profile has it: nothing.
private_profile=$scratch/private
run "$private_profile" '' "$scratch/clip.mp4" || fail "playing the clip in privacy mode ended with $?"
[ -z "$(resume_files "$private_profile")" ] || fail "privacy mode left $(resume_files "$private_profile")"

status=0
run "$scratch/damaged-profile" '' "$scratch/damaged.mp4" 2>"$scratch/err" || status=$?
[ "$status" -eq 1 ] || fail "the damaged file ended with $status"
grep -q "could not be opened" "$scratch/err" || { cat "$scratch/err" >&2; fail "no failure reported"; }
echo ok
