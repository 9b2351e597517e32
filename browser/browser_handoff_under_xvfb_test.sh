#!/usr/bin/env bash
# The built-in browser against a loopback web site, on a virtual X display:
# a page whose HLS stream is served only with the page as Referer and the
# cookie the page's script set opens in the browser, its one source plays
# in a player window (the picture is checked) and every segment request
# carries both; a page with three videos lists them best first; a page with
# none stays open; two untitled videos are told apart by their file names;
# an address that is neither a page nor media says so in the window; a
# stream that is no media brings up the browser's alert, and once that is
# answered no player window is left for it.
# After quitting, nothing of the pages is left on disk.
#   browser_handoff_under_xvfb_test.sh MIRLPLAY SITE SCRATCH
# Skipped (77) where Xvfb, openbox, xdotool, ImageMagick or ffmpeg is missing.
set -euo pipefail
app=${1:?usage: browser_handoff_under_xvfb_test.sh MIRLPLAY SITE SCRATCH}
site=${2:?usage: browser_handoff_under_xvfb_test.sh MIRLPLAY SITE SCRATCH}
scratch=${3:?usage: browser_handoff_under_xvfb_test.sh MIRLPLAY SITE SCRATCH}
. "$(dirname "${BASH_SOURCE[0]}")/../scripts/testing/lib.sh"
needs Xvfb openbox xdotool import identify ffmpeg python3
fresh_scratch "$scratch"

fail_context() {
  echo "--- application output"; tail -n 140 "$scratch/app.log" 2>/dev/null || true
  echo "--- site log"; tail -n 20 "$scratch/site.log" 2>/dev/null || true
}
start_virtual_display

mkdir -p "$scratch/media/hls"
ffmpeg -nostdin -hide_banner -loglevel error -f lavfi \
  -i "testsrc2=size=320x240:rate=25:duration=30" -c:v libx264 -preset veryfast \
  -pix_fmt yuv420p -f hls -hls_time 2 -hls_playlist_type vod "$scratch/media/hls/index.m3u8"

: >"$scratch/site.log"
python3 "$site" "$scratch/media" "$scratch/port" "$scratch/site.log" &
background_pids+=($!)

profile=$scratch/profile
use_profile "$profile"
onboarded "$profile"
write_settings "$profile" \
  '"enableAdvancedSettings":{"bool":true},"enableLogging":{"bool":true},"logLevel":{"int":0},"incognitoMode":{"bool":false}'
mkdir -p "$scratch/home"
export HOME=$scratch/home
# Under AddressSanitizer, two findings inside Qt WebEngine (which is not
# built with it) would stop MirlPlay: the engine frees a page's web contents
# with a sized delete of another type when a browser window closes, and at
# exit it still holds Chromium's state, some of it from helper libraries it
# has unloaded again, so that the leak check can name no library to
# suppress. Both checks are off for this test's MirlPlay only; every other
# check stays on, and the browser's own logic is leak-checked by its unit
# tests over a fake web module.
if [ -n "${ASAN_OPTIONS+set}" ]; then
  export ASAN_OPTIONS=$ASAN_OPTIONS:new_delete_type_mismatch=0:detect_leaks=0
fi

window_of() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1; }
logged() { grep -qF -- "$1" "$scratch/app.log"; }
wait_for 10 test -s "$scratch/port" || fail "the test site did not start"
base=http://127.0.0.1:$(cat "$scratch/port")

# One stream: found, handed off and played with the page's headers.
"$app" "$base/one.html" >"$scratch/app.log" 2>&1 &
app_pid=$!
background_pids+=("$app_pid")
wait_for 60 window_shown '^One stream$' || fail "the browser did not show the page"
wait_for 60 logged "[web] compose sources: site=0 page=1 embed=0 total=1 top=Test pattern (HLS)" ||
  fail "the page's one source was not found"
wait_for 60 window_shown 'Test pattern' || fail "no player window shows the handed-off stream"
segment_seen() { grep -q '^/hls/index[0-9]*\.ts ' "$scratch/site.log"; }
wait_for 60 segment_seen || fail "no segment of the stream was requested"
if grep '^/hls/' "$scratch/site.log" |
  grep -v "referer=$base/one.html cookie=session=handoff-7f3a\$" | grep -q .; then
  fail "a stream request went without the page's Referer and cookie"
