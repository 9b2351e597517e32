/*
 * Runs AssetReader on small clips of known content and checks the PCM itself. Sizes prove the
 * range and format, since a range fixes the sample count, and the pitch, counted as sign changes,
 * proves which track was decoded. The failure and cancel cases drive a reader step by step to see
 * its status; the others go through readPcm().
 */
#include "platform/media/asset_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/media/testing/test_media.h"

namespace mirl::platform::media {
namespace {

using testing::testMediaPath;

// Copying avoids reading int16_t through a byte pointer, which need not be aligned for it; an odd
// last byte is left out.
std::vector<std::int16_t> samplesOf(const std::vector<std::uint8_t>& pcm) {
    std::vector<std::int16_t> samples(pcm.size() / 2);
    std::memcpy(samples.data(), pcm.data(), samples.size() * 2);
    return samples;
}

// Sign changes per second: twice the frequency of a pure tone.
double crossingsPerSecond(const std::vector<std::int16_t>& samples, int rate) {
    int crossings = 0;
    for (size_t i = 1; i < samples.size(); ++i) {
        if ((samples[i - 1] < 0) != (samples[i] < 0)) ++crossings;
    }
    return crossings * double(rate) / double(samples.size());
}

// The second argument is a duration, not an end. Both are in units of 1/600 s, so 1.5 becomes 900.
MediaTimeRange range(double start, double duration) {
    return {MediaTime::fromSeconds(start, 600), MediaTime::fromSeconds(duration, 600)};
}

TEST(AssetReaderTest, DecodesATimeRangeToSixteenKilohertzMono) {
    const auto pcm = AssetReader::readPcm(Asset::make(testMediaPath("basic.mp4")), std::nullopt,
                                          range(1.0, 1.5), {16000, 1});
    ASSERT_TRUE(pcm);
    // 1.5 s at 16000 Hz is 24000 samples of two bytes.
    EXPECT_EQ(pcm->size(), 24000u * 2);
    const auto samples = samplesOf(*pcm);
    // A 440 Hz tone changes sign 880 times a second; the peak check below rules out near silence.
    EXPECT_NEAR(crossingsPerSecond(samples, 16000), 880, 8);
    EXPECT_GT(*std::max_element(samples.begin(), samples.end()), 2000);
}

TEST(AssetReaderTest, AWindowIsTheSameSamplesAsTheWholeRead) {
    // mislabeled.mp4 is MPEG-TS: no index, seeks by timestamp.
    for (const char* name : {"basic.mp4", "mislabeled.mp4"}) {
        const auto asset = Asset::make(testMediaPath(name));
        const auto whole = AssetReader::readPcm(asset, std::nullopt, range(0, 3.5), {16000, 1});
        const auto window = AssetReader::readPcm(asset, std::nullopt, range(2.5, 0.5), {16000, 1});
        ASSERT_TRUE(whole && window) << name;
        ASSERT_EQ(window->size(), 16000u);
        const auto a = samplesOf(*whole);
        const auto b = samplesOf(*window);
        double squared = 0;
        // The window starts 2.5 s in, which is sample 40000 of the whole read.
        for (size_t i = 0; i < b.size(); ++i) squared += std::pow(double(a[40000 + i]) - b[i], 2);
        // Within half a sample of the whole read: a shift of one whole sample
        // of this 440 Hz tone would leave an error near 360.
        EXPECT_LT(std::sqrt(squared / double(b.size())), 200.0) << name;
    }
}

TEST(AssetReaderTest, ReadsTheChosenTrackInTheChosenFormat) {
    const auto asset = Asset::make(testMediaPath("multi.mp4"));
    // Track ids are stream index + 1: video 1, English 2, German 3.
    const auto english = AssetReader::readPcm(asset, 2, range(0.5, 1), {16000, 1});
    const auto german = AssetReader::readPcm(asset, 3, range(0.5, 1), {16000, 1});
    ASSERT_TRUE(english && german);
    EXPECT_NEAR(crossingsPerSecond(samplesOf(*english), 16000), 880, 8);
    // A rate of 3520 is a 1760 Hz tone, so the German track cannot be mistaken for the English one
    // at 440 Hz.
    EXPECT_NEAR(crossingsPerSecond(samplesOf(*german), 16000), 3520, 20);

    const auto stereo = AssetReader::readPcm(asset, 2, range(0, 1), {8000, 2});
    ASSERT_TRUE(stereo);
    EXPECT_EQ(stereo->size(), 8000u * 2 * 2);
}

TEST(AssetReaderTest, ARangePastTheEndStopsAtTheEnd) {
    const auto pcm = AssetReader::readPcm(Asset::make(testMediaPath("basic.mp4")), std::nullopt,
                                          range(3.5, 3), {16000, 1});
    ASSERT_TRUE(pcm);
    // The clip lasts about 4 s, so half a second, or 8000 samples, is left; the tolerance of 800
    // samples is 50 ms.
    EXPECT_NEAR(double(pcm->size()) / 2, 8000, 800);
    // A range that starts after the end gives none, not an empty buffer.
    EXPECT_FALSE(AssetReader::readPcm(Asset::make(testMediaPath("basic.mp4")), std::nullopt,
                                      range(30, 2), {16000, 1}));
}

TEST(AssetReaderTest, FailsClearlyWithoutAReadableAudioTrack) {
    struct Case {
        const char* clip;
        std::optional<std::int32_t> track;
    };
    // Three ways to fail: a track that is video, an id beyond the streams, and a file that cannot
    // be opened as media.
    for (const Case& c :
         {Case{"multi.mp4", 1}, Case{"multi.mp4", 9}, Case{"garbage.bin", std::nullopt}}) {
        AssetReader reader(Asset::make(testMediaPath(c.clip)), c.track, {16000, 1});
        EXPECT_FALSE(reader.startReading()) << c.clip;
        EXPECT_EQ(reader.status(), AssetReader::Status::failed);
        ASSERT_TRUE(reader.error());
        EXPECT_FALSE(reader.error()->description().empty());
        EXPECT_FALSE(reader.copyNextSampleBuffer());
    }
}

TEST(AssetReaderTest, CancelEndsReading) {
    AssetReader reader(Asset::make(testMediaPath("basic.mp4")), std::nullopt, {16000, 1});
    ASSERT_TRUE(reader.startReading());
    EXPECT_EQ(reader.status(), AssetReader::Status::reading);
    EXPECT_TRUE(reader.copyNextSampleBuffer());
    reader.cancelReading();
    EXPECT_EQ(reader.status(), AssetReader::Status::cancelled);
    EXPECT_FALSE(reader.copyNextSampleBuffer());
}

}  // namespace
}  // namespace mirl::platform::media
