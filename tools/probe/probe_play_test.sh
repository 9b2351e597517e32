#!/usr/bin/env bash
# mirl-probe play on a clip made here: with --video bgra every frame shown
# is made a picture; with --video null frames are shown (paced and counted)
# and no picture is made, as a null video output does; any other value is a
# usage error. SRC "-" plays what is piped in, and seeks back within it.
#   probe_play_test.sh MIRL_PROBE SCRATCH
set -euo pipefail
usage="usage: probe_play_test.sh MIRL_PROBE SCRATCH"
probe=${1:?$usage}
scratch=${2:?$usage}
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/testing/lib.sh"
fresh_scratch "$scratch"

make_clip "$scratch/clip.mp4" 2 silent

summary() { grep '"event":"summary"' "$1"; }
number() { sed -n "s/.*\"$2\":\([0-9]*\).*/\1/p" <<<"$1"; }

"$probe" play "$scratch/clip.mp4" --seconds 1 --audio null --video bgra >"$scratch/bgra.json"
line=$(summary "$scratch/bgra.json")
shown=$(number "$line" framesPresented)
[ "$shown" -gt 0 ] || fail "bgra: no frame shown: $line"
[ "$(number "$line" picturesMade)" -eq "$shown" ] || fail "bgra: not a picture per frame: $line"

"$probe" play "$scratch/clip.mp4" --seconds 1 --audio null --video null >"$scratch/null.json"
line=$(summary "$scratch/null.json")
[ "$(number "$line" framesPresented)" -gt 0 ] || fail "null: no frame shown: $line"
[ "$(number "$line" picturesMade)" -eq 0 ] || fail "null: pictures were made: $line"

"$probe" play "$scratch/clip.mp4" --seconds 0 --audio null --video null >"$scratch/first.json"
[ "$(number "$(summary "$scratch/first.json")" framesPresented)" -ge 1 ] ||
  fail "null: the first picture never came: $(cat "$scratch/first.json")"

cat "$scratch/clip.mp4" |
  "$probe" play - --seconds 3 --seek 1.5,exact --seek 0.2,exact --audio null --video null \
    >"$scratch/pipe.json"
grep -q '"status":"readyToPlay"' "$scratch/pipe.json" || fail "pipe: not ready: $(cat "$scratch/pipe.json")"
grep -q '"event":"seek","target":0.2,"exact":true,"finished":true,"time":0.2}' "$scratch/pipe.json" ||
  fail "pipe: the seek back did not finish: $(cat "$scratch/pipe.json")"
grep -q '"event":"end"' "$scratch/pipe.json" || fail "pipe: no end: $(cat "$scratch/pipe.json")"

status=0
"$probe" play "$scratch/clip.mp4" --video rgb >/dev/null 2>&1 || status=$?
[ "$status" -eq 2 ] || fail "--video rgb: exit $status, not 2"
echo "probe play makes pictures only when asked"
