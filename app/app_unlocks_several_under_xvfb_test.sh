#!/usr/bin/env bash
# MirlPlay A1.mirl A2.mirl, and MirlPlay A1.mirl V.mp4, on a virtual X
# display, as a user sees it: each encrypted file asks for its own password,
# one prompt after the other, and every file of the launch plays in a
# window of its own.
#   app_unlocks_several_under_xvfb_test.sh MIRLPLAY MIRL-CLI SCRATCH
# Skipped (77) where Xvfb, openbox, xprop or xdotool are missing.
set -euo pipefail
app=${1:?usage: app_unlocks_several_under_xvfb_test.sh MIRLPLAY MIRL-CLI SCRATCH}
cli=${2:?usage: app_unlocks_several_under_xvfb_test.sh MIRLPLAY MIRL-CLI SCRATCH}
scratch=${3:?usage: app_unlocks_several_under_xvfb_test.sh MIRLPLAY MIRL-CLI SCRATCH}
. "$(dirname "${BASH_SOURCE[0]}")/../scripts/testing/lib.sh"
needs xdotool
fresh_scratch "$scratch"

fail_context() { echo "--- application output"; cat "$scratch"/app-*.log 2>/dev/null || true; }
start_virtual_display

media=$scratch/media
mkdir -p "$media"
make_clip "$scratch/clip.mp4" 30
cp "$scratch/clip.mp4" "$media/v.mp4"
password='correct horse battery'
for name in a1 a2; do
  printf '%s\n' "$password" | "$cli" encrypt --password-stdin -o "$media/$name.mp4.mirl" \
    "$scratch/clip.mp4" >/dev/null 2>&1 || fail "mirl-cli could not encrypt the clip"
done

prompts() { xdotool search --onlyvisible --name 'Play Encrypted Video' 2>/dev/null | wc -l; }
answer_prompt() {
  local id
  id=$(xdotool search --onlyvisible --name 'Play Encrypted Video' | head -1)
  xdotool windowactivate --sync "$id" 2>/dev/null || true
  xdotool type --delay 10 "$password"
  xdotool key Return
}
prompt_gone() { [ "$(prompts)" -eq 0 ]; }

# launch NAME FILE...: starts MirlPlay on the files with a profile of its own.
launch() {
  local name=$1
  shift
  onboarded "$scratch/profile-$name"
  use_profile "$scratch/profile-$name"
  "$app" "$@" >"$scratch/app-$name.log" 2>&1 &
  background_pids+=($!)
}

launch two "$media/a1.mp4.mirl" "$media/a2.mp4.mirl"
for turn in first second; do
  wait_for 60 window_shown 'Play Encrypted Video' || fail "no $turn password prompt"
  [ "$(prompts)" -eq 1 ] || fail "$(prompts) password prompts at once"
  answer_prompt
  wait_for 60 prompt_gone || fail "the $turn prompt stayed up"
done
wait_for 60 window_shown 'a1\.mp4\.mirl' || fail "a1.mp4.mirl did not play"
wait_for 60 window_shown 'a2\.mp4\.mirl' || fail "a2.mp4.mirl did not play"
kill "${background_pids[-1]}" 2>/dev/null || true
wait_for 30 prompt_gone || true

launch mixed "$media/a1.mp4.mirl" "$media/v.mp4"
wait_for 60 window_shown 'Play Encrypted Video' || fail "no password prompt beside the plain file"
answer_prompt
wait_for 60 window_shown 'a1\.mp4\.mirl' || fail "a1.mp4.mirl did not play beside v.mp4"
wait_for 60 window_shown 'v\.mp4' || fail "v.mp4 did not play"
echo "PASS"
