# shellcheck shell=bash
# The common start of the shell tests; sourced by them, not run.

# fresh_scratch DIR: DIR emptied (made if missing), and removed again when
# the test ends, whichever way. MIRL_TEST_SCRATCH names it to every program
# the test starts, so that our_processes tells them from those of the tests
# that run beside it.
fresh_scratch() {
  test_scratch=$1
  rm -rf "$test_scratch"
  mkdir -p "$test_scratch"
  export MIRL_TEST_SCRATCH=$test_scratch
  # glibc's malloc fills each block it frees: a read of freed memory fails
  # on every run, not only once a busy machine has reused the block.
  export MALLOC_PERTURB_=${MALLOC_PERTURB_:-165}
  trap end_test EXIT
}

# at_exit COMMAND: COMMAND (evaluated) runs when the test ends, before the
# processes in background_pids are ended and the scratch folder removed.
exit_commands=()
at_exit() { exit_commands+=("$1"); }

background_pids=()
end_test() {
  local command
  for command in "${exit_commands[@]}"; do eval "$command" || true; done
  end_background_processes
  rm -rf "$test_scratch"
}
end_background_processes() {
  local pid
  for pid in "${background_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}

# needs TOOL…: ends the test as skipped (status 77) unless every TOOL is
# installed. Under MIRL_REQUIRE_TEST_TOOLS (CI) a missing tool is a missing
# install step, and the test fails instead.
needs() {
  local tool
  for tool; do
    command -v "$tool" >/dev/null && continue
    if [ -n "${MIRL_REQUIRE_TEST_TOOLS:-}" ]; then
      echo "FAIL: $tool is not installed, and CI needs every test tool (scripts/packages/)"
      exit 1
    fi
    echo "SKIP: $tool is not installed"
    exit 77
  done
}

# wait_for SECONDS COMMAND…: true once COMMAND succeeds within the time.
wait_for() {
  local tries=$(($1 * 10))
  shift
  for _ in $(seq "$tries"); do "$@" && return 0; sleep 0.1; done
  return 1
}

# use_profile PROFILE: programs started from here on see a user whose every
# XDG folder lies in PROFILE, with a private runtime folder (0700, as a
# desktop session makes it), no sound server, no MIRL_NEW_INSTANCE, and no
# session bus unless the test runs on a private one (on_private_session_bus).
# With no bus address at all, D-Bus libraries start a bus of their own for
# the X display (autolaunch): Qt and GLib each do so at once, which held
# MirlPlay's start for seconds and, at times, for good. A desktop session
# names its bus; here the address names a socket that nothing serves, so a
# connection fails at once, as on a desktop without a bus.
use_profile() {
  mkdir -p "$1/runtime"
  chmod 700 "$1/runtime"
  export XDG_CONFIG_HOME="$1/config" XDG_DATA_HOME="$1/data" XDG_STATE_HOME="$1/state" \
    XDG_CACHE_HOME="$1/cache" XDG_RUNTIME_DIR="$1/runtime" PULSE_SERVER=unix:/nonexistent
  [ -n "${MIRL_TEST_ON_PRIVATE_BUS:-}" ] ||
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$1/runtime/no-bus"
  unset MIRL_NEW_INSTANCE
}

# write_settings PROFILE VALUES: the preferences file of PROFILE, holding
# VALUES (the JSON members of its "values" object).
write_settings() {
  mkdir -p "$1/config/com.quorvant.mirl"
  printf '{"format":"com.quorvant.mirl.defaults","version":1,"values":{%s}}\n' "$2" \
    >"$1/config/com.quorvant.mirl/preferences.json"
}

# our_processes PROGRAM: the ids of the running processes of PROGRAM (a
# path) that this test started, directly or not; the same program run by a
# test beside this one is not among them.
our_processes() {
  local program environ pid
  program=$(realpath "$1")
  for environ in /proc/[0-9]*/environ; do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$program" ] || continue
    grep -qzxF "MIRL_TEST_SCRATCH=$test_scratch" "$environ" 2>/dev/null && echo "$pid"
  done
  return 0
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

# start_virtual_display [WIDTHxHEIGHT]: an Xvfb server on a display number it
# picks itself, with a screen of that size (1280x800 when none is given),
# openbox managing its windows, DISPLAY set to it and Qt programs sent
# there (QT_QPA_PLATFORM=xcb: the test run sets offscreen). Both end with the
# test, and display_pids holds the two for a test that ends them sooner.
# Call it after fresh_scratch; skips the test where Xvfb, openbox or xprop
# is missing.
start_virtual_display() {
  needs Xvfb openbox xprop
  # The file of an earlier display in this test must be gone first: the
  # server's shell opens (and empties) it only once it runs, so a wait that
  # began before could read the old display's number.
  rm -f "$test_scratch/display"
  Xvfb -displayfd 3 -screen 0 "${1:-1280x800}x24" -nolisten tcp 3>"$test_scratch/display" \
    >"$test_scratch/xvfb.log" 2>&1 &
  local server=$! attempt
  background_pids+=("$server")
  wait_for 10 test -s "$test_scratch/display" || fail "Xvfb did not start: $(cat "$test_scratch/xvfb.log")"
  DISPLAY=:$(cat "$test_scratch/display")
  export DISPLAY QT_QPA_PLATFORM=xcb
  wait_for 10 display_answers ||
    fail "Xvfb on $DISPLAY does not answer ($(kill -0 "$server" 2>/dev/null && echo running || echo ended)): $(cat "$test_scratch/xvfb.log")"
  # On a loaded machine openbox once failed to open a display that answers
  # (the cause was not found): a new openbox is tried before giving up.
  for attempt in 1 2 3; do
    openbox >"$test_scratch/openbox.log" 2>&1 &
    background_pids+=($!)
    display_pids=("$server" $!)
    wait_for 10 window_manager_runs_or_ended $! && window_manager_runs && return 0
    echo "openbox did not start on $DISPLAY (try $attempt): $(cat "$test_scratch/openbox.log")" >&2
  done
  fail "openbox did not start on $DISPLAY; Xvfb $(kill -0 "$server" 2>/dev/null && echo runs || echo has ended): $(cat "$test_scratch/xvfb.log")"
}
display_answers() { xprop -root -notype RESOURCE_MANAGER >/dev/null 2>&1; }
window_manager_runs_or_ended() { window_manager_runs || ! kill -0 "$1" 2>/dev/null; }
window_manager_runs() {
  xprop -root -notype _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

# window_shown TITLE: true while a visible window's title matches TITLE (a
# regular expression).
window_shown() { [ -n "$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)" ]; }

# on_private_session_bus "$@": the test runs again from its start, with its
# arguments, on a D-Bus session bus of its own that ends with it. Call it
# first; skips the test where dbus-run-session is missing.
on_private_session_bus() {
  [ -n "${MIRL_TEST_ON_PRIVATE_BUS:-}" ] && return 0
  needs dbus-run-session
  exec env MIRL_TEST_ON_PRIVATE_BUS=1 dbus-run-session -- "$0" "$@"
}
