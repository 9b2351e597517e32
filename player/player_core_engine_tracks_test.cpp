// A player's track information over its real controller and engine,
// playing generated clips with the null audio output.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/dispatch/run_loop.h"
#include "platform/media/testing/test_media.h"
#include "player/testing/engine_player_shell.h"
#include "player/testing/player_core_test_support.h"

namespace mirl::testing {
namespace {

namespace fs = std::filesystem;
using platform::dispatch::MainQueue;
using platform::dispatch::RunLoop;
using platform::media::testing::testMediaPath;
using TrackType = PlaybackTrack::TrackType;

class EngineTrackInfoTest : public PlayerCoreTest {
  protected:
    void SetUp() override {
        PlayerCoreTest::SetUp();
        // No test clock here: these tests wait for a running engine under a time limit instead of
        // advancing time by hand.
        MainQueue::setClock(nullptr);
        // The shell has to be in place before firstPlayer() is called, so that the player is made
        // over the real engine.
        PlayerCore::setShell(
            std::make_shared<EnginePlayerShell>(platform::media::PlayerAudio::null));
        player = &PlayerCore::firstPlayer();
        scratch = caseFolder("mirl-player-tracks-");
    }
    // The engine stops and the main queue drains before the folder goes, since a clip or subtitle
    // being played may lie in it.
    void TearDown() override {
        player->playback().engine().stop();
        RunLoop::runUntilIdle();
        fs::remove_all(scratch);
        PlayerCoreTest::TearDown();
    }
    // Asks the engine itself, not the player's copy in info(). The pointer form of any_cast gives
    // null for an empty or differently typed value, so a missing list counts as 0 tracks instead
    // of throwing.
    std::size_t engineTrackCount() const {
        const std::any node = player->playback().getNode("track-list");
        const auto* list = std::any_cast<std::vector<TrackEntry>>(&node);
        return list ? list->size() : 0;
    }
    // Opens a file, waits until the engine lists exactly the given number of tracks, then has the
    // player copy that list into its info. A wrong number runs into the 20 second limit. A failed
    // assertion here leaves only this helper, and the test goes on after it.
    void open(const std::string& path, std::size_t tracks) {
        player->info().setState(PlayerState::loading);
        ASSERT_GE(player->playback().command(PlaybackCommand::loadfile(), {path}, true,
                                             Logger::Level::debug),
                  0);
        ASSERT_TRUE(RunLoop::runUntil([&] { return engineTrackCount() == tracks; },
                                      std::chrono::seconds(20)))
            << path;
        player->getTrackInfo();
    }
    std::string writeSubtitle(const std::string& name) {
        const auto path = (scratch / name).string();
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before its path is handed out. The content is one SubRip cue whatever the name's
        // extension says.
        std::ofstream(path) << "1\n00:00:00,500 --> 00:00:02,000\nHello\n\n";
        return path;
    }
    // Counts the captured log lines at error level, which begin with "[e]".
    std::size_t errorLines() const {
        return static_cast<std::size_t>(std::count_if(
            lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("[e]"); }));
    }

    PlayerCore* player = nullptr;
    fs::path scratch;
};

TEST_F(EngineTrackInfoTest, WithNothingLoadedEveryListIsEmptyAndNothingIsWrong) {
    player->getTrackInfo();
    EXPECT_TRUE(player->info().videoTracks.empty());
    EXPECT_TRUE(player->info().audioTracks.empty());
    EXPECT_TRUE(player->info().subTracks.get().empty());
    // With no tracks at all the answer is unknown, which is kept apart from notAudio.
    EXPECT_EQ(player->checkCurrentMediaIsAudio(), PlayerCore::CurrentMediaIsAudioStatus::unknown);
    EXPECT_EQ(errorLines(), 0u);
    const auto devices = player->getAudioDevices();
    // The automatic device is offered even when no file is open.
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].description(), "[Auto] auto");
}

