#!/usr/bin/env bash
# The Subtitles pane's settings hold at every launch from one profile, on a
# virtual X display with a window manager: three launches in a row of
# MirlPlay on a clip with its subtitle file beside it draw the cue in the
# stored colour, kept to the left at the stored side margin, in the same
# place and size each time; each launch quits with Ctrl+Q, and the settings
# file keeps the values as the pane stored them (whole numbers from its
# menus and number fields).
#   app_relaunch_keeps_subtitle_settings_under_xvfb_test.sh MIRLPLAY SCRATCH
# Skipped (77) where Xvfb, openbox, xprop, xdotool, xwininfo or ImageMagick
# is missing.
set -euo pipefail
app=${1:?usage: app_relaunch_keeps_subtitle_settings_under_xvfb_test.sh MIRLPLAY SCRATCH}
scratch=${2:?usage: app_relaunch_keeps_subtitle_settings_under_xvfb_test.sh MIRLPLAY SCRATCH}
. "$(dirname "${BASH_SOURCE[0]}")/../scripts/testing/lib.sh"
needs xdotool xwininfo import convert ffmpeg
fresh_scratch "$scratch"

fail_context() { echo "--- application output"; tail -n 30 "$scratch/app.log" 2>/dev/null || true; }
start_virtual_display

# Black picture, so that the green text is the only green on it.
ffmpeg -nostdin -hide_banner -loglevel error -y \
  -f lavfi -i "color=black:size=640x360:rate=25:duration=30" \
  -c:v libx264 -preset ultrafast -pix_fmt yuv420p "$scratch/clip.mp4"
printf '1\n00:00:00,000 --> 00:00:30,000\nKept to the left\n' >"$scratch/clip.srt"

profile=$scratch/profile
onboarded "$profile"
stored=('"subAlignX":{"int":0}' '"subMarginX":{"int":80}' '"subTextSize":{"double":72.0}'
        '"subTextColorString":{"string":"0.0/1.0/0.0/1.0"}')
write_settings "$profile" "$(IFS=,; echo "${stored[*]}")"
use_profile "$profile"
settings=$profile/config/com.quorvant.mirl/preferences.json

window_of() { xdotool search --onlyvisible --name 'clip\.mp4' 2>/dev/null | head -1; }
has_window() { window=$(window_of) && [ -n "$window" ]; }
# green_box: the box of the green pixels in the player window, as
# WIDTH HEIGHT X Y; the width is 0 while there are none. Its top is not
# compared between launches: while the controls show they lift the text.
green_box() {
  import -window "$window" "$scratch/shot.png" 2>/dev/null || { echo 0 0 0 0; return; }
  convert "$scratch/shot.png" -fuzz 10% -fill black +opaque '#00ff00' -format '%@' info: \
    2>/dev/null | sed 's/[x+]/ /g'
}
cue_drawn() {
  read -r box_width box_height box_x _ < <(green_box)
  ((box_width > 40))
}

first=
for launch in 1 2 3; do
  "$app" "$scratch/clip.mp4" >"$scratch/app.log" 2>&1 &
  app_pid=$!
  background_pids+=("$app_pid")
  wait_for 60 has_window || fail "launch $launch: no player window"
  wait_for 30 cue_drawn || fail "launch $launch: no green cue in the window"
  width=$(xwininfo -id "$window" | sed -n 's/.*Width: *//p')
  drawn="${box_width}x${box_height} at x $box_x"
  # Centred, the box would start near (width - box_width) / 2.
  ((box_x < width / 4 && box_x + box_width < width * 3 / 4)) ||
    fail "launch $launch: the cue ($drawn) is not kept to the left of the ${width}-wide window"
  first=${first:-$drawn}
  [ "$drawn" = "$first" ] ||
    fail "launch $launch drew the cue as $drawn, the first as $first"

  xdotool windowactivate --sync "$window" key ctrl+q || true
  wait "$app_pid" || fail "launch $launch: MirlPlay quit with status $?"
  for value in "${stored[@]}"; do
    tr -d ' \n' <"$settings" | grep -qF "$value" ||
      fail "after launch $launch the settings file lost $value: $(cat "$settings")"
  done
done
echo "PASS"
