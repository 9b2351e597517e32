#include "platform/media/decoder_threads.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/pixfmt.h>
}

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

// Under an address-space limit a stream gets only the threads whose pictures
// fit beside a reserve for the rest of the program; none when not one does.
TEST(DecoderThreadsTest, UnderALimitOnlyThePicturesThatFit) {
    constexpr std::uint64_t mib = std::uint64_t{1} << 20;
    const std::uint64_t uhd = decodedPictureBytes(3840, 2160, AV_PIX_FMT_YUV420P);
    const std::uint64_t fullHD = decodedPictureBytes(1920, 1080, AV_PIX_FMT_YUV420P);
    struct Case {
        const char* what;
        int wanted;
        std::uint64_t pictureBytes;
        std::optional<std::uint64_t> left;
        int threads;
    };
    const Case cases[] = {
        {"no limit", 6, uhd, std::nullopt, 6},
        {"2160p with room for all", 6, uhd, 400 * mib, 6},
        {"2160p with room for some", 6, uhd, 300 * mib, 3},
        {"2160p where 1080p still fits", 6, uhd, 110 * mib, 0},
        {"1080p in the same room", 3, fullHD, 110 * mib, 3},
        {"nothing beyond the reserve", 3, fullHD, 32 * mib, 0},
        {"nothing at all", 3, fullHD, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decoderThreadsWithin(c.wanted, c.pictureBytes, 16, c.left), c.threads) << c.what;
}

TEST(DecoderThreadsTest, PictureBytesFollowThePixelFormat) {
    EXPECT_EQ(decodedPictureBytes(1920, 1080, AV_PIX_FMT_YUV420P), 1920u * 1080 * 3 / 2);
    EXPECT_EQ(decodedPictureBytes(1920, 1080, AV_PIX_FMT_YUV420P10LE), 1920u * 1080 * 3);
    // Not known yet: taken as eight-bit 4:2:0.
    EXPECT_EQ(decodedPictureBytes(1920, 1080, AV_PIX_FMT_NONE), 1920u * 1080 * 3 / 2);
    EXPECT_EQ(decodedPictureBytes(0, 1080, AV_PIX_FMT_YUV420P), 0u);
}

}  // namespace
}  // namespace mirl::platform::media