fi
sleep 2
player=$(window_of 'Test pattern')
import -window "$player" "$scratch/player.png"
colours=$(identify -format %k "$scratch/player.png")
((colours > 200)) || fail "the player window shows no picture ($colours colours)"
import -window root "$scratch/one-page.png"

# Three videos: listed, best first; nothing plays by itself.
timeout 20 "$app" "$base/three.html" >"$scratch/second.log" 2>&1 ||
  fail "the second launch did not hand its page over"
wait_for 60 window_shown '^Three videos$' || fail "the page with three videos did not show"
wait_for 60 logged "[web] compose sources: site=0 page=3 embed=0 total=3 top=Main feature (MP4)" ||
  fail "the three videos were not listed best first"
sleep 1
import -window root "$scratch/three-page.png"

# No media: the browser stays open and says so.
timeout 20 "$app" "$base/none.html" >>"$scratch/second.log" 2>&1
wait_for 60 logged "[web] compose sources: site=0 page=0 embed=0 total=0 top=none" ||
  fail "the page without media was not looked at"
sleep 1
window_shown '^Nothing here$' || fail "the browser closed on a page without media"

# Two untitled videos: their labels alone would differ only by a number.
timeout 20 "$app" "$base/twins.html" >>"$scratch/second.log" 2>&1
wait_for 60 logged "[web] compose sources: site=0 page=2 embed=0 total=2 top=Twins (MP4) — first.mp4" ||
  fail "the two untitled videos were not told apart by their file names"

# Neither a page nor media: the window says so instead of staying blank.
timeout 20 "$app" "$base/blob" >>"$scratch/second.log" 2>&1
wait_for 60 window_shown '^Not a Web Page$' || fail "the browser showed nothing for a file it cannot show"
sleep 1
import -window "$(window_of '^Not a Web Page$')" "$scratch/not-a-page.png"

# A stream that is no media: the browser's alert.
timeout 20 "$app" "$base/broken.html" >>"$scratch/second.log" 2>&1
wait_for 60 logged "[web] hand-off failed" || fail "the failed hand-off was not reported"
wait_for 30 window_shown '^Playback Failed$' || fail "the browser's alert did not show"
import -window root "$scratch/alert.png"
# A stream's window is titled by its name, never by the address's path.
! window_shown '^/' || fail "a window is titled by a path: $(xdotool search --onlyvisible --name '^/' getwindowname %@)"
# The player window that was to show the stream goes once the alert is
# answered; the page stays.
xdotool windowactivate --sync "$(window_of '^Playback Failed$')" key Return || true
alert_gone() { ! window_shown '^Playback Failed$'; }
wait_for 20 alert_gone || fail "the browser's alert did not go when answered"
player_gone() { ! window_shown '^(Broken \(HLS\)|index\.m3u8)$'; }
wait_for 20 player_gone || fail "a player window for the failed stream stayed: $(
  xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null | tr '\n' '|')"
window_shown '^Broken stream$' || fail "the page closed with the alert"
import -window root "$scratch/after-alert.png"
if [ -n "${MIRL_BROWSER_TEST_SHOTS:-}" ]; then
  cp "$scratch"/*.png "$scratch/app.log" "$MIRL_BROWSER_TEST_SHOTS"/
fi

kill -TERM "$app_pid"
status=0
wait "$app_pid" || status=$?
[ "$status" -eq 0 ] || fail "SIGTERM ended MirlPlay with status $status"

# Nothing of the pages on disk: no web engine profile, no cookie anywhere.
leftovers=$(find "$profile" "$scratch/home" -iname '*webengine*' 2>/dev/null || true)
[ -z "$leftovers" ] || fail "web engine data left on disk: $leftovers"
if grep -rlaF handoff-7f3a "$profile" "$scratch/home" 2>/dev/null | grep -q .; then
  fail "the page's cookie was written to disk: $(grep -rlaF handoff-7f3a "$profile" "$scratch/home")"
fi
echo "PASS"
