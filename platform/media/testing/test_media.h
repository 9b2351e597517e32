#pragma once
// Generated test clips for every test and benchmark of the media layer and
// its consumers: testMediaPath("basic.mp4") makes the clip set on first use
// (platform/media/testdata/make_clips.sh into the build tree) and returns
// the clip's path. Clips: basic.mp4 (4 s 320x240@25 testsrc2 + 440 Hz),
// long.mp4 (10 s; long-faststart.mp4 with its index first), multi.mp4 / multi.mkv (video, eng 440
// Hz + deu 1760 Hz audio, a text subtitle with cues at 0.5–1.5 s and 2–3 s), rotated.mp4
// (rotate=90), audio.m4a, mislabeled.mp4 (MPEG-TS), hls/index.m3u8,
// truncated.mp4, truncated.ts, garbage.bin.
#include <string>

namespace mirl::platform::media::testing {

std::string testMediaDirectory();
std::string testMediaPath(const std::string& name);

}  // namespace mirl::platform::media::testing
