#!/usr/bin/env bash
# mirl-probe controls: the bar's buttons per tier at the six threshold widths,
# the knob of a half-way bar at the middle of the seek bar, and a screenshot.
#   probe_controls_test.sh MIRL_PROBE SCRATCH
set -euo pipefail
probe=${1:?usage: probe_controls_test.sh MIRL_PROBE SCRATCH}
scratch=${2:?usage: probe_controls_test.sh MIRL_PROBE SCRATCH}
rm -rf "$scratch" && mkdir -p "$scratch"
export QT_QPA_PLATFORM=offscreen
fail() { echo "FAIL: $*" >&2; exit 1; }

for case in 279:micro:2 280:ultraCompact:5 519:ultraCompact:5 520:compact:7 639:compact:7 640:regular:10; do
  IFS=: read -r width tier buttons <<<"$case"
  "$probe" controls --width "$width" --dump-tree >"$scratch/tree-$width.txt" 2>/dev/null
  grep -qx "tier $tier" "$scratch/tree-$width.txt" || fail "width $width: not the $tier tier"
  grep -qx "buttons $buttons" "$scratch/tree-$width.txt" ||
    fail "width $width: $(grep '^buttons' "$scratch/tree-$width.txt") instead of $buttons"
done

"$probe" controls --width 700 --fraction 0.5 --dump-tree --screenshot "$scratch/bar.png" \
  >"$scratch/tree-700.txt" 2>/dev/null
seek=$(grep 'SeekSliderView' "$scratch/tree-700.txt") || fail "no seek bar at 700"
[[ $seek == *value=0.500000* ]] || fail "the seek bar is not half-way: $seek"
[ "$(head -c 8 "$scratch/bar.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
  fail "the screenshot is not a PNG"
echo "ok"
