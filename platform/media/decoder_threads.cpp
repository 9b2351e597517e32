#include "platform/media/decoder_threads.h"

#include <algorithm>
#include <cmath>

namespace mirl::platform::media {
namespace {

constexpr double kThreadsPerFullHD60 = 3;
constexpr double kFullHD60PixelsPerSecond = 1920.0 * 1080.0 * 60.0;
constexpr double kUnknownRate = 60;
// Rates above this are timestamps rather than frames (variable-rate files).
constexpr double kHighestRate = 120;
constexpr int kFewestThreads = 2;
constexpr int kMostThreads = 16;

}  // namespace

int decoderThreadsFor(int width, int height, double framesPerSecond, int processors) {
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

}  // namespace mirl::platform::media
