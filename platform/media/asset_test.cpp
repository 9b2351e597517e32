/*
 * Checks Asset from outside with real clips, along with the time, error and source-origin types it
 * relies on. Loads run on threads of the asset, so many cases wait in loadInfoSynchronously(), and
 * those that pass a handler use promises, latches or a mutex to meet the load's thread.
 * Custom-scheme cases read through a FileResourceLoader whose options make it refuse, break off or
 * stall. The thread and destruction cases depend on exact order: who drops the last reference, and
 * when, is what they test.
 */
#include "platform/media/asset.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <future>
#include <latch>
#include <limits>
#include <mutex>
#include <thread>

#include "platform/dispatch/testing/running_threads.h"
#include "platform/dispatch/thread_reaper.h"
#include "platform/media/ffmpeg_source.h"
#include "platform/media/testing/file_resource_loader.h"
#include "platform/media/testing/test_media.h"

namespace mirl::platform::media {
namespace {

using dispatch::ThreadReaper;
using dispatch::testing::runningThreads;
using testing::FileResourceLoader;
using testing::testMediaPath;

AssetOptions withMIME(const std::string& mime) {
    AssetOptions options;
    options.overrideMIMEType = mime;
    return options;
}

template <typename F>
FileResourceLoader::Options loaderOptions(F change) {
    FileResourceLoader::Options options;
    change(options);
    return options;
}

// The check is not fatal: after a failed load the caller goes on with whatever info came back, so
// sizes need checking before an index is used.
AssetInfo loadOrFail(const std::shared_ptr<Asset>& asset) {
    auto [info, error] = asset->loadInfoSynchronously();
    EXPECT_FALSE(error) << (error ? error->description() : "");
    return info;
}

// Times are a value over a scale, compared as fractions: 300/600 equals 500/1000, and 1/600 is
// below 2/1000. fromSeconds() uses a scale of 600 when none is given, so 0.25 becomes 150.
// Rescaling 1001/30000 to 600 gives 20.02, which ends as 20. Indefinite is valid and sorts after a
// numeric time without being numeric itself, and an invalid operand makes a sum invalid.
TEST(MediaTimeTest, ValidityIndefiniteAndArithmetic) {
    EXPECT_FALSE(MediaTime().isValid());
    EXPECT_TRUE(MediaTime::indefinite().isValid());
    EXPECT_FALSE(MediaTime::indefinite().isNumeric());
    EXPECT_DOUBLE_EQ(MediaTime(300, 600).seconds(), 0.5);
    EXPECT_EQ(MediaTime(300, 600), MediaTime(500, 1000));
    EXPECT_LT(MediaTime(1, 600), MediaTime(2, 1000));
    EXPECT_LT(MediaTime(1000000, 1), MediaTime::indefinite());
    EXPECT_EQ(MediaTime::fromSeconds(0.25).value(), 150);
    EXPECT_FALSE(MediaTime::fromSeconds(NAN).isValid());
    EXPECT_EQ((MediaTime(600, 600) + MediaTime(500, 1000)).seconds(), 1.5);
    EXPECT_FALSE((MediaTime() + MediaTime(1, 600)).isValid());
    EXPECT_EQ(MediaTime(1001, 30000).convertScale(600).value(), 20);
}

// Conversions that do not fit clamp to the far end instead of wrapping round
// to the other sign (which would put a time past the end before the start).
TEST(MediaTimeTest, ConversionsSaturate) {
    constexpr int64_t most = std::numeric_limits<int64_t>::max();
    constexpr int64_t least = std::numeric_limits<int64_t>::min();
    EXPECT_EQ(saturatedInt64(1e308), most);
    EXPECT_EQ(saturatedInt64(-1e308), least);
    EXPECT_EQ(saturatedInt64(INFINITY), most);
    EXPECT_EQ(saturatedInt64(NAN), 0);
    EXPECT_EQ(saturatedInt64(-2.9), -2);
    // This is 2 to the power of 53, which a double holds exactly, so the conversion must not
    // change it.
    EXPECT_EQ(saturatedInt64(9007199254740992.0), 9007199254740992);
    // Half the maximum times 90000 is far beyond 64 bits, so the result is pinned to the end with
    // the same sign.
    EXPECT_EQ(MediaTime(most / 2, 1).convertScale(90000).value(), most);
    EXPECT_EQ(MediaTime(least / 2, 1).convertScale(90000).value(), least);
    EXPECT_EQ((MediaTime(most, 600) + MediaTime(most, 600)).value(), most);
    EXPECT_EQ((MediaTime(least, 600) - MediaTime(most, 600)).value(), least);
    EXPECT_EQ((MediaTime(0, 600) - MediaTime(least, 600)).value(), most);
    // Here the product with the scale overflows even a double; the time is expected to be invalid
    // rather than clamped.
    EXPECT_FALSE(MediaTime::fromSeconds(1e308, 90000).isValid());
}

// The code is read from its high byte: 0x61 is a, 0x76 is v. Zero and bytes that do not print give
// the fallback text.
TEST(MediaErrorTest, FourCCText) {
    EXPECT_EQ(fourCCString(0x61766331), "avc1");
    EXPECT_EQ(fourCCString(0), "unknown");
    EXPECT_EQ(fourCCString(0x01020304), "unknown");
}

TEST(AssetTest, DescribesVideoAndAudioTracks) {
    auto info = loadOrFail(Asset::make(testMediaPath("basic.mp4")));
    EXPECT_NEAR(info.duration.seconds(), 4.0, 0.1);
    auto video = info.tracksOfType(MediaType::video);
    ASSERT_EQ(video.size(), 1u);
    EXPECT_EQ(video[0].naturalSize, (Size{320, 240}));
    EXPECT_TRUE(video[0].preferredTransform.isIdentity());
    EXPECT_NEAR(video[0].nominalFrameRate, 25.0, 0.01);
    EXPECT_EQ(fourCCString(video[0].codecFourCC), "avc1");
    auto audio = info.tracksOfType(MediaType::audio);
    ASSERT_EQ(audio.size(), 1u);
    EXPECT_EQ(fourCCString(audio[0].codecFourCC), "mp4a");
    EXPECT_FALSE(info.audibleGroup);  // one audio stream is no choice
    EXPECT_FALSE(info.legibleGroup);
}

TEST(AssetTest, MultiTrackFileHasGroupsWithLanguages) {
    for (const char* name : {"multi.mp4", "multi.mkv"}) {
        SCOPED_TRACE(name);
        auto info = loadOrFail(Asset::make(testMediaPath(name)));
        ASSERT_TRUE(info.audibleGroup);
        ASSERT_EQ(info.audibleGroup->options.size(), 2u);
        EXPECT_EQ(info.audibleGroup->options[0].localeIdentifier, "en");
        EXPECT_EQ(info.audibleGroup->options[0].displayName, "English");
        EXPECT_EQ(info.audibleGroup->options[1].localeIdentifier, "de");
        ASSERT_TRUE(info.legibleGroup);
        // One legible option is enough for a group, while the single audio stream of basic.mp4
        // makes none.
        ASSERT_EQ(info.legibleGroup->options.size(), 1u);
        EXPECT_EQ(info.legibleGroup->options[0].mediaType, MediaType::text);
        EXPECT_EQ(info.tracksOfType(MediaType::text).size(), 1u);
    }
}

TEST(AssetTest, RotationBecomesPreferredTransform) {
    auto info = loadOrFail(Asset::make(testMediaPath("rotated.mp4")));
    auto video = info.tracksOfType(MediaType::video).at(0);
    // A quarter turn swaps the sides and may make one of them negative, hence the absolute values.
    Size shown = video.preferredTransform.apply(video.naturalSize);
    EXPECT_EQ(std::abs(shown.width), 240);
    EXPECT_EQ(std::abs(shown.height), 320);
}

TEST(AssetTest, AsyncLoadsDeliverOnce) {
    auto asset = Asset::make(testMediaPath("basic.mp4"));
    // A second delivery would make set_value() throw, and a missing one would leave get() waiting,
    // so each handler has to run once.
    std::promise<double> duration;
    std::promise<size_t> tracks;
    asset->loadDuration([&](std::optional<MediaTime> d, std::optional<MediaError>) {
        duration.set_value(d ? d->seconds() : -1);
    });
    asset->loadTracks(MediaType::video,
                      [&](std::optional<std::vector<AssetTrack>> t, std::optional<MediaError>) {
                          tracks.set_value(t ? t->size() : 0);
                      });
    EXPECT_NEAR(duration.get_future().get(), 4.0, 0.1);
    EXPECT_EQ(tracks.get_future().get(), 1u);
}

// A handler that drops the last reference destroys the asset on the load's
// own thread, which cannot join itself; that thread is still joined once it
// ends, whether it probed or only answered a load already done.
TEST(AssetTest, AThreadThatDestroysItsAssetIsJoinedOnceItEnds) {
    // The settings store's writer starts with the first load and stays.
    loadOrFail(Asset::make(testMediaPath("basic.mp4")));
    for (const bool probed : {false, true}) {
        // Threads left by earlier work are joined first, so that the count taken next is a true
        // baseline for the one at the end.
        ASSERT_EQ(ThreadReaper::joinAll(), 0u);
        const std::size_t before = runningThreads();
        auto asset = Asset::make(testMediaPath("basic.mp4"));
        if (probed) loadOrFail(asset);
        // asked holds the handler back until loadInfo() has returned, so resetting asset cannot
        // run against this thread's use of it. dropped makes the answer readable here, and release
        // keeps the load's thread alive while pending() is checked.
        std::latch asked(1), dropped(1), release(1);
        std::optional<MediaError> answer;
        asset->loadInfo([&](const AssetInfo&, const std::optional<MediaError>& error) {
            asked.wait();
            answer = error;
            asset.reset();
            dropped.count_down();
            release.wait();
        });
        asked.count_down();
        dropped.wait();
        EXPECT_FALSE(answer) << "probed " << probed;
        EXPECT_EQ(ThreadReaper::pending(), 1u) << "probed " << probed;
        release.count_down();
        EXPECT_EQ(ThreadReaper::joinAll(), 0u) << "probed " << probed;
        EXPECT_EQ(runningThreads(), before) << "probed " << probed;
    }
}

struct BadInput {
    const char* url;
    MediaError::Kind kind;
};

// Names without a scheme are files in the test directory; the others are used as they stand.
// gopher and ftp are refused as URLs, while the local port of the last case is expected to have no
// listener and so gives a network error.
TEST(AssetTest, BadInputsFailWithClearErrors) {
    const std::string dir = testing::testMediaDirectory();
    const BadInput cases[] = {
        {"truncated.mp4", MediaError::Kind::unrecognizedFormat},
        {"garbage.bin", MediaError::Kind::unrecognizedFormat},
        {"missing.mp4", MediaError::Kind::fileNotFound},
        {"gopher://example.org/a.mp4", MediaError::Kind::unsupportedURL},
        {"ftp://example.org/a.mp4", MediaError::Kind::unsupportedURL},
        {"http://127.0.0.1:9/none.mp4", MediaError::Kind::networkFailure},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const std::string url =
            std::string(c.url).find("://") != std::string::npos ? c.url : dir + "/" + c.url;
        auto [info, error] = Asset::make(url)->loadInfoSynchronously();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), c.kind) << error->description();
        EXPECT_FALSE(error->description().empty());
    }
}