TEST_F(EngineTrackInfoTest, AMultiTrackClipFillsTheListsAndSelectionsFollow) {
    open(testMediaPath("multi.mp4"), 4);
    // A reference, so the checks after setTrack see the player's current values.
    const auto& info = player->info();
    // Ids run on across the kinds of track: the picture is 1, the two sounds 2 and 3, the subtitle
    // 4. The first subtitle is therefore not id 1.
    EXPECT_EQ(trackIds(info.videoTracks), (std::vector<std::int64_t>{1}));
    EXPECT_EQ(trackIds(info.audioTracks), (std::vector<std::int64_t>{2, 3}));
    EXPECT_EQ(trackIds(info.subTracks.get()), (std::vector<std::int64_t>{4}));
    EXPECT_EQ(info.audioTracks[1].lang(), "de");
    EXPECT_EQ(info.videoTracks[0].codec(), "avc1");
    EXPECT_EQ(player->checkCurrentMediaIsAudio(), PlayerCore::CurrentMediaIsAudioStatus::notAudio);
    EXPECT_EQ(errorLines(), 0u);

    player->setTrack(3, TrackType::audio);
    player->setTrack(4, TrackType::sub);
    EXPECT_EQ(info.aid.get(), 3);
    EXPECT_EQ(info.sid.get(), 4);
    // Choosing a sound and a subtitle leaves the picture's selection alone.
    EXPECT_EQ(info.vid.get(), 1);
    // 0 switches subtitles off.
    player->setTrack(0, TrackType::sub);
    EXPECT_EQ(info.sid.get(), 0);
}

TEST_F(EngineTrackInfoTest, AnExternalSubtitleIsAddedOnceAndThenReloadedAndSelected) {
    open(testMediaPath("multi.mp4"), 4);
    const auto path = writeSubtitle("movie.en.srt");
    player->loadExternalSubFile(file(path), false);
    player->getTrackInfo();
    // A copy taken now; later changes to the player's list do not show in it.
    const auto subs = player->info().subTracks.get();
    ASSERT_EQ(trackIds(subs), (std::vector<std::int64_t>{4, 5}));
    EXPECT_EQ(subs[1].externalFilename(), path);

    // The selection moves away to the built-in subtitle first. Only then does a 5 further down
    // prove that loading the file again selected it.
    player->setTrack(4, TrackType::sub);
    player->loadExternalSubFile(file(path), false);
    // Four tracks of the clip and one external file. Adding the file a second time would make 6.
    EXPECT_EQ(engineTrackCount(), 5u);
    EXPECT_EQ(player->info().sid.get(), 5);

    // Reloading everything keeps the external file selected.
    player->reloadAllSubs();
    EXPECT_EQ(trackIds(player->info().subTracks.get()), (std::vector<std::int64_t>{4, 5}));
    EXPECT_EQ(player->info().sid.get(), 5);
    EXPECT_EQ(errorLines(), 0u);
}

TEST_F(EngineTrackInfoTest, ASubtitleFileTheEngineRefusesIsReported) {
    open(testMediaPath("multi.mp4"), 4);
    // The engine reads no ASS subtitles.
    player->loadExternalSubFile(file(writeSubtitle("styled.ass")), false);
    // The refused file leaves no entry behind, so the clip's own four tracks remain.
    EXPECT_EQ(engineTrackCount(), 4u);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.starts_with("[e] Unsupported sub: ");
    }));
    // A reference, so the wait below sees lines added while the queue runs.
    auto& transcript = static_cast<RecordingPlayerShell&>(PlayerCore::shell()).transcript;
    // The alert need not be there when loadExternalSubFile returns, so it is waited for, unlike
    // the log line checked above.
    ASSERT_TRUE(RunLoop::runUntil(
        [&] {
            return std::find(transcript.begin(), transcript.end(),
                             "shell: alert unsupported_sub") != transcript.end();
        },
        std::chrono::seconds(5)));
}

