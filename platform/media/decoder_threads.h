#pragma once

#include <cstdint>
#include <optional>

namespace mirl::platform::media {

// The frame threads of a playing video's decoder, by the pixels a second it
// must make: three for 1080p at 60 frames a second and in proportion to
// that, at least two and at most one a processor (and 16). Each thread keeps
// a picture of its own in flight, so threads the stream does not need cost
// memory (hundreds of megabytes at 2160p) and time when playback stops,
// which waits for every picture in flight. A size or rate of zero is
// unknown: then the most threads, for the largest stream.
int decoderThreadsFor(int width, int height, double framesPerSecond, int processors);

// The frame threads the user asked a video's decoder to use, 0 for the
// choice by the stream above. Any thread; read each time a video's decoder
// opens, so a change reaches the next file.
void setRequestedVideoDecoderThreads(int threads);
int requestedVideoDecoderThreads();

// The decoder threads, of the `wanted`, whose pictures fit in the address
// space `left` under a limit (none: no limit, all of them). A decoder that
// runs out midway leaves the whole program short: the window's painting and
// every other thread fail at random, so what does not fit is refused before
// it starts, with room kept for the rest of the program. Each thread holds
// about two pictures of `frameBytes`; the decoder and what follows it hold
// `framesBeside` more (references, the queue to the screen). 0 when not
// even one thread fits.
int decoderThreadsWithin(int wanted, std::uint64_t frameBytes, int framesBeside,
                         std::optional<std::uint64_t> left);

// The bytes of one decoded picture of the stream, or an estimate when its
// pixel format is not known yet.
std::uint64_t decodedPictureBytes(int width, int height, int pixelFormat);

}  // namespace mirl::platform::media
