#!/usr/bin/env bash
# MirlPlay FILE.mirl on a virtual X display, as a user sees it: the password
# prompt comes up; a wrong password is explained and "Try Again" asks once
# more; the right one plays the container. While it plays, no file is opened
# for writing in the container's folder or anywhere else but the profile and
# the system's own devices, and no file appears beside the container.
#   app_unlocks_under_xvfb_test.sh MIRLPLAY MIRL-CLI SCRATCH
# Skipped (77) where Xvfb, openbox, xprop, xdotool or strace are missing.
set -euo pipefail
app=${1:?usage: app_unlocks_under_xvfb_test.sh MIRLPLAY MIRL-CLI SCRATCH}
cli=${2:?usage: app_unlocks_under_xvfb_test.sh MIRLPLAY MIRL-CLI SCRATCH}
scratch=${3:?usage: app_unlocks_under_xvfb_test.sh MIRLPLAY MIRL-CLI SCRATCH}
. "$(dirname "${BASH_SOURCE[0]}")/../scripts/testing/lib.sh"
needs xdotool strace
fresh_scratch "$scratch"

fail_context() { echo "--- application output"; cat "$scratch/app.log" 2>/dev/null || true; }
start_virtual_display

media=$scratch/media
mkdir -p "$media"
make_clip "$scratch/clip.mp4" 30
password='correct horse battery'
printf '%s\n' "$password" | "$cli" encrypt --password-stdin -o "$media/clip.mirl" \
  "$scratch/clip.mp4" >/dev/null 2>&1 || fail "mirl-cli could not encrypt the clip"

profile=$scratch/profile
onboarded "$profile"
use_profile "$profile"
strace -f -qq -e trace=openat,open,creat -o "$scratch/opens.log" \
  "$app" "$media/clip.mirl" >"$scratch/app.log" 2>&1 &
background_pids+=($!)

answer() { # answer WINDOW-TITLE [TEXT]: types TEXT (if any) into it and presses Return
  local id
  id=$(xdotool search --onlyvisible --name "$1" | head -1)
  xdotool windowactivate --sync "$id" 2>/dev/null || true
  if [ -n "${2:-}" ]; then xdotool type --delay 10 "$2"; fi
  xdotool key Return
}
gone() { ! window_shown "$1"; }

wait_for 60 window_shown 'Play Encrypted Video' || fail "no password prompt"
answer 'Play Encrypted Video' 'not the password'
wait_for 60 gone 'Play Encrypted Video' || fail "the prompt stayed up"
# The failure alert, with "Try Again" as its default button.
wait_for 60 window_shown 'Could Not Play Encrypted Video' || fail "no failure alert after a wrong password"
answer 'Could Not Play Encrypted Video'
wait_for 60 window_shown 'Play Encrypted Video' || fail "Try Again did not ask again"
answer 'Play Encrypted Video' "$password"
wait_for 60 window_shown 'clip\.mirl' || fail "the container did not play"
sleep 3

# Every open for writing (or creation) that succeeded, by path.
written=$(grep -E 'O_WRONLY|O_RDWR|O_CREAT|O_TMPFILE|creat\(' "$scratch/opens.log" |
  grep -v ' = -1 ' | sed -E 's/^[0-9]+ +//' | grep -oE '"[^"]*"' | tr -d '"' | sort -u)
# /tmp/tsan.rodata.PID is ThreadSanitizer's own, in the sanitizer run.
unexpected=$(printf '%s\n' "$written" |
  grep -vE "^($profile/|/dev/|/tmp/runtime-|/root/\.dbus/|$HOME/\.dbus/|/tmp/tsan\.rodata\.[0-9]+$|\.$)" || true)
[ -z "$unexpected" ] || fail "opened for writing: $unexpected"
grep -E "\"$media/" "$scratch/opens.log" | grep -E 'O_WRONLY|O_RDWR|O_CREAT' | grep -v ' = -1 ' &&
  fail "a file in the container's folder was opened for writing"
[ "$(ls -A "$media")" = "clip.mirl" ] || fail "beside the container: $(ls -A "$media")"
echo "PASS"
