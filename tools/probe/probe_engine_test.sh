#!/usr/bin/env bash
# mirl-probe engine on a clip made here: the file starts before it loads, it
# loads exactly once, a command answers 0 and an unknown one -1, and every
# line is JSON with increasing sequence numbers. Then the same clip as a
# container made by mirl-cli: with its password on standard input it plays
# through the encrypted-media loader; with a wrong one the engine reports the
# failure and the probe exits 1.
#   probe_engine_test.sh MIRL_PROBE SCRATCH MIRL_CLI
set -euo pipefail
usage="usage: probe_engine_test.sh MIRL_PROBE SCRATCH MIRL_CLI"
probe=${1:?$usage}
scratch=${2:?$usage}
cli=${3:?$usage}
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/testing/lib.sh"
fresh_scratch "$scratch"

make_clip "$scratch/clip.mp4" 2

out=$scratch/out.jsonl
PULSE_SERVER=unix:/nonexistent "$probe" engine "$scratch/clip.mp4" \
  --set volume=50 --set volume=abc --set speed=-5 --set pause=maybe \
  --cmd "seek 1 absolute+exact" --cmd "no-such-command" --dump track-list >"$out" 2>"$scratch/log"

# What the probe printed last goes with every failure.
fail_context() { cat "$out"; }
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
# A value the property cannot take is refused, not reported as set.
grep -q '"kind":"set","name":"volume","value":"50","result":0' "$out" || fail "volume=50 was not set"
for refused in '"volume","value":"abc"' '"speed","value":"-5"' '"pause","value":"maybe"'; do
  grep -q "\"kind\":\"set\",\"name\":$refused,\"result\":-1" "$out" || fail "$refused was not refused"
done
grep -q '"kind":"property","name":"duration"' "$out" || fail "no duration property event"
grep -q '"kind":"dump","name":"track-list","tracks":\[' "$out" || fail "no track list"
grep -q '"loads":1' "$out" || fail "summary does not count one load"
grep -q '"scheme":"file"' "$out" || fail "the plain clip was not read as a file"

# Every line is an object with the next sequence number.
expected=1
while IFS= read -r line; do
  case $line in
    "{\"seq\":$expected,"*"}") ;;
    *) fail "line $expected is not in order: $line" ;;
  esac
  expected=$((expected + 1))
done <"$out"

# The container.
password="probe password 1234"
printf '%s\n' "$password" | "$cli" encrypt --password-stdin "$scratch/clip.mp4" >/dev/null
mirl=$scratch/clip.mp4.mirl
[ -f "$mirl" ] || fail "mirl-cli made no container"

out=$scratch/encrypted.jsonl
printf '1\n00:00:00,500 --> 00:00:01,500\nHello\n' >"$scratch/clip.srt"
# Removing the subtitle reloads the container; the list must then be
# without it.
printf '%s\n' "$password" | PULSE_SERVER=unix:/nonexistent "$probe" engine "$mirl" \
  --password-stdin --cmd "sub-add $scratch/clip.srt" --cmd "sub-remove 3" --seconds 0.5 \
  --dump track-list >"$out" 2>"$scratch/log" || fail "unlocked container did not play"
grep -q '"kind":"unlock","name":"prepared"' "$out" || fail "reader not prepared"
grep -q '"name":"engineDidLoadFile"' "$out" || fail "container did not load"
grep -q '"loads":1' "$out" || fail "summary does not count one load"
grep -q 'engineSubtitleStatus' "$out" && fail "status shown for a good container"
grep -q '"kind":"command","name":"sub-add [^"]*","result":0' "$out" || fail "sub-add did not answer 0"
grep -q '"kind":"command","name":"sub-remove 3","result":0' "$out" || fail "sub-remove did not answer 0"
grep '"kind":"dump"' "$out" | grep -q '"type":"video"' || fail "no track list after the reload"
grep '"kind":"dump"' "$out" | grep -q 'external-filename' && fail "removed subtitle still listed"
grep -q '"scheme":"mirl-encrypted"' "$out" || fail "not played through the encrypted loader"
if grep -q "$password" "$out" "$scratch/log"; then fail "password printed"; fi

out=$scratch/wrong.jsonl
status=0
printf 'not the password\n' | PULSE_SERVER=unix:/nonexistent "$probe" engine "$mirl" \
  --password-stdin >"$out" 2>"$scratch/log" || status=$?
[ "$status" -eq 1 ] || fail "wrong password exited $status, not 1"
grep -q '"kind":"unlock","name":"failed","message":"The password is incorrect' "$out" ||
  fail "no unlock failure"
grep -q '"name":"engineSubtitleStatus","status":"Playback failed' "$out" || fail "no failure status"
grep -q '"name":"engineDidEndFile"' "$out" || fail "no end of file after the failure"

# Usage errors: not a container; no redirected input is checked by mirl-cli's reader.
status=0
printf 'x\n' | "$probe" engine "$scratch/clip.mp4" --password-stdin >/dev/null 2>&1 || status=$?
[ "$status" -eq 2 ] || fail "--password-stdin on a plain file exited $status, not 2"
echo "ok"
