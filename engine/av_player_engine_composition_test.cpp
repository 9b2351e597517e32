// Video with a separate audio stream: merged into one item, or played alone
// with the player told why.
#include <gmock/gmock.h>

#include <cstdlib>

#include "engine/av_player_engine_test_support.h"

namespace mirl {
namespace {

namespace fs = std::filesystem;
namespace media = platform::media;

class CompositionTest : public testing::EngineFixture {
  protected:
    static void SetUpTestSuite() {
        folder =
            fs::temp_directory_path() / ("mirl-engine-composition-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        // The picture of the test clip without its sound.
        const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y -i '" +
                                    clip("basic.mp4") + "' -an -c copy '" + videoOnly().string() +
                                    "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    static void TearDownTestSuite() { fs::remove_all(folder); }
    static fs::path videoOnly() { return folder / "video-only.mp4"; }

    void SetUp() override {
        EngineFixture::SetUp();
        engine = makeRealEngine();
    }

    // Loads the video with the audio beside it and waits until it is ready.
    void open(const std::string& video, std::optional<std::string> audio) {
        engine->load(video, false, std::nullopt, std::move(audio));
        ASSERT_TRUE(waitFor("loaded")) << video;
        ASSERT_TRUE(waitFor("track-list"));
    }
    std::vector<std::string> trackTypes() const {
        std::vector<std::string> types;
        for (const auto& entry : engine->trackList()) {
            types.push_back(std::any_cast<std::string>(entry.at("type")));
        }
        return types;
    }
    std::shared_ptr<media::Composition> composition() const {
        return engine->currentItem() ? engine->currentItem()->composition() : nullptr;
    }

    static inline fs::path folder;
};

TEST_F(CompositionTest, VideoWithoutSoundAndSeparateAudioPlayAsOneItem) {
    open(videoOnly().string(), clip("audio.m4a"));
    const auto merged = composition();
    ASSERT_TRUE(merged);
    ASSERT_TRUE(merged->video());
    ASSERT_TRUE(merged->audio());
    EXPECT_EQ(merged->video()->asset->url(), videoOnly().string());
    EXPECT_EQ(merged->audio()->asset->url(), clip("audio.m4a"));
    EXPECT_THAT(trackTypes(), ::testing::ElementsAre("video", "audio"));
    EXPECT_EQ(count("compose-failed"), 0u);
    EXPECT_EQ(engine->attachedAudioURL(), clip("audio.m4a"));
    // The picture lasts 4 s, the sound 3 s: the item lasts as the longer.
    EXPECT_NEAR(engine->duration(), 4.0, 0.1);

    // It plays: time moves on, and the sound goes out (the video file has none).
    engine->setPaused(false);
    EXPECT_TRUE(waitUntil([&] { return engine->currentTime() > 0.5; }));
    EXPECT_EQ(engine->avPlayer().statistics().audioOutput, "null");
}

TEST_F(CompositionTest, TheMergedLengthFollowsTheStreams) {
    struct Case {
        const char* name;
        std::string video;
        std::string audio;
        bool hasVideo, hasAudio;
        double duration;
    };
    const std::vector<Case> cases = {
        // Audio longer than the picture: the item lasts as long as the audio.
        {"longer audio", videoOnly().string(), clip("long.mp4"), true, true, 10.0},
        // A separate stream without sound leaves the picture alone.
        {"audio file without sound", clip("basic.mp4"), videoOnly().string(), true, false, 4.0},
        // An audio text that is no URL: the video file's own sound.
        {"no usable audio URL", clip("basic.mp4"), "", true, true, 4.0},
        // No picture in the video file: the sound alone.
        {"video file without picture", clip("audio.m4a"), clip("basic.mp4"), false, true, 4.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delegate->events.clear();
        open(c.video, c.audio);
        const auto merged = composition();
        ASSERT_TRUE(merged);
        EXPECT_EQ(merged->video().has_value(), c.hasVideo);
        EXPECT_EQ(merged->audio().has_value(), c.hasAudio);
        EXPECT_NEAR(merged->duration().seconds(), c.duration, 0.15);
        EXPECT_EQ(count("compose-failed"), 0u);
    }
}

TEST_F(CompositionTest, AnUnreadableAudioStreamFallsBackToTheVideoAlone) {
    engine->load(videoOnly().string(), false, std::nullopt, clip("garbage.bin"));
    ASSERT_TRUE(waitFor("loaded"));
    EXPECT_EQ(count("compose-failed"), 1u);
    EXPECT_FALSE(engine->attachedAudioURL());
    ASSERT_TRUE(engine->currentItem());
    EXPECT_FALSE(engine->currentItem()->composition());
    EXPECT_TRUE(logged("AVPlayerEngine composition failed domain="));
    EXPECT_TRUE(logged("AVPlayerEngine: DASH compose failed for "));
    // The log names the file only in its privacy-safe form.
    EXPECT_FALSE(logged(videoOnly().string()));
    // The failure is told once, before the video's own load is reported.
    const auto failed =
        std::find(delegate->events.begin(), delegate->events.end(), "compose-failed");
    const auto loaded = std::find(delegate->events.begin(), delegate->events.end(), "loaded");
    EXPECT_LT(failed, loaded);
}

TEST_F(CompositionTest, AStreamingPlaylistIsNeverMerged) {
    engine->load(clip("hls/index.m3u8"), false, std::nullopt, clip("audio.m4a"));
    ASSERT_TRUE(waitFor("loaded"));
    EXPECT_EQ(count("compose-failed"), 1u);
    EXPECT_FALSE(engine->attachedAudioURL());
    EXPECT_FALSE(engine->currentItem()->composition());
    EXPECT_TRUE(logged("AVPlayerEngine: skipping separate audio merge for HLS "));
}

TEST_F(CompositionTest, AddingAudioToAPlayingFileReloadsItMergedAtThePosition) {
    open(videoOnly().string(), std::nullopt);
    ASSERT_FALSE(composition());
    engine->seek(1.0, true, nullptr);
    ASSERT_TRUE(waitFor("restart"));
    const auto mark = delegate->events.size();

    engine->attachExternalAudio(clip("audio.m4a"));
    ASSERT_TRUE(waitUntil([&] { return composition() != nullptr; }));
    ASSERT_TRUE(waitFor("restart", 2));
    EXPECT_TRUE(composition()->audio());
    EXPECT_NEAR(engine->currentTime(), 1.0, 0.05);
    // A reload is no new file.
    for (const auto& e : eventsSince(mark)) EXPECT_FALSE(e.starts_with("start ")) << e;
}

TEST_F(CompositionTest, AudioThatCannotBeAddedIsReportedAndTheFilePlaysOn) {
    open(videoOnly().string(), std::nullopt);
    const auto item = engine->currentItem();
    engine->attachExternalAudio(clip("garbage.bin"));
    ASSERT_TRUE(waitFor("compose-failed"));
    drain();
    EXPECT_EQ(engine->currentItem(), item);
    EXPECT_FALSE(engine->attachedAudioURL());
    EXPECT_TRUE(logged("; keeping the current item"));
}

}  // namespace
}  // namespace mirl
