#!/usr/bin/env bash
# MirlPlay FILE without a display: a clip made here plays to its end and the
# application leaves with 0; a damaged file leaves with 1.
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

run() {
  env QT_QPA_PLATFORM=offscreen PULSE_SERVER=unix:/nonexistent \
    XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" \
    XDG_STATE_HOME="$scratch/state" XDG_CACHE_HOME="$scratch/cache" \
    "$app" "$@"
}

run "$scratch/clip.mp4" || { echo "FAIL: playing the clip ended with $?" >&2; exit 1; }
status=0
run "$scratch/damaged.mp4" 2>"$scratch/err" || status=$?
[ "$status" -eq 1 ] || { echo "FAIL: the damaged file ended with $status" >&2; exit 1; }
grep -q "Playback failed" "$scratch/err" || { echo "FAIL: no failure reported" >&2; cat "$scratch/err" >&2; exit 1; }
echo ok
