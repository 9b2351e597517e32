/*
 * Turns a video's size and rate into a number of decoder threads, and cuts such a number to what
 * the remaining address space can hold. The calculations do not call one another: the caller
 * carries picture bytes and thread count from one to the next. The user's requested count is the
 * only shared state, and the calculations do not consult it.
 */
#include "platform/media/decoder_threads.h"

#include <algorithm>
#include <atomic>
#include <cmath>

extern "C" {
#include <libavutil/imgutils.h>
}

namespace mirl::platform::media {
namespace {

constexpr double kThreadsPerFullHD60 = 3;
constexpr double kFullHD60PixelsPerSecond = 1920.0 * 1080.0 * 60.0;
constexpr double kUnknownRate = 60;
// Rates above this are timestamps rather than frames (variable-rate files).
constexpr double kHighestRate = 120;
constexpr int kFewestThreads = 2;
constexpr int kMostThreads = 16;
constexpr int kPicturesPerThread = 2;
// What the window, the other threads and the libraries may still need.
constexpr std::uint64_t kReservedBytes = std::uint64_t{32} << 20;

std::atomic<int> requestedThreads{0};

}  // namespace

void setRequestedVideoDecoderThreads(int threads) { requestedThreads = std::max(threads, 0); }

int requestedVideoDecoderThreads() { return requestedThreads; }

// For 2560x1440 at 60 on 15 processors: 1.78 times the reference rate, times 3, is 5.33, rounded
// up to 6 threads; on 4 processors it is 4.
int decoderThreadsFor(int width, int height, double framesPerSecond, int processors) {
    // Never below kFewestThreads, which also keeps the bounds of the last clamp in order.
    const int most = std::clamp(processors, kFewestThreads, kMostThreads);
    if (width <= 0 || height <= 0) return most;
    const double rate = framesPerSecond > 0 && std::isfinite(framesPerSecond)
                            ? std::min(framesPerSecond, kHighestRate)
                            : kUnknownRate;
    const double pixelsPerSecond = static_cast<double>(width) * height * rate;
    // Rounding noise just above a whole number of threads adds none.
    const double wanted =
        std::ceil(kThreadsPerFullHD60 * pixelsPerSecond / kFullHD60PixelsPerSecond - 1e-6);
    return static_cast<int>(
        std::clamp(wanted, static_cast<double>(kFewestThreads), static_cast<double>(most)));
}

// With 300 MiB left, 12441600-byte pictures and 16 beside, 81952768 bytes remain; at 24883200 a
// thread, 3 fit.
int decoderThreadsWithin(int wanted, std::uint64_t frameBytes, int framesBeside,
                         std::optional<std::uint64_t> left) {
    if (!left) return wanted;
    if (*left <= kReservedBytes) return 0;
    const std::uint64_t room = *left - kReservedBytes;
    const std::uint64_t beside = frameBytes * static_cast<std::uint64_t>(std::max(framesBeside, 0));
    if (room < beside) return 0;
    // At least 1, so a picture size of zero does not divide by zero.
    const std::uint64_t perThread = std::max<std::uint64_t>(frameBytes * kPicturesPerThread, 1);
    const std::uint64_t fitting = (room - beside) / perThread;
    return static_cast<int>(std::min<std::uint64_t>(fitting, static_cast<std::uint64_t>(wanted)));
}

std::uint64_t decodedPictureBytes(int width, int height, int pixelFormat) {
    if (width <= 0 || height <= 0) return 0;
    const int bytes =
        av_image_get_buffer_size(static_cast<AVPixelFormat>(pixelFormat), width, height, 1);
    if (bytes > 0) return static_cast<std::uint64_t>(bytes);
    // 4:2:0 at eight bits, the common case.
    return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 3 / 2;
}

}  // namespace mirl::platform::media