TEST(AssetTest, KeepsReadingTheFileAfterItIsUnlinked) {
    const std::string copy = testing::testMediaDirectory() + "/unlink-me.mp4";
    std::filesystem::copy_file(testMediaPath("basic.mp4"), copy,
                               std::filesystem::copy_options::overwrite_existing);
    auto asset = Asset::make("file://" + copy);
    // The file goes before the first load, so the load can succeed only if make() already got hold
    // of it.
    std::filesystem::remove(copy);
    auto info = loadOrFail(asset);
    EXPECT_EQ(info.tracksOfType(MediaType::video).size(), 1u);
}

TEST(AssetTest, MIMEOverrideForcesTheDemuxer) {
    auto ts = loadOrFail(Asset::make(testMediaPath("mislabeled.mp4"), withMIME("video/mp2t")));
    EXPECT_EQ(ts.formatName, "mpegts");
    // The bytes are MPEG-TS, so forcing MP4 has to fail: the override must not fall back to
    // probing the content.
    auto [info, error] = Asset::make(testMediaPath("mislabeled.mp4"), withMIME("video/mp4"))
                             ->loadInfoSynchronously();
    EXPECT_TRUE(error);
}

TEST(SourceSpecTest, ProtocolWhitelistPerSource) {
    EXPECT_EQ(SourceOrigin::make("/x.mp4", {})->protocolWhitelist(), "file");
    auto remote = SourceOrigin::make("https://example.org/a.m3u8", {});
    EXPECT_EQ(remote->kind, SourceKind::network);
    // Sources that are not local files may not open any, so a remote playlist cannot refer to
    // paths on this machine.
    EXPECT_EQ(remote->protocolWhitelist().find("file"), std::string::npos);
    auto loader = std::make_shared<FileResourceLoader>("/dev/null", FileResourceLoader::Options{});
    auto custom = SourceOrigin::make("mirl-encrypted://asset/x/media.mp4", {}, loader);
    EXPECT_EQ(custom->kind, SourceKind::customScheme);
    EXPECT_FALSE(custom->refusal);
    EXPECT_EQ(custom->protocolWhitelist().find("file"), std::string::npos);
    EXPECT_TRUE(SourceOrigin::make("mirl-encrypted://asset/x/media.mp4", {})->refusal);
}

