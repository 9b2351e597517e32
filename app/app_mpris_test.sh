#!/usr/bin/env bash
# MirlPlay CLIP on a private session bus, without a display: the system's
# media controls (playerctl) see the clip's title, its playing state, pause
# it and move it 10 s on, and read, set and follow its volume. A FLAC file
# tagged by metaflac shows its title, album, artist and its cover as a PNG
# of the right size; quitting while a
# large cover renders leaves no picture behind. In privacy mode
# they see the state but no title, URL or picture, and Quit ends it.
# On a virtual display, a file that fails to open (named, or piped in)
# reads Stopped, with a position that stands still, while its alert is up.
# Skipped (status 77) where no bus, playerctl, metaflac, pngcheck, Xvfb,
# openbox or xdotool is installed.
#   app_mpris_test.sh MIRLPLAY SCRATCH
set -euo pipefail
app=${1:?usage: app_mpris_test.sh MIRLPLAY SCRATCH}
scratch=${2:?usage: app_mpris_test.sh MIRLPLAY SCRATCH}
. "$(dirname "${BASH_SOURCE[0]}")/../scripts/testing/lib.sh"
needs playerctl metaflac pngcheck ffmpeg
on_private_session_bus "$@"
fresh_scratch "$scratch"
make_clip "$scratch/mpris clip.mp4" 60

app_pid=
fail_context() {
  [ -f "$scratch/app.log" ] && tail -n 20 "$scratch/app.log"
  return 0
}
stop_app() {
  if [ -n "$app_pid" ]; then
    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
    app_pid=
  fi
}
at_exit stop_app

# start_app PROFILE SETTINGS [MEDIA]: MirlPlay on the clip (or MEDIA), in a
# profile of its own, until the media controls report it playing.
start_app() {
  local profile=$scratch/$1 media=${3:-$scratch/mpris clip.mp4}
  write_settings "$profile" "$2"
  (use_profile "$profile" && QT_QPA_PLATFORM=offscreen exec "$app" "$media") >"$scratch/app.log" 2>&1 &
  app_pid=$!
  local i
  for ((i = 0; i < 120; i++)); do
    [ "$(playerctl -p MirlPlay status 2>/dev/null)" = Playing ] && return 0
    sleep 0.25
  done
  fail "the media controls never saw MirlPlay playing ($1)"
}

metadata() { playerctl -p MirlPlay metadata --format "{{$1}}"; }
position() { playerctl -p MirlPlay position; }

start_app open '"incognitoMode":{"bool":false},"softVolume":{"int":50}'
title=$(metadata xesam:title)
# The engine's media title: the file's name where the file names no title.
[[ $title == "mpris clip"* ]] || fail "title '$title', expected the clip's name"
url=$(metadata xesam:url)
[[ $url == file://*mpris%20clip.mp4 ]] || fail "URL '$url' does not name the clip"
length=$(metadata mpris:length)
((length > 59000000 && length <= 60100000)) || fail "length $length µs, expected 60 s"

before=$(position)
playerctl -p MirlPlay position 10+
moved=
for ((i = 0; i < 40; i++)); do
  after=$(position)
  if awk -v a="$after" -v b="$before" 'BEGIN { exit !(a - b >= 9.5 && a - b < 20) }'; then
    moved=1
    break
  fi
  sleep 0.25
done
[ -n "$moved" ] || fail "position went from $before to $after after 'position 10+'"

playerctl -p MirlPlay pause
for ((i = 0; i < 40; i++)); do
  [ "$(playerctl -p MirlPlay status)" = Paused ] && break
  sleep 0.25
done
status=$(playerctl -p MirlPlay status)
[ "$status" = Paused ] || fail "status '$status' after pause"
playerctl -p MirlPlay play
for ((i = 0; i < 40; i++)); do
  [ "$(playerctl -p MirlPlay status)" = Playing ] && break
  sleep 0.25
done
[ "$(playerctl -p MirlPlay status)" = Playing ] || fail "play did not resume"

# The volume is the player's: read, set from the media controls, and
# announced when it changes.
volume() { playerctl -p MirlPlay volume; }
near() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a - b < 0.011 && b - a < 0.011) }'; }
near "$(volume)" 0.5 || fail "volume $(volume), expected the player's 0.5"
timeout 20 playerctl -p MirlPlay --follow volume >"$scratch/volumes" 2>&1 &
background_pids+=($!)
sleep 1
playerctl -p MirlPlay volume 0.8
for ((i = 0; i < 40; i++)); do
  near "$(volume)" 0.8 && break
  sleep 0.25
done
near "$(volume)" 0.8 || fail "volume $(volume) after setting 0.8"
announced() { tail -n 1 "$scratch/volumes" | grep -q '^0\.8'; }
for ((i = 0; i < 40; i++)); do
  announced && break
  sleep 0.25
done
announced || fail "the change to 0.8 was not announced: $(cat "$scratch/volumes")"
stop_app

# Tags and a 3000 x 2000 cover written by metaflac.
ffmpeg -loglevel error -nostdin -y -f lavfi -i sine=d=60 "$scratch/tagged.flac"
ffmpeg -loglevel error -nostdin -y -f lavfi -i color=c=orange:s=3000x2000 -frames:v 1 \
  "$scratch/cover.jpg"
