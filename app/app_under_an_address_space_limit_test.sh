#!/usr/bin/env bash
# MirlPlay under an address-space limit (prlimit --as, as ulimit -v sets it)
# on a 1080p and a 4K clip: each run plays or reports an error, never
# aborts or crashes, and SIGTERM ends it with 0 (a run that could not open
# its file ends by itself with 1, as without memory limit). A thread or an allocation
# that cannot be had fails the one operation that wanted it.
#   app_under_an_address_space_limit_test.sh MIRLPLAY SCRATCH
set -euo pipefail
app=${1:?usage: app_under_an_address_space_limit_test.sh MIRLPLAY SCRATCH}
scratch=${2:?usage: app_under_an_address_space_limit_test.sh MIRLPLAY SCRATCH}
. "$(dirname "${BASH_SOURCE[0]}")/../scripts/testing/lib.sh"
fresh_scratch "$scratch"
needs prlimit ffmpeg

make_clip() {
  ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "testsrc2=size=$1:rate=$2:duration=20" \
    -c:v libx264 -preset ultrafast -pix_fmt yuv420p "$3"
}
make_clip 1920x1080 60 "$scratch/clip-1080p.mp4"
make_clip 3840x2160 30 "$scratch/clip-4k.mp4"
# Sound with a cover picture far too large for the limit: the sound plays.
ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "sine=frequency=440:duration=20" \
  -f lavfi -i "testsrc2=size=4000x4000:duration=1" -frames:v 1 -map 0:a -map 1:v \
  -c:a libmp3lame -c:v png -disposition:v attached_pic "$scratch/song-with-cover.mp3"

profile=$scratch/profile
mkdir -p "$profile/config/com.quorvant.mirl"
printf '{"format":"com.quorvant.mirl.defaults","version":1,"values":{%s}}\n' \
  '"enableAdvancedSettings":{"bool":true},"enableLogging":{"bool":true},"logLevel":{"int":0}' \
  >"$profile/config/com.quorvant.mirl/preferences.json"

gone() { ! kill -0 "$1" 2>/dev/null; }

for clip in clip-1080p.mp4 clip-4k.mp4 song-with-cover.mp3; do
  for limit_mib in 512 768; do
    out=$scratch/out-$clip-$limit_mib
    env QT_QPA_PLATFORM=offscreen PULSE_SERVER=unix:/nonexistent \
      XDG_CONFIG_HOME="$profile/config" XDG_DATA_HOME="$profile/data" \
      XDG_STATE_HOME="$profile/state" XDG_CACHE_HOME="$profile/cache" \
      prlimit --as=$((limit_mib << 20)) "$app" "$scratch/$clip" >"$out" 2>&1 &
    pid=$!
    fail_context() { tail -n 30 "$out"; }
    # Playing, or told why not; a run that ends by itself has said why.
    for _ in $(seq 1 400); do
      grep -qE "State changed from loaded to playing|item failed|not enough memory" "$out" && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
    sleep 1
    ended_by_itself=no
    gone "$pid" && ended_by_itself=yes
    kill -TERM "$pid" 2>/dev/null || true
    if ! wait_for 60 gone "$pid"; then
      kill -KILL "$pid"
      fail "$clip under $limit_mib MiB was still running 60 s after SIGTERM"
    fi
    status=0
    wait "$pid" || status=$?
    # A file that cannot be opened, with no window to say so in, ends the
    # program with 1 once it has said why.
    if [ "$ended_by_itself" = yes ] && [ "$status" -eq 1 ] && grep -q "not enough memory" "$out"; then
      :
    else
      [ "$status" -eq 0 ] || fail "$clip under $limit_mib MiB ended with $status"
    fi
    grep -qE "State changed from loaded to playing|item failed|not enough memory" "$out" ||
      fail "$clip under $limit_mib MiB neither played nor said why"
    if [ "$clip" = song-with-cover.mp3 ]; then
      grep -q "State changed from loaded to playing" "$out" ||
        fail "$clip under $limit_mib MiB did not play its sound"
    fi
    echo "$clip under $limit_mib MiB: $(grep -oE "State changed from loaded to playing|item failed.*" "$out" | head -n 1 | cut -c1-120)"
  done
done
echo ok
