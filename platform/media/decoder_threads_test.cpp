#include "platform/media/decoder_threads.h"

#include <gtest/gtest.h>

namespace mirl::platform::media {
namespace {

TEST(DecoderThreadsTest, FollowThePixelsASecondWithinTheProcessors) {
    struct Case {
        int width, height;
        double rate;
        int processors;
        int threads;
    };
    const Case cases[] = {
        {1920, 1080, 60, 15, 3},     // the measure
        {1920, 1080, 30, 15, 2},     // never fewer than two
        {640, 360, 25, 15, 2},       //
        {3840, 2160, 30, 15, 6},     //
        {3840, 2160, 60, 15, 12},    //
        {3840, 2160, 60, 8, 8},      // one a processor at most
        {7680, 4320, 60, 64, 16},    // and never more than 16
        {3840, 2160, 60, 1, 2},      // two even on one processor
        {1920, 1080, 0, 15, 3},      // unknown rate: taken as 60
        {1920, 1080, 90000, 15, 6},  // a timestamp rate: taken as 120
        {0, 0, 30, 15, 15},          // unknown size: the most
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decoderThreadsFor(c.width, c.height, c.rate, c.processors), c.threads)
            << c.width << "x" << c.height << " at " << c.rate << " on " << c.processors;
    }
}

}  // namespace
}  // namespace mirl::platform::media
