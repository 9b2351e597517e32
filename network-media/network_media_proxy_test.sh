#!/usr/bin/env bash
# Streams go through the HTTP proxy: the one the desktop put in http_proxy
# when the proxy setting is empty, and the setting's own when it is given
# (with its scheme, as the pane's example writes it). The media's host does
# not exist; only the logging proxy the test starts on 127.0.0.1 serves
# it, so a request that bypasses the proxy fails. MirlPlay plays through the
# media layer's HTTP, mirl-probe save fetches through our libcurl layer. A
# login asked for, a missing file, a forbidden one and a fault of the
# server each fail the playback with a reason of its own, and so does a
# playlist that names itself as its variant. This machine's own servers are
# asked directly, never through the proxy.
#   network_media_proxy_test.sh MIRLPLAY PROBE PROXY_SCRIPT SCRATCH
set -euo pipefail
app=${1:?usage: network_media_proxy_test.sh MIRLPLAY PROBE PROXY_SCRIPT SCRATCH}
probe=${2:?usage: network_media_proxy_test.sh MIRLPLAY PROBE PROXY_SCRIPT SCRATCH}
proxy=${3:?usage: network_media_proxy_test.sh MIRLPLAY PROBE PROXY_SCRIPT SCRATCH}
scratch=${4:?usage: network_media_proxy_test.sh MIRLPLAY PROBE PROXY_SCRIPT SCRATCH}
. "$(dirname "${BASH_SOURCE[0]}")/../scripts/testing/lib.sh"
needs ffmpeg python3
fresh_scratch "$scratch"

fail_context() {
  echo "--- proxy log"; cat "$scratch/proxy.log" 2>/dev/null || true
  echo "--- output"; tail -n 40 "$scratch/out" 2>/dev/null || true
}

mkdir -p "$scratch/media"
make_clip "$scratch/media/clip.mp4" 1
: >"$scratch/proxy.log"
python3 "$proxy" "$scratch/media" "$scratch/port" "$scratch/proxy.log" 100 &
background_pids+=($!)
wait_for 10 test -s "$scratch/port" || fail "the proxy did not start"
port=$(cat "$scratch/port")
media=http://media.invalid/clip.mp4
unset https_proxy HTTPS_PROXY all_proxy ALL_PROXY no_proxy NO_PROXY HTTP_PROXY

# play PROFILE SETTINGS: MirlPlay plays the media to its end without a
# display, in a profile of its own holding SETTINGS.
play() {
  local profile=$scratch/$1
  use_profile "$profile"
  onboarded "$profile"
  write_settings "$profile" "$2"
  QT_QPA_PLATFORM=offscreen "$app" "$media" >"$scratch/out" 2>&1
}
# The media layer names the default port, libcurl does not.
proxied() { grep -cE "^GET http://media\.invalid(:80)?/clip\.mp4 HTTP/1\.1$" "$scratch/proxy.log" || true; }

# The desktop's proxy, the setting empty.
http_proxy=http://127.0.0.1:$port play desktop '' || fail "playing through the desktop's proxy ended with $?"
[ "$(proxied)" -ge 1 ] || fail "the desktop's proxy saw no request for the media"

# The setting, written with its scheme; the environment has no proxy.
: >"$scratch/proxy.log"
(unset http_proxy; play setting "\"httpProxy\":{\"string\":\"http://127.0.0.1:$port\"}") ||
  fail "playing through the proxy setting ended with $?"
[ "$(proxied)" -ge 1 ] || fail "the proxy setting saw no request for the media"

# Each refusal says what it was; the status itself goes to the log.
logging='"enableAdvancedSettings":{"bool":true},"enableLogging":{"bool":true},"logLevel":{"int":0}'
for refusal in "401|The server asks for a user name and password." \
               "403|The server does not allow access to this media." \
               "404|The media is not on the server: the address may be wrong, or the media was moved or removed." \
               "500|The server failed to answer: the fault is on the server."; do
  status=${refusal%%|*}
  media=http://media.invalid/status-$status
  ! http_proxy=http://127.0.0.1:$port play "refused-$status" "$logging" ||
    fail "status $status did not fail the playback"
  grep -qF "could not be opened. status-$status: ${refusal#*|}" "$scratch/out" ||
    fail "status $status is not told as: ${refusal#*|}"
  grep -rqF "http=$status " "$scratch/refused-$status/state/com.quorvant.mirl/Logs" ||
    fail "status $status is not in the log"
done

# A master playlist that names itself as its variant fails after a few
# fetches (not thousands), saying so.
printf '#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=100000\nloop.m3u8\n' >"$scratch/media/loop.m3u8"
: >"$scratch/proxy.log"
media=http://media.invalid/loop.m3u8
! http_proxy=http://127.0.0.1:$port play looping '' || fail "the looping playlist did not fail"
grep -qF "The stream's playlist leads back to itself instead of to its media." "$scratch/out" ||
  fail "the looping playlist is not told as a loop"
fetches=$(grep -c "loop.m3u8" "$scratch/proxy.log" || true)
[ "$fetches" -le 10 ] || fail "the looping playlist was fetched $fetches times"
media=http://media.invalid/clip.mp4

# This machine's servers are asked directly, never through the desktop's
# proxy, which cannot reach them: by the media layer and by our HTTP layer.
python3 "$proxy" "$scratch/media" "$scratch/origin-port" "$scratch/origin.log" 100 &
background_pids+=($!)
wait_for 10 test -s "$scratch/origin-port" || fail "the origin did not start"
: >"$scratch/proxy.log"
media=http://127.0.0.1:$(cat "$scratch/origin-port")/clip.mp4
http_proxy=http://127.0.0.1:$port play loopback '' || fail "playing from this machine ended with $?"
http_proxy=http://127.0.0.1:$port "$probe" save "$media" -o "$scratch/local.mp4" >"$scratch/out" 2>&1 ||
  fail "saving from this machine ended with $?"
[ ! -s "$scratch/proxy.log" ] || fail "requests to this machine went to the proxy"
grep -q "^GET /clip.mp4 HTTP/1.1$" "$scratch/origin.log" || fail "the origin saw no request"
media=http://media.invalid/clip.mp4

# Our HTTP layer honours the desktop's proxy too.
: >"$scratch/proxy.log"
http_proxy=http://127.0.0.1:$port "$probe" save "$media" -o "$scratch/saved.mp4" >"$scratch/out" 2>&1 ||
  fail "saving through the desktop's proxy ended with $?"
[ "$(proxied)" -ge 1 ] || fail "the save's requests did not go through the proxy"
cmp -s "$scratch/saved.mp4" "$scratch/media/clip.mp4" || fail "the saved file differs from the media"
echo ok
