#!/usr/bin/env bash
# After `cmake --install` into a prefix of its own, with the desktop's
# folders pointed at it: the desktop entry is valid, .mirl files have their
# MIME type, PNG icons are installed beside the SVG one, the programs are
# installed without their debug sections, and on a virtual X display
# `xdg-open 'mirl://open?url=…'` starts MirlPlay on the clip while `xdg-open FILE.mirl` reaches the same
# instance, which asks for the container's password.
#   app_desktop_integration_test.sh BUILD-DIR SCRATCH
# Skipped (77) where Xvfb, openbox, xprop, xdotool, xdg-open or
# desktop-file-validate is missing.
set -euo pipefail
build=${1:?usage: app_desktop_integration_test.sh BUILD-DIR SCRATCH}
scratch=${2:?usage: app_desktop_integration_test.sh BUILD-DIR SCRATCH}
. "$(dirname "${BASH_SOURCE[0]}")/../scripts/testing/lib.sh"
needs xdotool xdg-open xdg-mime desktop-file-validate update-mime-database readelf file
fresh_scratch "$scratch"

prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 ||
  fail "cmake --install failed: $(cat "$scratch/install.log")"
entry=$prefix/share/applications/mirlplay.desktop
desktop-file-validate "$entry" || fail "the desktop entry is not valid"
grep -qx "Exec=$prefix/bin/MirlPlay %U" "$entry" || fail "the entry does not start $prefix/bin/MirlPlay"
grep -q 'x-scheme-handler/mirl;' "$entry" || fail "the entry does not take mirl:// URLs"
[ -f "$prefix/share/icons/hicolor/scalable/apps/mirlplay.svg" ] || fail "no icon installed"
# Docks and panels that draw only PNG icons find one at each usual size.
for size in 16 24 32 48 64 128 256; do
  [ "$(file -b --mime-type "$prefix/share/icons/hicolor/${size}x$size/apps/mirlplay.png" 2>/dev/null)" = image/png ] ||
    fail "no $size × $size PNG icon installed"
done
for program in bin/MirlPlay bin/mirl-cli lib/mirl/libmirl-web.so; do
  if readelf -S "$prefix/$program" | grep -q '\.debug_'; then
    fail "$program is installed with its debug sections"
  fi
done
[ -x "$prefix/bin/mirl-cli" ] || fail "mirl-cli was not installed"

fail_context() {
  echo "--- application output"
  cat "$scratch/xdg-open.log" 2>/dev/null || true
}
start_virtual_display

profile=$scratch/profile
mkdir -p "$profile/config" "$profile/data"
onboarded "$profile"
use_profile "$profile"
export XDG_DATA_DIRS="$prefix/share:/usr/local/share:/usr/share"
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION

make_clip "$scratch/clip.mp4" 30
password='horse battery staple'
printf '%s\n' "$password" | "$prefix/bin/mirl-cli" encrypt --password-stdin \
  -o "$scratch/locked.mirl" "$scratch/clip.mp4" >/dev/null 2>&1 || fail "mirl-cli could not encrypt"

[ "$(xdg-mime query filetype "$scratch/locked.mirl")" = application/x-mirl-encrypted-media ] ||
  fail ".mirl files are $(xdg-mime query filetype "$scratch/locked.mirl")"
xdg-mime default mirlplay.desktop x-scheme-handler/mirl application/x-mirl-encrypted-media
[ "$(xdg-mime query default x-scheme-handler/mirl)" = mirlplay.desktop ] ||
  fail "mirl:// URLs are not ours"

# xdg-open starts MirlPlay, so its process is found rather than known.
ours() { our_processes "$prefix/bin/MirlPlay"; }
end_ours() {
  local pid
  for pid in $(ours); do kill -TERM "$pid" 2>/dev/null || true; done
}
at_exit end_ours

encoded=$(/usr/bin/python3 -c 'import sys, urllib.parse; print(urllib.parse.quote("file://" + sys.argv[1], safe=""))' "$scratch/clip.mp4")
xdg-open "mirl://open?url=$encoded" >"$scratch/xdg-open.log" 2>&1 &
wait_for 60 window_shown 'clip\.mp4' || fail "xdg-open of the mirl:// URL did not play the clip"
[ "$(ours | wc -l)" -eq 1 ] || fail "expected one MirlPlay, found: $(ours)"

xdg-open "$scratch/locked.mirl" >>"$scratch/xdg-open.log" 2>&1 &
wait_for 60 window_shown 'Play Encrypted Video' || fail "xdg-open of the .mirl file did not ask for its password"
[ "$(ours | wc -l)" -eq 1 ] || fail "the .mirl file started another MirlPlay: $(ours)"
end_ours
none_left() { [ -z "$(ours)" ]; }
wait_for 30 none_left || fail "MirlPlay did not quit on SIGTERM"
echo "PASS"
