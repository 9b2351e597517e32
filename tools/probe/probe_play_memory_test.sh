#!/usr/bin/env bash
# mirl-probe play in a process whose address space is limited, as a user's
# ulimit or a container does: frames still become pictures (with fewer
# threads), or playback stops with the reason; the process is never ended
# by an exception on one of its threads.
#   probe_play_memory_test.sh MIRL_PROBE SCRATCH
set -euo pipefail
usage="usage: probe_play_memory_test.sh MIRL_PROBE SCRATCH"
probe=${1:?$usage}
scratch=${2:?$usage}
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/testing/lib.sh"
fresh_scratch "$scratch"
needs prlimit

clip() {
  ffmpeg -nostdin -hide_banner -loglevel error -y \
    -f lavfi -i "testsrc2=size=$2:rate=30:duration=1" \
    -c:v libx264 -preset ultrafast -pix_fmt yuv420p "$1"
}
summary() { grep '"event":"summary"' "$1" || true; }
number() { sed -n "s/.*\"$2\":\([0-9]*\).*/\1/p" <<<"$1"; }

# A settings folder of its own: nothing read from the user's.
export XDG_CONFIG_HOME=$scratch/config XDG_STATE_HOME=$scratch/state

# size, limit: where the conversion's memory or threads run short.
cases=("1920x1080 536870912" "3840x2160 1073741824")
for entry in "${cases[@]}"; do
  read -r size limit <<<"$entry"
  clip "$scratch/$size.mp4" "$size"
  for run in 1 2 3; do
    out=$scratch/$size-$run.json
    status=0
    prlimit --as="$limit" "$probe" play "$scratch/$size.mp4" --seconds 1 --audio null \
      --video bgra >"$out" 2>"$scratch/$size-$run.err" || status=$?
    [ "$status" -eq 0 ] ||
      fail "$size under $limit bytes, run $run: exit $status: $(tail -c 400 "$scratch/$size-$run.err")"
    if grep -q '"status":"failed"' "$out"; then
      grep -q '"description":"There is not enough memory' "$out" ||
        fail "$size, run $run: failed without the reason: $(cat "$out")"
      continue
    fi
    line=$(summary "$out")
    shown=$(number "$line" framesPresented)
    [ -n "$shown" ] && [ "$shown" -gt 0 ] || fail "$size, run $run: no frame shown: $line"
    [ "$(number "$line" picturesMade)" -eq "$shown" ] ||
      fail "$size, run $run: frames shown without a picture: $line"
  done
done
echo "probe play under an address-space limit makes pictures or says why it stopped"
