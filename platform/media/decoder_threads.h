#pragma once

namespace mirl::platform::media {

// The frame threads of a playing video's decoder, by the pixels a second it
// must make: three for 1080p at 60 frames a second and in proportion to
// that, at least two and at most one a processor (and 16). Each thread keeps
// a picture of its own in flight, so threads the stream does not need cost
// memory (hundreds of megabytes at 2160p) and time when playback stops,
// which waits for every picture in flight. A size or rate of zero is
// unknown: then the most threads, for the largest stream.
int decoderThreadsFor(int width, int height, double framesPerSecond, int processors);

}  // namespace mirl::platform::media
