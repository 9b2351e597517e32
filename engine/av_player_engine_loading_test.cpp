// The engine's loader choice and encrypted media, on generated clips and
// containers made from them, played with the null audio output.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "encrypted-media/encrypted_media_format.h"
#include "encrypted-media/encrypted_media_reader.h"
#include "encrypted-media/encrypted_media_resource_loader.h"
#include "encrypted-media/encrypted_media_test_support.h"
#include "engine/av_player_engine.h"
#include "engine/testing/engine_test_fixtures.h"
#include "engine/testing/quiet_engine_delegate.h"
#include "foundation/logger.h"
#include "foundation/media_url.h"
#include "platform/defaults/user_defaults.h"
#include "platform/dispatch/run_loop.h"
#include "platform/media/asset.h"
#include "platform/media/audio_tap.h"
#include "platform/media/playback_activity.h"
#include "platform/media/testing/test_media.h"
#include "preferences/preference.h"

namespace mirl {
namespace {

namespace fs = std::filesystem;
using platform::dispatch::RunLoop;
using platform::media::testing::testMediaPath;
using ::testing::HasSubstr;

using testing::password;
using testing::smallChunk;

// Goes through the same media_url::fileURL that AVPlayerEngine::makeURL uses for a plain path, so
// a URL built here compares equal to the one the engine makes from the same absolute path.
MediaURL fileURL(const fs::path& path) { return MediaURL{media_url::fileURL(path.string())}; }

// The engine, its recording delegate and the scratch folder come from the base fixture; this class
// adds a captured log and helpers for sealed containers. Tests read results from three places: the
// engine's own state, the text of the delegate's events, and the log.
class EngineLoadingTest : public testing::ScratchEngineTest {
  protected:
    EngineLoadingTest() : ScratchEngineTest("mirl-engine-loading-") {}

    void SetUp() override {
        // The base runs first because the lines below already build paths inside scratch.
        ScratchEngineTest::SetUp();
        fs::create_directories(scratch / "logs");
        Logger::TestConfiguration logging;
        // Debug level is needed: the engine logs the message about presenting a mislabeled stream
        // at that level, and a test looks for it.
        logging.level = Logger::Level::debug;
        logging.standardOutput = collectedLog.sink();
        logging.logsFolder = scratch / "logs";
        Logger::configureForTesting(logging);
    }
    void TearDown() override {
        // The order matters. The engine stops while the logger still has its sink and folder, the
        // logger then lets go of both, and the scratch folder that holds the logs is removed last.
        stopEngine();
        Logger::resetForTesting();
        removeScratch();
    }

    bool sawStatusStartingWith(const std::string& prefix) const {
        // Status events are recorded as "status " followed by the message, so a prefix such as
        // "Playback failed" matches whatever reason comes after it.
        return std::any_of(delegate->events.begin(), delegate->events.end(),
                           [&](const std::string& e) { return e.starts_with("status " + prefix); });
    }

    // A container of a generated clip, in small chunks so that playing it
    // crosses many of them.
    fs::path makeContainer(const std::string& clip = "basic.mp4",
                           const std::string& name = "clip.mp4.mirl") {
        const auto output = scratch / name;
        // The damage test computes byte offsets from smallChunk, so those offsets hold for
        // containers sealed by this call.
        testing::seal(testMediaPath(clip), output);
        return output;
    }
    // A load takes the prepared reader out of the engine's table, so a test that loads a container
    // again has to unlock it again.
    std::shared_ptr<EncryptedMediaReader> unlock(const fs::path& container) {
        return EncryptedMediaFormat::open(container, password);
    }
    // Prepares the container's reader and loads it playing.
    void playContainer(const fs::path& container) {
        // Preparing has to come before the load: the engine looks the reader up while it builds
        // the asset, and gives up if there is none. Both calls get the same URL because the table
        // is keyed by it.
        engine->prepareEncryptedMedia(unlock(container), fileURL(container));
        engine->load(fileURL(container), true, std::nullopt, std::nullopt);
    }
    // Gives an empty string while there is no item or the item has no asset, so a test fails on a
    // comparison instead of dereferencing null.
    std::string currentAssetURL() const {
        const auto item = engine->currentItem();
        return item && item->asset() ? item->asset()->url() : std::string();
    }

    std::string logText() const { return collectedLog.text(); }
    void clearLog() { collectedLog.clear(); }

    // The logger writes into this through its sink until TearDown resets it, which happens before
    // the fixture and its members are destroyed.
    testing::CollectedLog collectedLog;
};

// ---- encrypted media through its loader

// Says whether playback counted as starting when the start was announced.
class StartWatchingDelegate final : public testing::QuietEngineDelegate {
  public:
    // The flag is sampled inside the callback, since a check after load() returns could not tell
    // whether playback already counted as starting at the moment of the announcement.
    void engineDidStartFile(const std::string&) override {
        settlingAtStart = platform::media::PlaybackActivity::isSettling();
    }
    // Starts false, so the test also fails if the announcement never arrives.
    bool settlingAtStart = false;
};

TEST_F(EngineLoadingTest, PlaybackCountsAsStartingFromTheLoadUntilItsFirstPicture) {
    using platform::media::PlaybackActivity;
    auto watcher = std::make_shared<StartWatchingDelegate>();
    // This takes the place of the fixture's recording delegate, so the test waits on the playback
    // time and not on recorded events.
    engine->setDelegate(watcher);
    EXPECT_FALSE(PlaybackActivity::isSettling());
    engine->load(testMediaPath("basic.mp4"), true, true, std::nullopt);
    // Work started from the announcement already finds playback starting.
    EXPECT_TRUE(watcher->settlingAtStart);
    // A position past 0.3 s stands for the first picture having been shown; by then the starting
    // phase must be over.
    ASSERT_TRUE(
        RunLoop::runUntil([&] { return engine->currentTime() > 0.3; }, std::chrono::seconds(20)));
    EXPECT_FALSE(PlaybackActivity::isSettling());

    // A load that is stopped before its item is in place counts no longer.
    engine->load(testMediaPath("long.mp4"), true, true, std::nullopt);
    // The run loop does not turn between this load and the stop below, so the stop meets a load
    // that is still under way.
    EXPECT_TRUE(PlaybackActivity::isSettling());
    engine->stop();
    EXPECT_FALSE(PlaybackActivity::isSettling());
}

// Linux lists one directory per thread under /proc/self/task, so the number of entries is the
// number of threads alive at this moment, whoever started them.
std::size_t threadsOfThisProcess() {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()));
}

