// The layer's small parts on their own: subtitle text, the tap ring, loading
// requests, aspect fitting, language names, the extensions the layer reads.
#include <gtest/gtest.h>

#include <thread>

#include "platform/media/audio_tap.h"
#include "platform/media/container_extensions.h"
#include "platform/media/language_names.h"
#include "platform/media/resource_loading_request.h"
#include "platform/media/subtitle_text.h"
#include "platform/media/video_sink.h"

namespace mirl::platform::media {
namespace {

using namespace std::chrono_literals;

// Extensions a demuxer names, and those of containers told by their bytes,
// whose demuxers must be in the FFmpeg the layer runs on.
TEST(ContainerExtensionsTest, TheLayerReadsTheContainersItsDemuxersKnow) {
    for (const char* extension :
         {"mkv",  "webm", "MKV",  "mp4",  "mov", "avi", "flv",  "mka",  "flac", "mp3", "ts",  "mts",
          "m2ts", "mpg",  "mpeg", "vob",  "wmv", "asf", "rm",   "rmvb", "qt",   "mxf", "gif", "ogv",
          "ogm",  "oga",  "mogg", "opus", "wav", "wv",  "aiff", "aif",  "caf",  "m3u8"})
        EXPECT_TRUE(readsFileExtension(extension)) << extension;
    // The encrypted container is the application's own, read through its
    // resource loader rather than by a demuxer.
    for (const char* extension : {"mirl", "docx", "", "mk"})
        EXPECT_FALSE(readsFileExtension(extension)) << extension;
}

TEST(SubtitleTextTest, PlainTextOfDecoderEvents) {
    struct Case {
        const char* event;
        const char* text;
    };
    const Case cases[] = {
        {"0,0,Default,,0,0,0,,First cue", "First cue"},
        {"3,0,Default,,0,0,0,,{\\i1}Two{\\i0}\\Nlines", "Two\nlines"},
        {"Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,Hello, world", "Hello, world"},
        {"1,0,Default,,0,0,0,,Commas, inside, text", "Commas, inside, text"},
        {"1,0,Default,,0,0,0,,hard\\hspace\\n", "hard space"},
    };
    for (const auto& c : cases) EXPECT_EQ(plainTextFromASS(c.event), c.text) << c.event;
}

TEST(AudioTapTest, MixesToMonoAndDropsTheOldestOnOverrun) {
    AudioTap tap(1024);
    const float stereo[] = {1.0f, 0.0f, 0.5f, 0.5f, -1.0f, 1.0f};
    tap.pushInterleaved(stereo, 3, 2, 48000);
    float out[8] = {};
    ASSERT_EQ(tap.pull(out, 8), 3u);
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    EXPECT_FLOAT_EQ(out[1], 0.5f);
    EXPECT_FLOAT_EQ(out[2], 0.0f);
    EXPECT_EQ(tap.sampleRate(), 48000);
    std::vector<float> block(3000, 0.25f);
    tap.pushInterleaved(block.data(), block.size(), 1, 16000);
    std::vector<float> all(4096);
    EXPECT_EQ(tap.pull(all.data(), all.size()), 1024u);
    EXPECT_EQ(tap.droppedSamples(), 3000u - 1024u);
    EXPECT_EQ(tap.blockCount(), 2u);
}

TEST(AudioTapTest, ConsumerOnAnotherThreadSeesEverySampleInOrder) {
    AudioTap tap(1 << 16);
    std::thread producer([&] {
        std::vector<float> block(256);
        for (int b = 0; b < 200; ++b) {
            for (int i = 0; i < 256; ++i)
                block[static_cast<size_t>(i)] = static_cast<float>(b * 256 + i);
            tap.pushInterleaved(block.data(), block.size(), 1, 48000);
        }
    });
    std::vector<float> got;
    std::vector<float> buffer(1000);
    while (got.size() < 200 * 256) {
        const size_t n = tap.pull(buffer.data(), buffer.size());
        got.insert(got.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
    }
    producer.join();
    for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], static_cast<float>(i));
}

TEST(ResourceLoadingRequestTest, AnswersAreReadInOrderAndIgnoredOnceEnded) {
    ResourceLoadingRequest request(false, ResourceLoadingRequest::DataRequest{100, 6, false});
    const uint8_t bytes[] = {1, 2, 3, 4, 5, 6};
    request.respond(bytes, 4);
    EXPECT_EQ(request.currentOffset(), 104);
    uint8_t out[8] = {};
    EXPECT_EQ(request.take(102, out, 8, 0ms), 2u);  // bytes before 102 are skipped
    EXPECT_EQ(out[0], 3);
    request.respond(bytes + 4, 2);
    request.finishLoading();
    EXPECT_TRUE(request.isFinished());
    EXPECT_EQ(request.take(104, out, 8, 0ms), 2u);
    request.respond(bytes, 6);  // after finishing: ignored
    EXPECT_EQ(request.currentOffset(), 106);
    request.cancel();  // a finished request stays finished
    EXPECT_FALSE(request.isCancelled());
}

TEST(ResourceLoadingRequestTest, CancelledRequestIgnoresLateAnswers) {
    ResourceLoadingRequest request(true, ResourceLoadingRequest::DataRequest{0, 10, false});
    request.cancel();
    EXPECT_TRUE(request.isCancelled());
    const uint8_t bytes[] = {1, 2};
    request.respond(bytes, 2);
    request.setContentInformation({10, true, true, "video/mp4"});
    request.finishLoading(MediaError(MediaError::Kind::resourceLoader, "late"));
    EXPECT_FALSE(request.contentInformation());
    EXPECT_FALSE(request.error());
    EXPECT_FALSE(request.isFinished());
    EXPECT_EQ(request.currentOffset(), 0);
}

TEST(AspectFitTest, CentresTheLargestFittingRectangle) {
    EXPECT_EQ(aspectFitRect({320, 240}, {0, 0, 800, 300}), (Rect{200, 0, 400, 300}));
    EXPECT_EQ(aspectFitRect({1600, 900}, {0, 0, 1000, 1000}), (Rect{0, 218.75, 1000, 562.5}));
    EXPECT_EQ(aspectFitRect({0, 0}, {5, 5, 10, 10}), (Rect{5, 5, 0, 0}));
}

TEST(LanguageNamesTest, ThreeLetterCodesBecomeLocalesAndNames) {
    EXPECT_EQ(localeIdentifierForLanguage("eng"), "en");
    EXPECT_EQ(localeIdentifierForLanguage("ger"), "de");
    EXPECT_EQ(localeIdentifierForLanguage("DEU"), "de");
    EXPECT_EQ(localeIdentifierForLanguage("tlh"), "tlh");
    EXPECT_EQ(displayNameForLanguage("fre"), "French");
    EXPECT_EQ(displayNameForLanguage("xx"), "xx");
}

}  // namespace
}  // namespace mirl::platform::media