TEST_F(EngineTrackInfoTest, TheTracksShownChosenAreTheTracksThatPlay) {
    // The clip's only audio is track 2 (its picture is 1): that is the
    // audio shown as chosen, marked in the list, with its stream's figures.
    open(testMediaPath("basic.mp4"), 2);
    player->getSelectedTracks();
    auto& info = player->info();
    EXPECT_EQ(info.vid.get(), 1);
    EXPECT_EQ(info.aid.get(), 2);
    // 0 stands for no track of that kind, as this clip has no subtitle.
    EXPECT_EQ(info.sid.get(), 0);
    ASSERT_EQ(info.audioTracks.size(), 1u);
    EXPECT_TRUE(info.audioTracks[0].isSelected());
    // Codec, channels and sample rate of the stream. A whole number of kHz has no decimals, while
    // the 44.1 kHz file further down keeps its one.
    EXPECT_EQ(info.audioTracks[0].infoString(), "mp4a, 2ch, 48kHz");
    // Must hold before the result is dereferenced on the next line.
    ASSERT_TRUE(info.currentTrack(TrackType::audio));
    EXPECT_EQ(info.currentTrack(TrackType::audio)->id(), 2);

    // Mono at 44.1 kHz, alone in its file.
    player->playback().engine().stop();
    RunLoop::runUntilIdle();
    open(testMediaPath("audio.m4a"), 1);
    player->getSelectedTracks();
    // Ids start over with each file: without a picture the sound is track 1, and the picture
    // chosen for the previous clip must not linger.
    EXPECT_EQ(info.vid.get(), 0);
    EXPECT_EQ(info.aid.get(), 1);
    ASSERT_EQ(info.audioTracks.size(), 1u);
    EXPECT_TRUE(info.audioTracks[0].isSelected());
    EXPECT_EQ(info.audioTracks[0].infoString(), "mp4a, 1ch, 44.1kHz");
}

TEST_F(EngineTrackInfoTest, AnAutoLoadedSubtitleIsTheChosenSubtitle) {
    // A subtitle beside the video, under its name: the player finds it
    // itself once the file has loaded.
    const auto video = scratch / "clip.mp4";
    // The clip is copied into the test's own folder so that a subtitle of the same base name,
    // clip.srt for clip.mp4, can lie beside it.
    fs::copy_file(testMediaPath("basic.mp4"), video);
    const auto subtitle = writeSubtitle("clip.srt");
    auto& window =
        *static_cast<RecordingPlayerShell&>(PlayerCore::shell()).windows.at(player->playerNumber());
    window.isLoaded = true;
    // Two tracks are the clip's own; the subtitle comes as a third, after the load.
    open(video.string(), 2);
    ASSERT_TRUE(
        RunLoop::runUntil([&] { return engineTrackCount() == 3; }, std::chrono::seconds(20)));
    // Being listed and being chosen are waited for separately, as the selection may reach the
    // player's info later than the track reaches the engine's list.
    ASSERT_TRUE(
        RunLoop::runUntil([&] { return player->info().sid.get() == 3; }, std::chrono::seconds(5)));
    const auto current = player->info().currentTrack(TrackType::sub);
    ASSERT_TRUE(current);
    EXPECT_EQ(current->externalFilename(), subtitle);
    // Cycling from it goes round to it again: it is the only subtitle.
    player->playback().command(PlaybackCommand::cycle(), {"sub"}, true, Logger::Level::debug);
    ASSERT_TRUE(RunLoop::runUntil(
        [&] {
            // The OSD message is the proof that the cycle took place. The chosen id was 3
            // beforehand, so looking at it alone would show nothing.
            return std::any_of(window.osdMessages.begin(), window.osdMessages.end(),
                               [](const OSDMessage& m) {
                                   return m.kind == OSDMessage::Kind::track && m.trackInfo &&
                                          m.trackInfo->id() == 3;
                               });
        },
        std::chrono::seconds(5)));
    EXPECT_EQ(player->info().sid.get(), 3);
}

}  // namespace
}  // namespace mirl::testing
