#!/usr/bin/env bash
# Makes the generated test clips of the media layer into OUTDIR (once; later
# calls find them). Shared by every test and benchmark that needs media.
#   make_clips.sh OUTDIR
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../../../scripts/testing/lib.sh"
out=${1:?usage: make_clips.sh OUTDIR}
mkdir -p "$out"
exec 9>"$out/.lock"
flock 9
[ -f "$out/.complete-v4" ] && exit 0

ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }
cd "$out"

# 4 s of 320x240 at 25 fps with the frame counter of testsrc2, keyframe every
# second, and a 440 Hz tone.
ff -f lavfi -i "testsrc2=size=320x240:rate=25:duration=4" \
   -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=4" \
   -c:v libx264 -preset veryfast -g 25 -pix_fmt yuv420p -c:a aac -ac 2 -b:a 96k -shortest basic.mp4

# Video without sound, 10 s, for rate and seek tests that need room.
ff -f lavfi -i "testsrc2=size=320x240:rate=25:duration=10" \
   -f lavfi -i "sine=frequency=330:sample_rate=48000:duration=10" \
   -c:v libx264 -preset veryfast -g 50 -pix_fmt yuv420p -c:a aac -ac 2 -b:a 64k long.mp4

# The same with its index first, so that readers go through it in order.
ff -i long.mp4 -c copy -movflags +faststart long-faststart.mp4

# Video, two audio languages (440 Hz English, 1760 Hz German) and a text
# subtitle stream, in MP4 (mov_text) and Matroska (subrip).
cat > subs.srt <<'SRT'
1
00:00:00,500 --> 00:00:01,500
First cue

2
00:00:02,000 --> 00:00:03,000
Second cue
SRT
ff -f lavfi -i "testsrc2=size=320x240:rate=25:duration=4" \
   -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=4" \
   -f lavfi -i "sine=frequency=1760:sample_rate=48000:duration=4" \
   -i subs.srt \
   -map 0:v -map 1:a -map 2:a -map 3:s \
   -c:v libx264 -preset veryfast -g 25 -pix_fmt yuv420p -c:a aac -ac 1 -b:a 64k -c:s mov_text \
   -metadata:s:a:0 language=eng -metadata:s:a:1 language=deu -metadata:s:s:0 language=eng \
   -disposition:a:0 default -disposition:a:1 0 multi.mp4
# Bit-exact: without it the Matroska muxer writes a random segment UID and
# the date, and the file differs at every build.
ff -i multi.mp4 -map 0 -c:v copy -c:a copy -c:s srt -fflags +bitexact multi.mkv

# Rotation metadata: 320x240 coded, shown as 240x320.
ff -i basic.mp4 -c copy -metadata:s:v:0 rotate=90 rotated.mp4

# Audio only.
ff -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=3" -c:a aac -b:a 64k audio.m4a

# An MPEG-TS file under a name of another type, and an HLS rendition.
ff -i basic.mp4 -c copy -f mpegts mislabeled.mp4
mkdir -p hls
ff -i basic.mp4 -c copy -f hls -hls_time 1 -hls_list_size 0 -hls_playlist_type vod \
   -hls_segment_filename "hls/segment%02d.ts" hls/index.m3u8

# Damaged inputs: the first third of a file whose index sits at its end, a
# transport stream cut mid-way, bytes that are no media at all. The tests
# take truncated.mp4 and garbage.bin for files FFmpeg cannot read; refused
# stops here if this FFmpeg reads them.
size=$(stat -c %s basic.mp4)
head -c $((size / 3)) basic.mp4 > truncated.mp4
refused "$out/truncated.mp4"
size=$(stat -c %s mislabeled.mp4)
head -c $((size / 2)) mislabeled.mp4 > truncated.ts
noise 2463534242 65536 > garbage.bin
refused "$out/garbage.bin"

touch .complete-v4
