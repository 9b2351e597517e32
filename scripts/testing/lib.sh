# shellcheck shell=bash
# The common start of the shell tests; sourced by them, not run.

# fresh_scratch DIR: DIR emptied (made if missing), and removed again when
# the test ends, whichever way.
fresh_scratch() {
  test_scratch=$1
  rm -rf "$test_scratch"
  mkdir -p "$test_scratch"
  trap 'rm -rf "$test_scratch"' EXIT
}

# make_clip OUT SECONDS [silent]: a small test-pattern H.264 clip, with a
# stereo AAC tone unless "silent" is given.
make_clip() {
  local out=$1 seconds=$2
  local inputs=(-f lavfi -i "testsrc2=size=160x120:rate=25:duration=$seconds")
  local codecs=(-c:v libx264 -preset veryfast -pix_fmt yuv420p)
  if [ "${3:-}" != silent ]; then
    inputs+=(-f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$seconds")
    codecs+=(-c:a aac -ac 2 -shortest)
  fi
  ffmpeg -nostdin -hide_banner -loglevel error -y "${inputs[@]}" "${codecs[@]}" "$out"
}

# fail MESSAGE…: ends the test with MESSAGE, followed by what the test's own
# fail_context prints, where it defines one.
fail() {
  echo "FAIL: $*" >&2
  if declare -F fail_context >/dev/null; then fail_context >&2; fi
  exit 1
}

# start_virtual_display: an Xvfb server on a display number it picks itself,
# with openbox on it, and DISPLAY set to it. Both, and every process put in
# background_pids, are ended with the test and the scratch folder removed.
background_pids=()
start_virtual_display() {
  trap 'end_background_processes; rm -rf "$test_scratch"' EXIT
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$test_scratch/display" \
    >"$test_scratch/xvfb.log" 2>&1 &
  background_pids+=($!)
  for _ in $(seq 100); do [ -s "$test_scratch/display" ] && break; sleep 0.1; done
  [ -s "$test_scratch/display" ] || fail "Xvfb did not start"
  export DISPLAY=:$(cat "$test_scratch/display")
  openbox >"$test_scratch/openbox.log" 2>&1 &
  background_pids+=($!)
}
end_background_processes() {
  local pid
  for pid in "${background_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
