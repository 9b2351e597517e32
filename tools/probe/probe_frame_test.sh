#!/usr/bin/env bash
# mirl-probe frame on a clip made here: a time inside the clip gives a frame
# near it; a time too large for a media time is refused as a usage error
# (exit 2, no picture) instead of being read as the start.
#   probe_frame_test.sh MIRL_PROBE SCRATCH
set -euo pipefail
usage="usage: probe_frame_test.sh MIRL_PROBE SCRATCH"
probe=${1:?$usage}
scratch=${2:?$usage}
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/testing/lib.sh"
fresh_scratch "$scratch"

make_clip "$scratch/clip.mp4" 2 silent

"$probe" frame "$scratch/clip.mp4" 1 -o "$scratch/one.png" >"$scratch/one.json"
grep -q '"actual":[01]\.' "$scratch/one.json" || fail "no frame near 1 s: $(cat "$scratch/one.json")"

for time in 1e308 1e15 inf nan -1; do
  status=0
  "$probe" frame "$scratch/clip.mp4" "$time" -o "$scratch/far.png" >"$scratch/far.json" \
    2>"$scratch/far.err" || status=$?
  [ "$status" -eq 2 ] || fail "time $time: exit $status, not 2: $(cat "$scratch/far.json")"
  [ ! -e "$scratch/far.png" ] || fail "time $time wrote a picture"
  grep -q "is not a number of seconds" "$scratch/far.err" || fail "time $time: no reason given"
done
echo "probe frame refuses times that do not fit"
