#!/usr/bin/env bash
# Where a clip picks up again, launched from one profile again and again on
# a virtual X display with a window manager (openbox), each launch ended the
# way a user ends one: Ctrl+Q, the manager's close (Alt+F4), SIGTERM (as a
# logout sends it), SIGHUP (the terminal it was started from closes), the X
# server going away (a logout that ends it unasked), pausing first,
# quitting as soon as the picture shows, and SIGTERM before the clip has
# even loaded. Two clips take turns. After every launch the clip's resume
# file holds a position no earlier than the one the launch started from (a
# launch that started at 0 would store a few seconds, far below the seeded
# positions) and, where it played half a second, later than that; a launch
# ended before its clip loaded keeps the stored position as it was;
# MirlPlay leaves with status 0 (1 where its display went away); and the
# history holds every clip played so far.
#   app_relaunch_resumes_under_xvfb_test.sh MIRLPLAY SCRATCH
# Skipped (77) where Xvfb, openbox, xprop, xdotool or ffmpeg is missing.
set -euo pipefail
app=${1:?usage: app_relaunch_resumes_under_xvfb_test.sh MIRLPLAY SCRATCH}
scratch=${2:?usage: app_relaunch_resumes_under_xvfb_test.sh MIRLPLAY SCRATCH}
. "$(dirname "${BASH_SOURCE[0]}")/../scripts/testing/lib.sh"
needs xdotool ffmpeg md5sum
fresh_scratch "$scratch"

fail_context() {
  [ -n "${log:-}" ] || return 0
  echo "--- resume and quit lines of this launch (MirlPlay $(kill -0 "$app_pid" 2>/dev/null &&
    echo "still runs" || echo "has ended"))"
  grep -E "resume config|State changed|terminat|Player has shutdown" "$log" | tail -20 || true
  echo "--- its last lines"
  tail -10 "$log" 2>/dev/null || true
}
start_virtual_display

# Long enough that no launch reaches the end, where the position would be
# the clip's length whatever happened.
for clip in a b; do make_clip "$scratch/clip-$clip.mp4" 120; done
profile=$scratch/profile
onboarded "$profile"
write_settings "$profile" '"enableAdvancedSettings":{"bool":true},"enableLogging":{"bool":true},'`
  `'"logLevel":{"int":0},"incognitoMode":{"bool":false}'
use_profile "$profile"
resume_folder=$profile/data/com.quorvant.mirl/watch_later
history=$profile/data/com.quorvant.mirl/history.plist
resume_file() { echo "$resume_folder/$(printf '%s' "$scratch/clip-$1.mp4" | md5sum | cut -d' ' -f1)"; }
stored() { sed -n 's/^start=//p' "$(resume_file "$1")" 2>/dev/null; }
# Seeded far from the start: a launch that does not resume stores a few
# seconds, well below them.
mkdir -p "$resume_folder"
printf 'start=40.0\n' >"$(resume_file a)"
printf 'start=25.0\n' >"$(resume_file b)"

window_of() { xdotool search --onlyvisible --name "clip-$clip\\.mp4" 2>/dev/null | head -1; }
shows_picture() {
  window=$(window_of)
  [ -n "$window" ] && grep -q "First picture shown" "$log"
}
ended() { ! kill -0 "$app_pid" 2>/dev/null; }
press() {
  xdotool windowactivate --sync "$window" key "$1" >/dev/null 2>&1 || true
  # A key left down would end the next launch at once.
  xdotool keyup ctrl alt q F4 space 2>/dev/null || true
}

# clip, then how the launch ends.
launches=(
  "a ctrl-q" "b window-close" "a sigterm" "a pause-then-quit" "b sigterm-before-load"
  "b quit-at-once" "a window-close" "b pause-then-sigterm" "a sighup" "b display-gone"
  "a ctrl-q"
)
played=()
run=0
for launch in "${launches[@]}"; do
  read -r clip ending <<<"$launch"
  run=$((run + 1))
  log=$scratch/app-$run.log
  before=$(stored "$clip")
  [ -n "$before" ] || fail "launch $run: no stored position for clip-$clip before it"
  "$app" "$scratch/clip-$clip.mp4" >"$log" 2>&1 &
  app_pid=$!
  background_pids+=("$app_pid")
  if [ "$ending" = sigterm-before-load ]; then
    # The clip loads some 20 ms after it starts: no pause between looks.
    until grep -q "File started" "$log"; do
      kill -0 "$app_pid" 2>/dev/null || fail "launch $run: MirlPlay ended before clip-$clip started"
    done
    kill -TERM "$app_pid"
  else
    wait_for 60 shows_picture || fail "launch $run: no window with a picture of clip-$clip"
    [ "$ending" = quit-at-once ] || sleep 0.5
    case $ending in
      ctrl-q | quit-at-once) press ctrl+q ;;
      window-close) press alt+F4 ;;
      sigterm) kill -TERM "$app_pid" ;;
      sighup) kill -HUP "$app_pid" ;;
      # A logout that ends the X server without asking its programs first.
      display-gone) kill "${display_pids[@]}" ;;
      pause-then-*)
        press space
        wait_for 20 grep -q "State changed from playing to paused" "$log" ||
          fail "launch $run: Space did not pause clip-$clip"
        sleep 0.3
        if [ "$ending" = pause-then-quit ]; then press ctrl+q; else kill -TERM "$app_pid"; fi
        ;;
    esac
  fi
  wait_for 30 ended || fail "launch $run ($ending): MirlPlay did not quit"
  status=0
  wait "$app_pid" || status=$?
  # Without its display the toolkit ends the process with status 1.
  [ "$status" -eq 0 ] || { [ "$ending" = display-gone ] && [ "$status" -eq 1 ]; } ||
    fail "launch $run ($ending): MirlPlay quit with status $status"
  if [ "$ending" = display-gone ]; then
    wait "${display_pids[@]}" 2>/dev/null || true
    start_virtual_display
  fi

  after=$(stored "$clip")
  [ -n "$after" ] || fail "launch $run ($ending): clip-$clip lost its resume file"
  # Whether the signal came before the clip had loaded, as meant; on a busy
  # machine it may come later, and the launch is one more that played.
  if [ "$ending" = sigterm-before-load ] &&
     ! sed '/App should terminate/q' "$log" | grep -q "File loaded"; then
    [ "$after" = "$before" ] ||
      fail "launch $run ($ending): the stored position of clip-$clip went from $before to $after"
  else
    [ "$ending" != sigterm-before-load ] || ending="$ending (came after the load)"
    awk -v a="$after" -v b="$before" 'BEGIN { exit !(a >= b - 0.01) }' ||
      fail "launch $run ($ending): clip-$clip started at $before s but stored $after s:" \
           "it did not resume"
    # Half a second of play must show in the stored position, or the launch
    # ended without storing it.
    case $ending in
      quit-at-once | sigterm-before-load*) ;;
      *) awk -v a="$after" -v b="$before" 'BEGIN { exit !(a >= b + 0.1) }' ||
           fail "launch $run ($ending): clip-$clip played from $before s, but the stored" \
                "position is $after s: this launch's position was not stored" ;;
    esac
    played+=("clip-$clip.mp4")
  fi
  for name in "${played[@]}"; do
    grep -qF "$name" "$history" 2>/dev/null ||
      fail "after launch $run ($ending) the history does not hold $name"
  done
  echo "launch $run: clip-$clip from $before s, $ending, stored $after s"
done
echo "PASS"
