#!/usr/bin/env bash
# mirl-probe engine on a clip made here: the file starts before it loads, it
# loads exactly once, a command answers 0 and an unknown one -1, and every
# line is JSON with increasing sequence numbers.
#   probe_engine_test.sh MIRL_PROBE SCRATCH
set -euo pipefail
probe=${1:?usage: probe_engine_test.sh MIRL_PROBE SCRATCH}
scratch=${2:?usage: probe_engine_test.sh MIRL_PROBE SCRATCH}
rm -rf "$scratch"
mkdir -p "$scratch"
trap 'rm -rf "$scratch"' EXIT

ffmpeg -nostdin -hide_banner -loglevel error -y \
  -f lavfi -i "testsrc2=size=160x120:rate=25:duration=2" \
  -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=2" \
  -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -ac 2 -shortest "$scratch/clip.mp4"

out=$scratch/out.jsonl
PULSE_SERVER=unix:/nonexistent "$probe" engine "$scratch/clip.mp4" \
  --cmd "seek 1 absolute+exact" --cmd "no-such-command" --dump track-list >"$out" 2>"$scratch/log"

fail() { echo "FAIL: $*" >&2; cat "$out" >&2; exit 1; }
line_of() { grep -n -m1 -- "$1" "$out" | cut -d: -f1; }

started=$(line_of '"name":"engineDidStartFile"')
loaded=$(line_of '"name":"engineDidLoadFile"')
[ -n "$started" ] || fail "no engineDidStartFile"
[ -n "$loaded" ] || fail "no engineDidLoadFile"
[ "$started" -lt "$loaded" ] || fail "file loaded before it started"
[ "$(grep -c '"name":"engineDidLoadFile"' "$out")" -eq 1 ] || fail "not exactly one load"
grep -q '"kind":"command","name":"loadfile","result":0' "$out" || fail "loadfile did not answer 0"
grep -q '"kind":"command","name":"seek 1 absolute+exact","result":0' "$out" || fail "seek did not answer 0"
grep -q '"kind":"command","name":"no-such-command","result":-1' "$out" || fail "unknown command did not answer -1"
grep -q '"kind":"property","name":"duration"' "$out" || fail "no duration property event"
grep -q '"kind":"dump","name":"track-list","tracks":\[' "$out" || fail "no track list"
grep -q '"loads":1' "$out" || fail "summary does not count one load"

# Every line is an object with the next sequence number.
expected=1
while IFS= read -r line; do
  case $line in
    "{\"seq\":$expected,"*"}") ;;
    *) fail "line $expected is not in order: $line" ;;
  esac
  expected=$((expected + 1))
done <"$out"
echo "ok"