// The Codec pane's thread count is how many frame threads the video decoder
// of the next file runs (0: as many as the stream needs, two for this one).
// Nine threads against one show as eight more threads of the process while
// the file plays, whatever else runs.
TEST_F(EngineLoadingTest, TheVideoThreadsSettingIsTheDecodersThreadCount) {
    // The settings go to a store made for this test, which stands in for the standard one until
    // the nullptr call near the end.
    const auto store = std::make_shared<platform::defaults::UserDefaults>(std::nullopt);
    platform::defaults::UserDefaults::replaceStandardForTesting(store);
    std::map<std::int64_t, std::size_t> threadsWhilePlaying;
    for (const std::int64_t setting : {1, 9, 0}) {
        SCOPED_TRACE(setting);
        // Set before the load, because the setting takes effect with the next file and not with
        // one already open.
        Preference::set(Preference::Value(setting), Preference::Key::videoThreads);
        engine->load(testMediaPath("long.mp4"), true, true, std::nullopt);
        ASSERT_TRUE(RunLoop::runUntil([&] { return engine->currentTime() > 0.3; },
                                      std::chrono::seconds(20)));
        // Counted while the file plays, when the decoder's threads exist. The stop and drain that
        // follow finish this pass before the next setting is counted.
        threadsWhilePlaying[setting] = threadsOfThisProcess();
        engine->stop();
        drain();
    }
    platform::defaults::UserDefaults::replaceStandardForTesting(nullptr);
    // Nine threads against one should differ by eight; asking for seven leaves room for one
    // unrelated thread that came or went between the two counts.
    EXPECT_GE(threadsWhilePlaying[9], threadsWhilePlaying[1] + 7);
    // Zero lets the stream decide, which is two threads for this clip, so the count must stay
    // below that of nine. No exact number is asked for, as other threads of the process are
    // counted too.
    EXPECT_LT(threadsWhilePlaying[0], threadsWhilePlaying[9]);
}

// An HLS master playlist of two variants, 320x240 listed first and
// 160x120, made in `folder`.
std::string makeTwoVariantStream(const fs::path& folder) {
    // The command changes into the folder first, so the relative playlist and segment names land
    // there. One test picture is split in two and the second copy scaled, and the order of the
    // -map options makes 320x240 variant 0 and 160x120 variant 1. At 25 frames a second, -g 25
    // puts a key frame at each second, where the one-second segments can be cut.
    const std::string command =
        "cd '" + folder.string() +
        "' && ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
        "testsrc2=size=320x240:rate=25:duration=3 -filter_complex "
        "'[0:v]split=2[a][b];[b]scale=160:120[small]' -map '[a]' -map '[small]' -c:v libx264 "
        "-preset ultrafast -g 25 -pix_fmt yuv420p -b:v:0 400k -b:v:1 150k -f hls -hls_time 1 "
        "-hls_playlist_type vod "
        "-var_stream_map 'v:0 v:1' -master_pl_name master.m3u8 "
        "-hls_segment_filename 'v%v/segment%02d.ts' 'v%v/index.m3u8'";
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns a string. A failed command shows up here with its full text.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return (folder / "master.m3u8").string();
}

// The Network pane's highest resolution picks the variant a stream of
// several plays: the tallest within it ("Best", 0: the tallest of all), the
// smallest when none is within it.
TEST_F(EngineLoadingTest, TheHighestStreamResolutionPicksTheVariant) {
    const auto store = std::make_shared<platform::defaults::UserDefaults>(std::nullopt);
    platform::defaults::UserDefaults::replaceStandardForTesting(store);
    const std::string master = makeTwoVariantStream(scratch);
    struct Case {
        std::int64_t setting, height;
    };
    // The limit is inclusive: 240 still admits the 240-line variant. 200 leaves only the 120-line
    // one, and 100 admits neither, so the smallest plays instead of nothing. 0 and 1080 both end
    // at 240, one for having no limit and the other for a limit above both variants.
    for (const Case& c :
         {Case{0, 240}, Case{1080, 240}, Case{240, 240}, Case{200, 120}, Case{100, 120}}) {
        SCOPED_TRACE(c.setting);
        Preference::set(Preference::Value(c.setting), Preference::Key::networkStreamMaxHeight);
        engine->load(master, true, true, std::nullopt);
        ASSERT_TRUE(RunLoop::runUntil([&] { return engine->currentTime() > 0.3; },
                                      std::chrono::seconds(20)));
        // The two variants differ in height, so the decoded height alone tells which one was
        // picked.
        EXPECT_EQ(engine->videoHeight(), c.height);
        engine->stop();
        drain();
    }
    platform::defaults::UserDefaults::replaceStandardForTesting(nullptr);
}

// The loudest sample the tap hears over a stretch of playing.
float loudestHeard(AVPlayerEngine& engine) {
    auto tap = std::make_shared<platform::media::AudioTap>();
    // The tap goes on the current item, so the caller must have waited until a file is playing.
    engine.avPlayer().currentItem()->setAudioTap(tap);
    std::vector<float> heard(1 << 18);
    float loudest = 0;
    std::size_t total = 0;
    RunLoop::runUntil(
        [&] {
            const std::size_t n = tap->pull(heard.data(), heard.size());
            // pull() says how many floats it wrote, and only that part of the buffer is read; the
            // rest may hold samples from an earlier turn.
            for (std::size_t i = 0; i < n; ++i) loudest = std::max(loudest, std::fabs(heard[i]));
            total += n;
            // 24000 floats are half a second of mono sound at 48 kHz, or a quarter of a second of
            // stereo. Either spans many cycles of a 440 Hz tone, so its peak is certain to be
            // among them.
            return total >= 24000;
        },
        std::chrono::seconds(20));
    // The result of runUntil is not looked at, so this check is what reports a wait that ended
    // with too little sound.
    EXPECT_GE(total, 24000u);
    return loudest;
}