metaflac --set-tag=TITLE="Harbour Lights" --set-tag=ALBUM="Night Ferry" \
  --set-tag=ARTIST="The Pilots" --import-picture-from="3||||$scratch/cover.jpg" \
  "$scratch/tagged.flac"
start_app tagged '"incognitoMode":{"bool":false}' "$scratch/tagged.flac"
# The music fields follow once the player knows the file is audio.
for ((i = 0; i < 80; i++)); do
  tags=$(playerctl -p MirlPlay metadata --format '{{xesam:title}}|{{xesam:album}}|{{xesam:artist}}')
  [ "$tags" = "Harbour Lights|Night Ferry|The Pilots" ] && break
  sleep 0.25
done
[ "$tags" = "Harbour Lights|Night Ferry|The Pilots" ] || fail "tags '$tags'"
art=
for ((i = 0; i < 80; i++)); do
  art=$(metadata mpris:artUrl)
  [ -n "$art" ] && break
  sleep 0.25
done
[[ $art == file:///* ]] || fail "no cover art URL ('$art')"
art_file=${art#file://}
check=$(pngcheck "$art_file") || fail "pngcheck refused the cover: $check"
[[ $check == *"(1152x768,"* ]] || fail "cover art is not 1152x768: $check"
stop_app
[ ! -e "$art_file" ] || fail "the cover file outlived MirlPlay"

# A quit as soon as it plays, while a large cover is still being read or
# rendered: the run ends with 0, stops the render without a word about it
# and leaves no picture behind, whatever the render had reached.
ffmpeg -loglevel error -nostdin -y -f lavfi -i testsrc2=s=8000x6000 -frames:v 1 \
  "$scratch/large cover.jpg"
cp "$scratch/tagged.flac" "$scratch/large cover.flac"
metaflac --remove --block-type=PICTURE "$scratch/large cover.flac"
metaflac --import-picture-from="3||||$scratch/large cover.jpg" "$scratch/large cover.flac"
start_app quit-early '"incognitoMode":{"bool":false}' "$scratch/large cover.flac"
kill -TERM "$app_pid"
quit_status=0
wait "$app_pid" || quit_status=$?
app_pid=
((quit_status == 0)) || fail "MirlPlay quit during the cover's render with status $quit_status"
leftovers=$(find "$scratch/quit-early/runtime" -name 'mirl-artwork-*')
[ -z "$leftovers" ] || fail "pictures left behind: $leftovers"
! grep -qi "libpng" "$scratch/app.log" || fail "the stopped render was reported: $(grep -i libpng "$scratch/app.log")"

# Privacy mode (the default): the state is there, the title and URL are not.
start_app private ''
[ -z "$(metadata xesam:title)" ] || fail "a title was published in privacy mode"
[ -z "$(metadata xesam:url)" ] || fail "a URL was published in privacy mode"
[ -z "$(metadata mpris:artUrl)" ] || fail "a picture was published in privacy mode"
[ -n "$(metadata mpris:trackid)" ] || fail "no track in privacy mode"

# Quit through the root interface ends the application like its own quit.
dbus-send --session --type=method_call --dest=org.mpris.MediaPlayer2.MirlPlay \
  /org/mpris/MediaPlayer2 org.mpris.MediaPlayer2.Quit
quit_status=0
timeout 60 tail --pid="$app_pid" -f /dev/null || fail "MirlPlay did not quit when asked over MPRIS"
wait "$app_pid" || quit_status=$?
app_pid=
((quit_status == 0)) || fail "MirlPlay quit over MPRIS with status $quit_status"

# A failed open on a screen: the alert stays up until it is answered, the
# player with it. For all that time the media controls read Stopped and
# the position stands still, for a damaged file and for one piped in.
start_virtual_display
needs xdotool
noise 2718 204800 >"$scratch/damaged.mp4"
refused "$scratch/damaged.mp4"
alert_shown() { window_shown '^Error$'; }
status_stopped() { [ "$(playerctl -p MirlPlay status 2>/dev/null)" = Stopped ]; }
# failed_open LABEL ARGUMENT [PIPED]: MirlPlay ARGUMENT, with the file
# PIPED through a pipe when given, in an onboarded profile of its own,
# until the alert shows.
failed_open() {
  local profile=$scratch/$1 argument=$2 piped=${3:-/dev/null}
  onboarded "$profile"
  write_settings "$profile" '"incognitoMode":{"bool":false}'
  (use_profile "$profile" && exec "$app" "$argument" < <(cat "$piped")) >"$scratch/app.log" 2>&1 &
  app_pid=$!
  wait_for 60 alert_shown || fail "no alert for the failed open ($1)"
  wait_for 10 status_stopped ||
    fail "the media controls read '$(playerctl -p MirlPlay status 2>&1)' while the alert is up ($1)"
  local before after
  before=$(position)
  sleep 1
  after=$(position)
  alert_shown || fail "the alert went by itself ($1)"
  status_stopped || fail "status '$(playerctl -p MirlPlay status 2>&1)' later on ($1)"
  [ "$before" = "$after" ] || fail "the position moved from $before to $after ($1)"
  awk -v p="$after" 'BEGIN { exit !(p == 0) }' || fail "position $after after a failed open ($1)"
  stop_app
}
failed_open damaged-file "$scratch/damaged.mp4"
failed_open damaged-pipe - "$scratch/damaged.mp4"
echo "MPRIS media controls work"