TEST(ResourceLoaderAssetTest, CustomSchemeBytesComeFromTheDelegate) {
    // The asset keeps only a weak reference, so this variable has to hold the loader until the
    // load is done.
    auto loader = std::make_shared<FileResourceLoader>(testMediaPath("basic.mp4"),
                                                       FileResourceLoader::Options{});
    auto asset = Asset::makeWithResourceLoader("mirl-test://asset/basic.mp4", {}, loader);
    auto info = loadOrFail(asset);
    EXPECT_EQ(info.tracksOfType(MediaType::video).size(), 1u);
    auto records = loader->records();
    // The content is asked about first and its bytes after that, so there are at least two
    // requests, and of the first two only the earlier carries the flag.
    ASSERT_GE(records.size(), 2u);
    EXPECT_TRUE(records[0].contentInformation);
    EXPECT_FALSE(records[1].contentInformation);
}

TEST(ResourceLoaderAssetTest, TransportStreamTypeFromContentInformation) {
    auto loader = std::make_shared<FileResourceLoader>(
        testMediaPath("mislabeled.mp4"),
        loaderOptions([](auto& o) { o.contentType = "video/mp2t"; }));
    auto info = loadOrFail(
        Asset::makeWithResourceLoader("mirl-local-mpegts://asset/x/media.ts", {}, loader));
    EXPECT_EQ(info.formatName, "mpegts");
}