// The Video/Audio pane's ReplayGain sets the level of the next file, as a
// factor of the level without it: a tone tagged with a track gain of -6 dB,
// an album gain of +6 dB and an album peak at half of full scale, and the
// same tone without tags.
TEST_F(EngineLoadingTest, ReplayGainSetsTheLevelOfTheNextFile) {
    const auto store = std::make_shared<platform::defaults::UserDefaults>(std::nullopt);
    platform::defaults::UserDefaults::replaceStandardForTesting(store);
    // The tags are placed between the input and the output name, where ffmpeg applies them to the
    // file it writes.
    const auto tone = [&](const std::string& name, const std::string& tags) {
        const auto path = (scratch / name).string();
        const std::string command =
            "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
            "'sine=frequency=440:sample_rate=48000:duration=4' " +
            tags + " '" + path + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return path;
    };
    // 6.02 dB is a factor of two in amplitude: 10^(6.02/20) is about 2 and 10^(-6.02/20) about
    // 0.5. The factors in the table below are therefore simple products of 2 and 0.5.
    const std::string tagged = tone("tagged.flac",
                                    "-metadata REPLAYGAIN_TRACK_GAIN='-6.02 dB' "
                                    "-metadata REPLAYGAIN_ALBUM_GAIN='+6.02 dB' "
                                    "-metadata REPLAYGAIN_ALBUM_PEAK=0.5");
    const std::string untagged = tone("untagged.flac", "");
    // The mode is the stored preference value: 0 is off, 1 uses the track gain and 2 the album
    // gain. The preamp and the fallback are in dB, while the factor is linear, relative to the
    // first case.
    struct Case {
        const char* what;
        std::string file;
        std::int64_t mode;
        double preamp;
        bool preventClipping;
        double fallback;
        double factor;
    };
    // Gains in dB add, so their factors multiply: track 0.5 times preamp 2 gives 1, and album 2
    // times preamp 2 gives 4. With clipping prevented, the tagged peak of 0.5 caps the factor at 1
    // / 0.5 = 2. The "off" row carries a preamp and a fallback to show that neither acts in that
    // mode, and the last row shows that the preamp is not added to the fallback: -6.02 dB alone
    // gives 0.5.
    const std::vector<Case> cases{
        {"off", tagged, 0, 6.02, true, -6.02, 1},
        {"track", tagged, 1, 0, true, 0, 0.5},
        {"track, raised 6 dB", tagged, 1, 6.02, true, 0, 1},
        {"album", tagged, 2, 0, true, 0, 2},
        {"album, raised 6 dB", tagged, 2, 6.02, false, 0, 4},
        // +12 dB would take the peak to twice full scale.
        {"album, raised 6 dB, clipping prevented", tagged, 2, 6.02, true, 0, 2},
        {"no tags: the fallback", untagged, 1, 6.02, true, -6.02, 0.5},
    };
    float level = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Preference::set(Preference::Value(c.mode), Preference::Key::replayGain);
        Preference::set(Preference::Value(c.preamp), Preference::Key::replayGainPreamp);
        Preference::set(Preference::Value(c.preventClipping), Preference::Key::replayGainClip);
        Preference::set(Preference::Value(c.fallback), Preference::Key::replayGainFallback);
        engine->load(c.file, true, true, std::nullopt);
        // A short wait is enough, and it leaves most of the four-second tone for loudestHeard to
        // listen to.
        ASSERT_TRUE(RunLoop::runUntil([&] { return engine->currentTime() > 0.1; },
                                      std::chrono::seconds(20)));
        const float loudest = loudestHeard(*engine);
        // The first case becomes the reference for all the others, so "off" has to stay at the
        // head of the list.
        if (level == 0) level = loudest;
        ASSERT_GT(level, 0);
        // The tolerance is five percent of the expected factor, so it scales with it: 0.2 around
        // 4, but 0.025 around 0.5.
        EXPECT_NEAR(loudest / level, c.factor, 0.05 * c.factor);
        engine->stop();
        drain();
    }
    platform::defaults::UserDefaults::replaceStandardForTesting(nullptr);
}

TEST_F(EngineLoadingTest, APreparedContainerPlaysThroughTheEncryptedLoader) {
    const auto container = makeContainer();
    playContainer(container);
    ASSERT_TRUE(waitFor("loaded"));

    // The asset carries the loader's own scheme and a media name, not the container's path.
    // reportDamagedEncryptedMedia relies on that scheme to recognise an encrypted item.
    EXPECT_THAT(currentAssetURL(), ::testing::StartsWith("mirl-encrypted://asset/"));
    EXPECT_THAT(currentAssetURL(), ::testing::EndsWith("/media.mp4"));
    ASSERT_NE(engine->encryptedMediaLoader(), nullptr);
    EXPECT_FALSE(engine->encryptedMediaLoader()->isCancelled());
    EXPECT_TRUE(engine->isEncryptedMediaLoaded());
    // The engine still reports the container as what is playing, although the asset's URL says
    // otherwise.
    EXPECT_EQ(engine->currentPath(), container.string());
    // The reader was consumed: the same file needs a new unlock to load again.
    EXPECT_FALSE(engine->hasPreparedEncryptedMedia(fileURL(container)));
    // The reader left the prepared table but stays with the engine as the current one, and is
    // given out for the loaded container's URL. Another URL has another key and gets null.
    EXPECT_NE(engine->authenticatedReaderForCurrentEncryptedMedia(fileURL(container)), nullptr);
    EXPECT_EQ(engine->authenticatedReaderForCurrentEncryptedMedia(fileURL(scratch / "other.mirl")),
              nullptr);

    // Progress is measured from the position found here, as playback may already have moved on by
    // the time "loaded" was seen.
    const double start = engine->currentTime();
    ASSERT_TRUE(waitUntil([&] { return engine->currentTime() > start + 0.3; }));
    EXPECT_NEAR(engine->duration(), 4.0, 0.2);
    // The clip lasts four seconds, so seeking to 3.5 brings the real end within half a second of
    // playing.
    engine->seek(3.5, true, nullptr);
    ASSERT_TRUE(waitFor("end"));
    EXPECT_TRUE(engine->eofReached());
    // A container that failed its checks part-way would also end, but with a failure status first;
    // its absence shows that this was the true end.
    EXPECT_FALSE(sawStatusStartingWith("Playback failed"));
}

