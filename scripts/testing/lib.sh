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

# onboarded PROFILE: the profile (an XDG_*_HOME tree) of a user who has
# seen the privacy onboarding, so files given to MirlPlay open at once.
onboarded() {
  mkdir -p "$1/data/com.quorvant.mirl"
  : >"$1/data/com.quorvant.mirl/.privacyOnboarding"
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

# noise SEED BYTES: BYTES bytes of xorshift32 from SEED on standard output,
# the same on every machine (bash arithmetic only): bytes that are no media,
# fixed so that a test does not depend on what /dev/urandom gave this time.
noise() {
  local x=$1 n=$2 i word text=''
  for ((i = 0; i < n; i += 4)); do
    ((x ^= (x << 13) & 0xffffffff, x ^= x >> 17, x ^= (x << 5) & 0xffffffff))
    printf -v word '\\x%02x\\x%02x\\x%02x\\x%02x' \
      $((x & 255)) $((x >> 8 & 255)) $((x >> 16 & 255)) $((x >> 24 & 255))
    text+=$word
  done
  printf '%b' "${text:0:n * 4}"
}

# refused FILE: stops (status 1, saying why) unless FFmpeg's probe refuses
# FILE as unreadable data, as the tests of damaged files expect. Random bytes
# pass the probe now and then (as lyrics, as H.263, ...); checked here, that
# is one clear failure where the file is made instead of a failure of every
# test that uses it.
refused() {
  local said
  if said=$(ffprobe -v error -show_entries format=format_name -of default=nw=1:nk=1 \
              "$1" 2>&1); then
    echo "${0##*/}: FFmpeg reads $1 as '${said##*$'\n'}', but the tests need a file it" \
         "refuses; change how it is made ($(ffprobe -version | head -n 1))." >&2
    exit 1
  fi
  if [[ $said != *"Invalid data found when processing input"* ]]; then
    echo "${0##*/}: FFmpeg refuses $1, but not as unreadable data: $said" >&2
    exit 1
  fi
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