TEST(ResourceLoaderAssetTest, FailuresOfTheDelegateEndTheLoad) {
    struct Case {
        const char* name;
        FileResourceLoader::Options options;
    };
    // Refusing at once and failing at byte 100000, part of the way into the file, must both show
    // as resourceLoader errors rather than as a bad format.
    const Case cases[] = {
        {"refuses", loaderOptions([](auto& o) { o.refuseRequests = true; })},
        {"fails mid-way", loaderOptions([](auto& o) { o.failAtOffset = 100000; })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto loader = std::make_shared<FileResourceLoader>(testMediaPath("basic.mp4"), c.options);
        auto [info, error] = Asset::makeWithResourceLoader("mirl-test://a/b.mp4", {}, loader)
                                 ->loadInfoSynchronously();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), MediaError::Kind::resourceLoader) << error->description();
    }
}

TEST(ResourceLoaderAssetTest, StalledDelegateTimesOut) {
    auto loader = std::make_shared<FileResourceLoader>(
        testMediaPath("basic.mp4"), loaderOptions([](auto& o) { o.stall = true; }));
    AssetOptions options;
    // Far below the default of 20 s to keep the test short. A stall counts as a network failure
    // although a delegate supplies the bytes, and the request still open is expected to be
    // cancelled at the delegate.
    options.stallTimeoutSeconds = 0.3;
    auto [info, error] = Asset::makeWithResourceLoader("mirl-test://a/b.mp4", options, loader)
                             ->loadInfoSynchronously();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), MediaError::Kind::networkFailure);
    EXPECT_GE(loader->cancelledCount(), 1);
}

// The asset owns the threads of its loads: once it is gone, every handler
// has been answered, whether the load was still waiting on a stalled loader
// (cancelled) or had finished before.
TEST(ResourceLoaderAssetTest, DestroyingTheAssetAnswersItsLoadsBeforeItIsGone) {
    for (const bool stalled : {true, false}) {
        auto loader = std::make_shared<FileResourceLoader>(
            testMediaPath("basic.mp4"), loaderOptions([&](auto& o) { o.stall = stalled; }));
        auto asset = Asset::makeWithResourceLoader("mirl-test://a/b.mp4", {}, loader);
        if (!stalled) loadOrFail(asset);
        std::mutex mutex;
        std::vector<std::optional<MediaError>> answers;
        asset->loadInfo([&](const AssetInfo&, const std::optional<MediaError>& error) {
            std::lock_guard lock(mutex);
            answers.push_back(error);
        });
        // Gives the load time to start and get stuck in the stalled loader before it is cancelled.
        if (stalled) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // This is the last reference, and the destructor waits for the load's threads, so the
        // handler has run by the next line and no other wait is needed.
        asset.reset();
        std::lock_guard lock(mutex);
        ASSERT_EQ(answers.size(), 1u) << "stalled " << stalled;
        EXPECT_EQ(answers[0].has_value(), stalled);
        if (stalled) {
            EXPECT_TRUE(answers[0]->isCancellation());
        }
    }
}

}  // namespace
}  // namespace mirl::platform::media