// Each case leaves the engine without a usable reader in a different way, and all must end alike:
// one failure status, the end event, no loader and no prepared entry left behind.
TEST_F(EngineLoadingTest, AContainerWithoutItsReaderIsReportedAndNotPlayed) {
    const auto container = makeContainer();
    const auto other = makeContainer("basic.mp4", "other.mp4.mirl");
    const auto link = scratch / "link.mp4.mirl";
    fs::create_symlink(container, link);
    struct Case {
        std::string name;
        std::function<MediaURL()> prepare;  // returns the URL to load
    };
    const std::vector<Case> cases = {
        {"no reader", [&] { return fileURL(container); }},
        // A new load needs a new unlock, even of the file that just played.
        {"played before",
         [&] {
             // This first play uses up the prepared reader, and the load that follows forgets the
             // current one, so neither source is left for the second load.
             playContainer(container);
             EXPECT_TRUE(waitFor("loaded"));
             // Without this, the "loaded" event of the first play would break the later check that
             // the failing load produced none.
             delegate->events.clear();
             return fileURL(container);
         }},
        {"reader of another container",
         [&] {
             // The reader is filed under the first container's key but belongs to the other file.
             // The lookup finds the entry, refersToFile rejects it, and the entry is erased all
             // the same.
             engine->prepareEncryptedMedia(unlock(other), fileURL(container));
             return fileURL(container);
         }},
        // A reader does not count a symbolic link as its file.
        {"opened through a link",
         [&] {
             // The link and its target share a key, because the key resolves links; the refusal
             // comes from refersToFile, which is asked about the link's own path.
             engine->prepareEncryptedMedia(unlock(container), fileURL(link));
             return fileURL(link);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delegate->events.clear();
        // The log is emptied per case, so a message from the case before cannot satisfy the check
        // below.
        clearLog();
        const auto url = c.prepare();
        engine->load(url, true, std::nullopt, std::nullopt);
        ASSERT_TRUE(waitFor("end"));
        EXPECT_EQ(count("status Playback failed: the media could not be opened."), 1u);
        EXPECT_EQ(count("loaded"), 0u);
        EXPECT_THAT(logText(),
                    HasSubstr("encrypted media password was not provided before playback"));
        // The engine gives up before it creates a loader when it has no reader.
        EXPECT_EQ(engine->encryptedMediaLoader(), nullptr);
        EXPECT_FALSE(engine->hasPreparedEncryptedMedia(url));
        // A load that failed does not put the engine back into its idle state.
        EXPECT_FALSE(engine->isIdle());
    }
}

TEST_F(EngineLoadingTest, AFailedAudioMergeFallsBackToTheContainerAlone) {
    const auto container = makeContainer();
    engine->prepareEncryptedMedia(unlock(container), fileURL(container));
    // The last argument names a separate audio file that does not exist. The first try, with the
    // audio, uses up the prepared reader, so the second try, for the container alone, depends on
    // takeEncryptedMediaReader handing out a copy of the current one.
    engine->load(fileURL(container), true, std::nullopt, (scratch / "missing.m4a").string());
    ASSERT_TRUE(waitFor("loaded"));
    EXPECT_THAT(currentAssetURL(), ::testing::StartsWith("mirl-encrypted://"));
    // The audio that could not be merged must not be reported as attached.
    EXPECT_FALSE(engine->attachedAudioURL());
    EXPECT_FALSE(sawStatusStartingWith("Playback failed"));
}

TEST_F(EngineLoadingTest, TheLoaderIsCancelledBeforeItsAssetIsDropped) {
    const auto container = makeContainer();
    const auto plain = testMediaPath("basic.mp4");
    struct Case {
        std::string name;
        std::function<void()> act;
    };
    // The engine is loaded again after each of these, so the list also shows that it can still
    // play after shutdown().
    const std::vector<Case> cases = {
        {"stop", [&] { engine->stop(); }},
        {"shutdown", [&] { engine->shutdown(); }},
        {"a new load", [&] { engine->load(plain, true, std::nullopt, std::nullopt); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delegate->events.clear();
        playContainer(container);
        ASSERT_TRUE(waitFor("loaded"));
        // The test keeps its own reference, because the engine drops the loader during the action
        // and its state could not be asked for afterwards.
        const auto loader = engine->encryptedMediaLoader();
        ASSERT_NE(loader, nullptr);
        c.act();
        // Checked before the run loop turns, so the cancelling must have happened within the call
        // itself and not in work queued for later.
        EXPECT_TRUE(loader->isCancelled());
        EXPECT_EQ(engine->encryptedMediaLoader(), nullptr);
        EXPECT_EQ(engine->authenticatedReaderForCurrentEncryptedMedia(fileURL(container)), nullptr);
        // Work still queued from this case runs here instead of in the middle of the next one.
        RunLoop::runUntilIdle();
    }
}

TEST_F(EngineLoadingTest, AReloadOfTheContainerGoesThroughACopyOfItsReader) {
    const auto container = makeContainer();
    const auto srt = scratch / "clip.srt";
    std::ofstream(srt) << "1\n00:00:00,500 --> 00:00:01,500\nHello\n";
    // Tracks that came from a separate file are told apart by their "external-filename" entry; the
    // container's own tracks have none.
    const auto externalEntries = [&] {
        const auto list = engine->trackList();
        return std::count_if(list.begin(), list.end(),
                             [](const TrackEntry& e) { return e.count("external-filename") > 0; });
    };
    // prepare sets up what the reload needs, reload triggers the rebuild of the item, and check
    // looks at what that particular reload should have changed.
    struct Case {
        std::string name;
        std::function<void()> prepare, reload, check;
    };
    const std::vector<Case> cases = {
        {"removing a subtitle",
         [&] {
             // Zero is the success result of addExternalSubtitle.
             ASSERT_EQ(engine->addExternalSubtitle(srt.string()), 0);
             ASSERT_EQ(externalEntries(), 1);
         },
         [&] { engine->removeExternalSubtitle(srt.string()); },
         [&] { EXPECT_EQ(externalEntries(), 0); }},
        {"adding separate audio", [] {},
         [&] { engine->attachExternalAudio(testMediaPath("audio.m4a")); },
         [&] { EXPECT_EQ(engine->attachedAudioURL(), testMediaPath("audio.m4a")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delegate->events.clear();
        playContainer(container);
        ASSERT_TRUE(waitFor("loaded"));
        c.prepare();
        // Moves away from the start, so that there is a position for the reload to carry over to
        // the new item.
        engine->seek(1.0, true, nullptr);
        ASSERT_TRUE(waitUntil([&] { return !engine->isSeeking(); }));
        // Holding the old loader, reader and item keeps them alive, so a new object cannot land at
        // a freed address and pass for the old one in the comparisons below.
        const auto oldLoader = engine->encryptedMediaLoader();
        const auto oldReader =
            engine->authenticatedReaderForCurrentEncryptedMedia(fileURL(container));
        const auto oldItem = engine->currentItem();
        // Loading already produced some of these events, so the wait below is for one more than
        // were there before the reload.
        const auto lists = count("track-list");

        c.reload();
        ASSERT_TRUE(waitFor("track-list", lists + 1));

        EXPECT_NE(engine->currentItem(), oldItem);
        c.check();
        ASSERT_NE(engine->encryptedMediaLoader(), nullptr);
        EXPECT_NE(engine->encryptedMediaLoader(), oldLoader);
        // The old loader was set aside while the new item was built, and is cancelled once that
        // item has taken its place.
        EXPECT_TRUE(oldLoader->isCancelled());
        const auto newReader =
            engine->authenticatedReaderForCurrentEncryptedMedia(fileURL(container));
        ASSERT_NE(newReader, nullptr);
        // The prepared reader was spent by the first load, so the reload reads through a copy with
        // its own lock and cache. Sharing one reader would let the cancelled loader empty the
        // cache that the new one is using.
        EXPECT_NE(newReader, oldReader);
        // The rebuilt item plays on from where the old one was.
        ASSERT_TRUE(waitUntil([&] { return engine->currentTime() > 1.3; }));
        EXPECT_FALSE(sawStatusStartingWith("Playback failed"));
        // Swapping the item must not look like the end of the file.
        EXPECT_EQ(count("end"), 0u);
        engine->stop();
        RunLoop::runUntilIdle();
    }
}

TEST_F(EngineLoadingTest, ADamagedContainerEndsWithAStatusInsteadOfStalling) {
    // Alters one byte in every chunk from `fromChunk` on: flipped, as a
    // fixed value would leave a byte that already held it undamaged.
    const auto alterChunks = [](std::uint64_t fromChunk) {
        // fromChunk is captured by value because the returned function runs long after alterChunks
        // has returned.
        return [fromChunk](const fs::path& file) {
            std::fstream io(file, std::ios::in | std::ios::out | std::ios::binary);
            const auto size = fs::file_size(file);
            // Chunks are stepped over in strides of smallChunk + 16 from offset 128, and the byte
            // altered is the one 100 into each. From chunk 1 that starts at 128 + (smallChunk +
            // 16) + 100, which leaves chunk 0 whole. The bound on size keeps the loop from making
            // the file longer.
            for (std::uint64_t at = 128 + fromChunk * (smallChunk + 16) + 100; at < size;
                 at += smallChunk + 16) {
                io.seekg(static_cast<std::streamoff>(at));
                const char byte = static_cast<char>(io.get());
                // A file stream has one position for reading and writing, and get() moved it on by
                // one. Seeking again puts it back on the same byte, and is also required between a
                // read and a write.
                io.seekp(static_cast<std::streamoff>(at));
                // XOR with a value other than zero changes the byte whatever it held.
                io.put(static_cast<char>(byte ^ 0x5a));
            }
        };
    };
    struct Case {
        std::string name;
        std::string clip;
        // Damages the container after its reader was opened.
        std::function<void(const fs::path&)> damage;
        std::string message;
    };
    // The password opened it: a chunk that does not decrypt is damage.
    const std::string damaged = "Playback failed: The encrypted file is damaged.";
    // The two altered cases differ in when the damage is met, yet must give the same message. The
    // truncated case keeps chunk 0 and 1000 bytes of what follows it, so a read runs out of file
    // instead of failing to decrypt, and the message says so.
    const std::vector<Case> cases = {
        // The index sits at the end of this clip: found while opening.
        {"chunks altered, found while opening", "basic.mp4", alterChunks(1), damaged},
        // The index comes first: the damage shows only once playback
        // reaches the later chunks.
        {"chunks altered, found while playing", "long-faststart.mp4", alterChunks(4), damaged},
        {"truncated on disk", "basic.mp4",
         [](const fs::path& file) { fs::resize_file(file, 128 + smallChunk + 16 + 1000); },
         "Playback failed: The encrypted file is truncated."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delegate->events.clear();
        const auto container = makeContainer(c.clip, "damaged.mp4.mirl");
        // Unlocked before the damage is done, so opening succeeds and the fault has to be noticed
        // while chunks are read.
        auto reader = unlock(container);
        c.damage(container);
        engine->prepareEncryptedMedia(reader, fileURL(container));
        engine->load(fileURL(container), true, std::nullopt, std::nullopt);
        ASSERT_TRUE(waitFor("end"));
        const auto& events = delegate->events;
        const auto status = std::find_if(events.begin(), events.end(), [](const std::string& e) {
            return e.starts_with("status Playback failed");
        });
        // Asserted, because the next line reads through the iterator.
        ASSERT_NE(status, events.end());
        EXPECT_EQ(*status, "status " + c.message);
        // Both sides are positions in the event list: the reason for the failure has to reach the
        // delegate before the end does, or the end would pass for a normal one.
        EXPECT_LT(status - events.begin(),
                  std::find(events.begin(), events.end(), "end") - events.begin());
        engine->stop();
        RunLoop::runUntilIdle();
        // The cases share one file name, so the damaged container is removed before the next is
        // made.
        fs::remove(container);
    }
}

// ---- a transport stream under an MP4 name

TEST_F(EngineLoadingTest, AMislabeledTransportStreamPlaysThroughTheLocalLoader) {
    // The upper-case extension also exercises the lowering of case before the extension is
    // compared.
    const auto file = scratch / "stream.MP4";
    fs::copy_file(testMediaPath("mislabeled.mp4"), file);
    engine->load(file.string(), true, std::nullopt, std::nullopt);
    ASSERT_TRUE(waitFor("loaded"));
    EXPECT_THAT(currentAssetURL(), ::testing::StartsWith("mirl-local-mpegts://asset/"));
    EXPECT_THAT(currentAssetURL(), ::testing::EndsWith("/media.ts"));
    // The MIME type is set on the options before the loader is tried, and goes with the asset the
    // loader makes.
    EXPECT_EQ(engine->currentItem()->asset()->options().overrideMIMEType, "video/mp2t");
    EXPECT_EQ(engine->localMPEGTSLoaderCount(), 1u);
    EXPECT_THAT(logText(),
                HasSubstr("presenting mislabeled local MPEG-TS through a .ts resource loader"));
    const double start = engine->currentTime();
    ASSERT_TRUE(waitUntil([&] { return engine->currentTime() > start + 0.3; }));

    // A reload serves the new item through the same loader (same route).
    const auto route = currentAssetURL();
    // Kept so that the wait below can tell when the rebuilt item has replaced this one.
    const auto item = engine->currentItem();
    const auto srt = scratch / "stream.srt";
    std::ofstream(srt) << "1\n00:00:00,500 --> 00:00:01,500\nHello\n";
    // Adding the subtitle is preparation; it is the removal below that makes the engine rebuild
    // its item.
    ASSERT_EQ(engine->addExternalSubtitle(srt.string()), 0);
    const double reloadedAt = engine->currentTime();
    engine->removeExternalSubtitle(srt.string());
    ASSERT_TRUE(waitUntil([&] { return engine->currentItem() != item; }));
    // The loaders are kept by media key, so the reload finds the existing one and gets the same
    // URL from it. The count stays at one for the same reason.
    EXPECT_EQ(currentAssetURL(), route);
    EXPECT_EQ(engine->localMPEGTSLoaderCount(), 1u);
    // The new item plays on from where the old one was, through the loader,
    // before the engine stops: a stop while it is still opening would test
    // whichever step the load had reached.
    ASSERT_TRUE(waitUntil(
        [&] { return !engine->isSeeking() && engine->currentTime() > reloadedAt + 0.3; }));
    EXPECT_FALSE(sawStatusStartingWith("Playback failed"));
    EXPECT_EQ(engine->localMPEGTSLoaderCount(), 1u);

    engine->stop();
    // The loaders are cancelled and forgotten within stop() itself, without waiting for the run
    // loop.
    EXPECT_EQ(engine->localMPEGTSLoaderCount(), 0u);
}

TEST_F(EngineLoadingTest, ATransportStreamTheLoaderCannotServeIsReadDirectly) {
    // A pipe under an MP4 name with transport packets waiting in it: the
    // sniff sees a stream, the loader refuses anything but a regular file.
    const auto fifo = scratch / "pipe.mp4";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opened for reading and writing, which on Linux does not wait for another end to be opened,
    // and which keeps a writer on the pipe while the engine sniffs it.
    const int writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    // 1128 bytes are six packets of 188, exactly what the sniff asks for. It fills its buffer,
    // finds the sync byte at 0, 188 and so on up to 940, and needs no further read.
    std::vector<std::uint8_t> packets(1128, 0x11);
    for (std::size_t at = 0; at < packets.size(); at += 188) packets[at] = 0x47;
    ASSERT_EQ(::write(writer, packets.data(), packets.size()),
              static_cast<ssize_t>(packets.size()));

    engine->load(fifo.string(), false, std::nullopt, std::nullopt);
    // The whole line is matched, prefix included, so the error's domain and code are checked as
    // well as the fallback.
    const std::string fallback =
        "AVPlayerEngine: local MPEG-TS resource loader failed "
        "domain=LocalMPEGTSResourceLoaderError code=0; falling back to direct file access";
    // Waits for the message or for an item, whichever comes first, so that a load which skipped
    // the loader fails on the checks below instead of running into the timeout.
    const bool fellBack = waitUntil(
        [&] { return logText().find(fallback) != std::string::npos || engine->currentItem(); });
    // End of input, so that a read of the pipe cannot block.
    ::close(writer);
    // Checked after the writer is closed, since a failing ASSERT returns at once and would leave
    // it open.
    ASSERT_TRUE(fellBack);
    EXPECT_THAT(logText(), HasSubstr(fallback));
    ASSERT_TRUE(waitUntil([&] { return engine->currentItem() != nullptr; }));
    const auto asset = engine->currentItem()->asset();
    // The asset names the pipe itself and not a loader route, which shows the direct read. The
    // MIME type override set before the loader failed still applies to it.
    EXPECT_EQ(asset->url(), fifo.string());
    EXPECT_EQ(asset->options().overrideMIMEType, "video/mp2t");
    // Looking the loader up inserts an empty slot under the key; the failure path erases it, so no
    // null loader is left to be cancelled later.
    EXPECT_EQ(engine->localMPEGTSLoaderCount(), 0u);
}

TEST_F(EngineLoadingTest, OnlyTransportStreamsUnderMP4NamesAreSniffedAsMislabeled) {
    // The filler 0x11 is never equal to the sync byte, so runs form only where a case puts them.
    // at() throws if a case names an offset beyond its size.
    const auto packets = [](std::size_t size, std::vector<std::size_t> syncAt) {
        std::vector<std::uint8_t> bytes(size, 0x11);
        for (auto at : syncAt) bytes.at(at) = 0x47;
        return bytes;
    };
    struct Case {
        std::string name;
        std::string fileName;
        std::vector<std::uint8_t> bytes;
        bool mislabeled;
    };
    // The sniff needs 564 bytes (3 x 188) and three sync bytes 188 apart, starting at an offset
    // from 0 to 187. With 563 bytes it refuses before looking, though all three syncs are there.
    // From 187 the run is 187, 375, 563, which still counts. In the gap case, 0 and 188 match but
    // 376 does not, so the run stops at two, and 564 lies beyond the last start offset.
    const std::vector<Case> cases = {
        {"three packets", "a.mp4", packets(564, {0, 188, 376}), true},
        {"upper-case extension", "a.MOV", packets(1128, {0, 188, 376}), true},
        {"m4v", "a.m4v", packets(1128, {0, 188, 376, 564, 752, 940}), true},
        {"one byte short of three packets", "a.mp4", packets(563, {0, 188, 376}), false},
        {"starting mid-packet", "a.mp4", packets(1128, {5, 193, 381}), true},
        {"last start offset", "a.mp4", packets(1128, {187, 375, 563}), true},
        {"two in a row then a gap", "a.mp4", packets(1128, {0, 188, 564, 752}), false},
        {"other extension", "a.mkv", packets(1128, {0, 188, 376}), false},
        {"no extension", "a", packets(1128, {0, 188, 376}), false},
        {"empty", "a.mp4", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = scratch / c.fileName;
        testing::writeFile(path, c.bytes);
        EXPECT_EQ(AVPlayerEngine::isMislabeledLocalMPEGTS(fileURL(path)), c.mislabeled);
        // Several cases use the name a.mp4, so each starts without the file of the one before.
        fs::remove(path);
    }
    EXPECT_FALSE(AVPlayerEngine::isMislabeledLocalMPEGTS(fileURL(scratch / "missing.mp4")));
    EXPECT_FALSE(AVPlayerEngine::isMislabeledLocalMPEGTS(fileURL(scratch)));
    // A pipe with nobody writing must not hold the main thread.
    const auto fifo = scratch / "pipe.mp4";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opened non-blocking, a pipe without a writer reads as end of file at once, so the sniff gets
    // 0 bytes and answers no.
    EXPECT_FALSE(AVPlayerEngine::isMislabeledLocalMPEGTS(fileURL(fifo)));
    // The name would qualify, but a URL that is not a file is turned down before anything is
    // opened.
    EXPECT_FALSE(AVPlayerEngine::isMislabeledLocalMPEGTS(MediaURL{"https://cdn.example/a.mp4"}));
    EXPECT_FALSE(AVPlayerEngine::isMislabeledLocalMPEGTS(fileURL(testMediaPath("basic.mp4"))));
}

// ---- asset options

TEST_F(EngineLoadingTest, OnlyAnEmptyUserAgentIsLeftForTheAssetToSend) {
    // An unset option and an empty one are different answers here: an empty user agent is itself
    // something to send, while an unset one leaves the choice to the asset.
    struct Case {
        std::string name;
        std::optional<std::string> userAgent, referrer;
        std::optional<std::string> option;
    };
    const std::vector<Case> cases = {
        {"nothing set", std::nullopt, std::nullopt, std::nullopt},
        {"an empty user agent", "", std::nullopt, ""},
        // The hand-off path carries these.
        {"a user agent", "Agent/1", std::nullopt, std::nullopt},
        {"a referrer beside an empty user agent", "", "https://site.example/", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both values are set in every pass, so nothing carries over from the case before.
        engine->setUserAgent(c.userAgent);
        engine->setReferrer(c.referrer);
        const auto options = engine->makeAssetOptions();
        // The last row shows that a referrer moves even the empty user agent to the hand-off path,
        // which leaves the option unset.
        EXPECT_EQ(options.userAgent, c.option);
        EXPECT_FALSE(options.overrideMIMEType);
        EXPECT_TRUE(options.httpHeaders.empty());
    }
    // Other headers alone take neither road: they are not sent.
    engine->setUserAgent(std::nullopt);
    engine->setReferrer(std::nullopt);
    // A lone extra header is not copied into the asset's options.
    engine->setHTTPHeader("X-Token", "t");
    EXPECT_TRUE(engine->makeAssetOptions().httpHeaders.empty());
}

// ---- media strings and keys

TEST_F(EngineLoadingTest, MediaStringsBecomeURLs) {
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    struct Case {
        std::string text;
        std::optional<std::string> url;
    };
    // Text with "://" is first taken as a URL as it stands, and percent-encoded if that fails. The
    // encoder lets "%" and "#" through, so %41 is not turned into %2541 and the fragment stays a
    // fragment, while the blank becomes %20. Text without "://" is a path: "~/" is replaced by the
    // home folder, and the file need not exist.
    const std::vector<Case> cases = {
        {"file:///media/a%20b.mp4", "file:///media/a%20b.mp4"},
        {"https://cdn.example/a b.mp4", "https://cdn.example/a%20b.mp4"},
        {"https://cdn.example/a%41 b.mp4#t=3", "https://cdn.example/a%41%20b.mp4#t=3"},
        {"/media/clip.mp4", "file:///media/clip.mp4"},
        {"~/clip.mp4", media_url::fileURL(home + "/clip.mp4")},
        {"media://host/not a url", "media://host/not%20a%20url"},
        // A host that decodes to blanks names no host.
        {"media://not a url", std::nullopt},
        {"://not a url", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto url = AVPlayerEngine::makeURL(c.text);
        // Compared as optional text, so "no URL" is an expected value like any other and a
        // mismatch shows the text that came out.
        EXPECT_EQ(url ? std::optional(url->absoluteString()) : std::nullopt, c.url);
    }
}

TEST_F(EngineLoadingTest, MediaKeysResolveLinksAndDotSegments) {
    const auto file = scratch / "clip.mp4";
    std::ofstream(file) << "x";
    fs::create_directories(scratch / "sub");
    fs::create_symlink(file, scratch / "link.mp4");
    // The other keys are compared with this one and not with the path's text, because resolving
    // links may also change the folders above the file.
    const auto key = AVPlayerEngine::localMediaKey(fileURL(file));
    EXPECT_EQ(AVPlayerEngine::localMediaKey(fileURL(scratch / "link.mp4")), key);
    EXPECT_EQ(AVPlayerEngine::localMediaKey(fileURL(scratch / "sub" / ".." / "clip.mp4")), key);
    // For a plain file, the key used for prepared readers is the same as the local one.
    EXPECT_EQ(AVPlayerEngine::encryptedMediaKey(fileURL(file)), key);
}

// ---- prepared readers

TEST_F(EngineLoadingTest, APreparedReaderCountsOnlyForItsOwnFile) {
    const auto container = makeContainer();
    const auto link = scratch / "link.mirl";
    fs::create_symlink(container, link);

    engine->prepareEncryptedMedia(unlock(container), fileURL(container));
    // Asking does not use the reader up; a successful check leaves the entry in place.
    EXPECT_TRUE(engine->hasPreparedEncryptedMedia(fileURL(container)));
    // Same key through the link, but not the reader's file: forgotten.
    EXPECT_FALSE(engine->hasPreparedEncryptedMedia(fileURL(link)));
    // The question asked through the link erased the entry both paths share, so the container's
    // own path now finds nothing either.
    EXPECT_FALSE(engine->hasPreparedEncryptedMedia(fileURL(container)));

    engine->prepareEncryptedMedia(unlock(container), fileURL(container));
    // Another file now at the container's path.
    fs::rename(container, scratch / "moved.mirl");
    // Seals a new file at the old path. The key is unchanged, but the prepared reader belongs to
    // the file that was moved away, so it must no longer count.
    makeContainer();
    EXPECT_FALSE(engine->hasPreparedEncryptedMedia(fileURL(container)));
    // The first question erased the stale entry and this one finds none: the answer is the same
    // for a different reason.
    EXPECT_FALSE(engine->hasPreparedEncryptedMedia(fileURL(container)));

    // Stopping forgets every unlock that was not used.
    engine->prepareEncryptedMedia(unlock(container), fileURL(container));
    // Nothing was loaded here, so the prepared entry has to be dropped by stop() itself and not by
    // a load that used it.
    engine->stop();
    EXPECT_FALSE(engine->hasPreparedEncryptedMedia(fileURL(container)));
}

// ---- switching the playing media

TEST_F(EngineLoadingTest, APlayingPlainFileIsAdoptedAsItsContainer) {
    const auto plain = scratch / "clip.mp4";
    fs::copy_file(testMediaPath("basic.mp4"), plain);
    engine->load(fileURL(plain), true, std::nullopt, std::nullopt);
    // Still loading: nothing to adopt yet.
    EXPECT_FALSE(engine->canAdoptCurrentLocalMedia(fileURL(plain)));
    ASSERT_TRUE(waitFor("loaded"));
    // Adopting needs an item that is ready to play and a current file whose key matches the
    // expected one.
    EXPECT_TRUE(engine->canAdoptCurrentLocalMedia(fileURL(plain)));
    EXPECT_FALSE(engine->canAdoptCurrentLocalMedia(fileURL(scratch / "other.mp4")));

    const auto container = makeContainer();
    auto reader = unlock(container);
    // A refusal comes before any state is touched, and the call is given a copy of the shared
    // pointer, so the same reader can be used for the real adoption below.
    EXPECT_FALSE(engine->adoptCurrentLocalMediaAsEncrypted(fileURL(scratch / "other.mp4"),
                                                           fileURL(container), reader));
    EXPECT_FALSE(engine->isEncryptedMediaLoaded());

    // A second reader is prepared on purpose, to show that adopting clears the table entry for the
    // container.
    engine->prepareEncryptedMedia(unlock(container), fileURL(container));
    const auto item = engine->currentItem();
    const auto paths = count("path");
    ASSERT_TRUE(
        engine->adoptCurrentLocalMediaAsEncrypted(fileURL(plain), fileURL(container), reader));
    EXPECT_EQ(count("path"), paths + 1);
    EXPECT_TRUE(engine->isEncryptedMediaLoaded());
    EXPECT_EQ(engine->currentPath(), container.string());
    // The same item goes on playing the plain file; what changes is the name the engine gives it
    // and the reader it holds.
    EXPECT_EQ(engine->currentItem(), item);
    // The reader handed to the call is the one kept, not the one prepared under the same URL.
    EXPECT_EQ(engine->authenticatedReaderForCurrentEncryptedMedia(fileURL(container)), reader);
    EXPECT_FALSE(engine->hasPreparedEncryptedMedia(fileURL(container)));
    const double at = engine->currentTime();
    ASSERT_TRUE(waitUntil([&] { return engine->currentTime() > at + 0.2; }));
}

TEST_F(EngineLoadingTest, ARestorationIsStagedThenRolledBackOrCommitted) {
    const auto container = makeContainer();
    // No file is ever created at this path: staging, rolling back and committing change what the
    // engine says it plays and do not open the restored file.
    const auto restored = scratch / "clip.mp4";
    playContainer(container);
    ASSERT_TRUE(waitFor("loaded"));
    const auto before = engine->currentMedia();
    const auto item = engine->currentItem();

    // Refused because no authenticated reader is given out for a container other than the loaded
    // one. The second refusal is for a URL that does not name an encrypted container at all.
    EXPECT_FALSE(engine->stageCurrentEncryptedMediaRestoration(fileURL(scratch / "other.mirl"),
                                                               fileURL(restored)));
    EXPECT_FALSE(
        engine->stageCurrentEncryptedMediaRestoration(fileURL(restored), fileURL(restored)));

    const auto paths = count("path");
    auto token =
        engine->stageCurrentEncryptedMediaRestoration(fileURL(container), fileURL(restored));
    ASSERT_TRUE(token);
    EXPECT_EQ(token->encryptedURL, fileURL(container));
    EXPECT_EQ(token->restoredURL, fileURL(restored));
    // The token keeps the media exactly as it was, so that a rollback puts back the original value
    // and not one rebuilt from the URL.
    EXPECT_EQ(token->originalMedia, *before);
    EXPECT_EQ(engine->currentPath(), restored.string());
    // The answer follows the current URL, so it turns false at the staging, although the item
    // still reads from the container.
    EXPECT_FALSE(engine->isEncryptedMediaLoaded());
    EXPECT_TRUE(engine->rollbackCurrentEncryptedMediaRestoration(*token));
    EXPECT_EQ(engine->currentMedia(), before);
    EXPECT_TRUE(engine->isEncryptedMediaLoaded());
    // Neither staging nor rolling back announces a path; the delegate hears of the change when it
    // is committed.
    EXPECT_EQ(count("path"), paths);
    // Rolled back already: the engine no longer names the restored file.
    EXPECT_FALSE(engine->rollbackCurrentEncryptedMediaRestoration(*token));

    // A second staging is possible because the rollback made the container the current media again
    // and the reader was never dropped.
    token = engine->stageCurrentEncryptedMediaRestoration(fileURL(container), fileURL(restored));
    ASSERT_TRUE(token);
    // Gives the commit an entry to clear: once the restoration is final, an unlock for the old
    // container must not linger.
    engine->prepareEncryptedMedia(unlock(container), fileURL(container));
    EXPECT_TRUE(engine->commitCurrentEncryptedMediaRestoration(*token));
    EXPECT_EQ(count("path"), paths + 1);
    EXPECT_FALSE(engine->isEncryptedMediaLoaded());
    EXPECT_EQ(engine->currentPath(), restored.string());
    EXPECT_FALSE(engine->hasPreparedEncryptedMedia(fileURL(container)));
    EXPECT_EQ(engine->currentItem(), item);
    // The state still matched the token, so the commit took its ordinary course and not the
    // repairing one.
    EXPECT_THAT(logText(), ::testing::Not(HasSubstr("repairing staged restoration state")));
    const double at = engine->currentTime();
    ASSERT_TRUE(waitUntil([&] { return engine->currentTime() > at + 0.2; }));
}

TEST_F(EngineLoadingTest, ACommitThatNoLongerMatchesIsRepairedAndLogged) {
    const auto container = makeContainer();
    const auto restored = scratch / "clip.mp4";
    // Built by hand with nothing loaded, so the engine has no current URL and the commit finds a
    // state that does not match the token.
    const PlaybackEngine::CurrentEncryptedMediaRestorationToken token{
        fileURL(container), fileURL(restored),
        AVMediaSource{container.string(), fileURL(container)}};
    const auto paths = count("path");
    // The commit reports success here too: it logs the mismatch, then sets the restored file as
    // the current media and announces it as in the ordinary case.
    EXPECT_TRUE(engine->commitCurrentEncryptedMediaRestoration(token));
    EXPECT_THAT(logText(), HasSubstr("AVPlayerEngine: repairing staged restoration state during "
                                     "non-failable commit"));
    EXPECT_EQ(engine->currentPath(), restored.string());
    EXPECT_EQ(count("path"), paths + 1);
}

}  // namespace
}  // namespace mirl
