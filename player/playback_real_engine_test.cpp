// The command and property language, the engine's reports and the resume
// positions, over the real engine on generated clips (null audio output).
#include <gmock/gmock.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "encrypted-media/encrypted_media_format.h"
#include "encrypted-media/encrypted_media_reader.h"
#include "encrypted-media/encrypted_media_test_support.h"
#include "foundation/media_url.h"
#include "foundation/utility_directories.h"
#include "foundation/video_time.h"
#include "platform/media/testing/loopback_http_server.h"
#include "player/testing/forty_five_second_clip.h"
#include "player/testing/real_engine_controller_test.h"
#include "subtitles/subtitle_support.h"

namespace mirl::testing {
namespace {

namespace fs = std::filesystem;
using platform::dispatch::MainQueue;
using platform::dispatch::RunLoop;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsSubsetOf;
using ::testing::Not;

// Draws nothing but reads the file it is given the way the real overlay
// does, and keeps the text of every cue it was asked to lay out, in order.
class CueRecordingOverlay final : public SubtitleOverlay {
  public:
    void load(const std::string& path, std::optional<double> delayOverride, bool) override {
        loaded.push_back(path);
        cues_ = SubtitleSupport::parseSubtitleFile(path, delayOverride.value_or(delay));
    }
    void clear() override {
        cues_.clear();
        ++clears;
    }
    void update(double t, const CGRect&) override {
        const auto* cue = SubtitleSupport::activeCue(cues_, t);
        if (cue && (shown.empty() || shown.back() != cue->text)) shown.push_back(cue->text);
    }
    std::optional<CGRect> hostBounds() const override { return CGRect(0, 0, 640, 360); }

    std::vector<std::string> loaded;
    std::vector<std::string> shown;
    int clears = 0;

  private:
    std::vector<SubtitleSupport::Cue> cues_;
};

// Stands between the engine and the controller: keeps every report with what
// the engine held at that moment, then hands it on.
class ReportTap final : public AVPlayerEngineDelegate {
  public:
    struct Report {
        std::string call;
        std::size_t tracks;
        double duration;
    };
    ReportTap(const std::shared_ptr<PlaybackController>& controller, AVPlayerEngine& engine)
        : controller_(controller), engine_(engine) {}

    void engineDidStartFile(const std::string& path) override {
        keep("start " + path);
        if (auto c = controller_.lock()) c->engineDidStartFile(path);
    }
    void engineDidLoadFile() override {
        keep("loaded");
        if (auto c = controller_.lock()) c->engineDidLoadFile();
    }
    void engineDidShowFirstPicture() override {
        if (auto c = controller_.lock()) c->engineDidShowFirstPicture();
    }
    void engineReadyToPlayAfterLoad() override {
        keep("ready-again");
        if (auto c = controller_.lock()) c->engineReadyToPlayAfterLoad();
    }
    void engineHandoffAudioComposeFailed() override {
        keep("compose-failed");
        if (auto c = controller_.lock()) c->engineHandoffAudioComposeFailed();
    }
    void engineDidSeek() override {
        keep("seek");
        if (auto c = controller_.lock()) c->engineDidSeek();
    }
    void engineSubtitleStatus(const std::string& status) override {
        keep("status " + status);
        if (auto c = controller_.lock()) c->engineSubtitleStatus(status);
    }
    void engineDidPlaybackRestart() override {
        keep("restart");
        if (auto c = controller_.lock()) c->engineDidPlaybackRestart();
    }
    void engineDidShutdown() override {
        keep("shutdown");
        if (auto c = controller_.lock()) c->engineDidShutdown();
    }
    void engineDidEndFile(bool dueToStop) override {
        keep("end");
        if (auto c = controller_.lock()) c->engineDidEndFile(dueToStop);
    }
    void enginePropertyChanged(const std::string& name) override {
        keep(name);
        if (auto c = controller_.lock()) c->enginePropertyChanged(name);
    }

    // The reports after the last start of `path`.
    std::vector<Report> since(const std::string& path) const {
        const auto start = std::find_if(reports.rbegin(), reports.rend(),
                                        [&](const Report& r) { return r.call == "start " + path; });
        if (start == reports.rend()) return {};
        return {start.base(), reports.end()};
    }

    std::vector<Report> reports;

  private:
    void keep(std::string call) {
        reports.push_back({std::move(call), engine_.trackList().size(), engine_.duration()});
    }

    std::weak_ptr<PlaybackController> controller_;
    AVPlayerEngine& engine_;
};

class RealEngineTest : public RealEngineControllerTest {
  protected:
    void SetUp() override {
        RealEngineControllerTest::SetUp();
        overlay = std::make_shared<CueRecordingOverlay>();
        realEngine->setExternalSubtitleOverlay(overlay);
    }

    // Opens a clip paused and waits until its track list is in.
    void openPaused(const std::string& path, std::size_t tracks) {
        open(path, true);
        ASSERT_TRUE(waitFor("fileLoaded", count("fileLoaded") + 1)) << path;
        ASSERT_TRUE(RunLoop::runUntil([&] { return realEngine->trackList().size() == tracks; },
                                      std::chrono::seconds(10)))
            << path;
        drain();
    }
    // Runs a seek command and waits until playback restarted after it.
    void seekAndWait(const std::vector<std::optional<std::string>>& args) {
        const auto restarts = count("playbackRestarted");
        ASSERT_EQ(run("seek", args), 0);
        ASSERT_TRUE(waitFor("playbackRestarted", restarts + 1));
    }
    std::string writeFile(const std::string& name, const std::string& text) {
        const auto path = (scratch / name).string();
        std::ofstream(path) << text;
        return path;
    }
    std::vector<std::int64_t> ids(const std::string& type) const {
        std::vector<std::int64_t> result;
        for (const auto& entry : realEngine->trackList()) {
            const auto* t = std::any_cast<std::string>(&entry.at("type"));
            if (t && *t == type) result.push_back(nodeValueAsInt(entry.at("id")));
        }
        return result;
    }
    std::optional<std::int32_t> selectedStream(platform::media::MediaCharacteristic c) const {
        const auto option = realEngine->currentItem()->selectedMediaOption(c);
        if (!option) return std::nullopt;
        return option->trackId;
    }

    // Puts a tap between the engine and the controller.
    ReportTap& tap() {
        if (!tap_) {
            tap_ = std::make_shared<ReportTap>(controller, *realEngine);
            realEngine->setDelegate(tap_);
        }
        return *tap_;
    }

    std::shared_ptr<CueRecordingOverlay> overlay;

  private:
    std::shared_ptr<ReportTap> tap_;
};

// True when `expected` occurs in `calls` in this order, other calls between.
bool inOrder(const std::vector<std::string>& calls, const std::vector<std::string>& expected) {
    auto at = calls.begin();
    for (const auto& call : expected) {
        at = std::find(at, calls.end(), call);
        if (at == calls.end()) return false;
        ++at;
    }
    return true;
}

std::string contents(const fs::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

constexpr const char* kOneCue = "1\n00:00:00,300 --> 00:00:01,200\nHello from the file\n";

// ---- the command table

// One row: a command line and its result, and what the engine shows after it
// (rows run in order on one loaded clip, each seeing what the earlier left).
struct Row {
    std::string line;
    std::int32_t result;
    std::function<void(AVPlayerEngine&)> after;
};

TEST_F(RealEngineTest, EveryCommandAnswersAsItsRowSays) {
    openPaused(clip("multi.mp4"), 4);
    const auto srt = writeFile("extra.srt", kOneCue);
    const auto noTimeChange = [at = realEngine->currentTime()](AVPlayerEngine& e) {
        EXPECT_DOUBLE_EQ(e.currentTime(), at);
    };
    const std::vector<Row> rows = {
        {"loadfile", -1, nullptr},
        {"seek", -1, noTimeChange},
        {"seek ten", 0, noTimeChange},
        {"set pause", 0, [](AVPlayerEngine& e) { EXPECT_TRUE(e.isPausedFlag()); }},
        {"set loop-file inf", 0, [](AVPlayerEngine& e) { EXPECT_EQ(e.loopFile(), "inf"); }},
        {"set loop-file no", 0, [](AVPlayerEngine& e) { EXPECT_EQ(e.loopFile(), "no"); }},
        {"add", 0, nullptr},
        {"add volume 5", 0, [](AVPlayerEngine& e) { EXPECT_FLOAT_EQ(e.volume(), 1.0f); }},
        {"add sub-delay 0.25", 0, [](AVPlayerEngine& e) { EXPECT_DOUBLE_EQ(e.subDelay(), 0.25); }},
        {"add sub-delay x", -1, [](AVPlayerEngine& e) { EXPECT_DOUBLE_EQ(e.subDelay(), 0.25); }},
        {"add sub-delay -0.25", 0, [](AVPlayerEngine& e) { EXPECT_DOUBLE_EQ(e.subDelay(), 0); }},
        {"add sub-scale 0.5", 0, [](AVPlayerEngine& e) { EXPECT_DOUBLE_EQ(e.subScale(), 1.5); }},
        {"add sub-scale -0.5", 0, [](AVPlayerEngine& e) { EXPECT_DOUBLE_EQ(e.subScale(), 1.0); }},
        {"ab-loop", 0, [](AVPlayerEngine& e) { EXPECT_EQ(e.abLoopState(), 1); }},
        {"ab-loop", 0, [](AVPlayerEngine& e) { EXPECT_EQ(e.abLoopState(), 2); }},
        {"ab-loop", 0, [](AVPlayerEngine& e) { EXPECT_EQ(e.abLoopState(), 0); }},
        // Loop points as an input binding sends them: text that spells a number.
        {"set ab-loop-a 1", 0,
         [](AVPlayerEngine& e) {
             EXPECT_DOUBLE_EQ(e.abLoopA(), 1);
             EXPECT_EQ(e.abLoopState(), 1);
         }},
        {"set ab-loop-b 2.5", 0,
         [](AVPlayerEngine& e) {
             EXPECT_DOUBLE_EQ(e.abLoopB(), 2.5);
             EXPECT_EQ(e.abLoopState(), 2);
         }},
        {"set ab-loop-b soon", -1, [](AVPlayerEngine& e) { EXPECT_DOUBLE_EQ(e.abLoopB(), 2.5); }},
        {"ab-loop", 0, [](AVPlayerEngine& e) { EXPECT_EQ(e.abLoopState(), 0); }},
        {"cycle", -1, nullptr},
        {"cycle brightness", -1, nullptr},
        {"cycle speed", 0, [](AVPlayerEngine& e) { EXPECT_FLOAT_EQ(e.playbackRate(), 2.0f); }},
        {"add speed -0.75", 0, [](AVPlayerEngine& e) { EXPECT_FLOAT_EQ(e.playbackRate(), 1.25f); }},
        {"multiply speed 0.8", 0,
         [](AVPlayerEngine& e) { EXPECT_FLOAT_EQ(e.playbackRate(), 1.0f); }},
        {"add sub-pos -1", 0, [](AVPlayerEngine& e) { EXPECT_DOUBLE_EQ(e.subPos(), 99); }},
        {"add sub-pos 1", 0, [](AVPlayerEngine& e) { EXPECT_DOUBLE_EQ(e.subPos(), 100); }},
        {"cycle audio", 0, [](AVPlayerEngine& e) { EXPECT_EQ(e.selectedAid(), 3); }},
        {"cycle audio down", 0, [](AVPlayerEngine& e) { EXPECT_EQ(e.selectedAid(), 2); }},
        {"cycle sub", 0, [](AVPlayerEngine& e) { EXPECT_EQ(e.selectedSid(), 4); }},
        {"cycle sub-visibility", 0, [](AVPlayerEngine& e) { EXPECT_FALSE(e.subVisible()); }},
        {"cycle sub-visibility", 0, [](AVPlayerEngine& e) { EXPECT_TRUE(e.subVisible()); }},
        {"cycle secondary-sub-visibility", 0,
         [](AVPlayerEngine& e) { EXPECT_FALSE(e.secondSubVisible()); }},
        {"sub-add", -1, nullptr},
        {"sub-add " + (scratch / "styled.ass").string(), -1,
         [](AVPlayerEngine& e) { EXPECT_EQ(e.trackList().size(), 4u); }},
        {"sub-add " + srt, 0, [](AVPlayerEngine& e) { EXPECT_EQ(e.trackList().size(), 5u); }},
        {"sub-step", -1, nullptr},
        {"sub-step 1.5", -1, nullptr},
        {"sub-step 99999999999999999999", -1, nullptr},
        {"sub-reload", 0, nullptr},
        {"sub-reload 99", 0, nullptr},
        // The embedded subtitle has no file to reload or remove.
        {"sub-reload 4", 0, nullptr},
        {"sub-reload 5", 0, [](AVPlayerEngine& e) { EXPECT_EQ(e.trackList().size(), 5u); }},
        {"sub-remove", -1, nullptr},
        {"sub-remove x", -1, nullptr},
        {"sub-remove 99", -1, nullptr},
        {"sub-remove 4", -1, nullptr},
        {"video-add " + clip("basic.mp4"), -1, nullptr},
        {"audio-add", -1, nullptr},
        {"vf add scale", -1, nullptr},
        {"af", -1, nullptr},
        {"Seek 10", -1, nullptr},
        {"playlist-next", -1, nullptr},
        // Privacy mode is on: nothing is written, and that is no failure.
        {"write-watch-later-config", 0, nullptr},
        {"delete-watch-later-config", 0, nullptr},
        {"delete-watch-later-config ../escape", -1, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(controller->command(row.line, Level::debug), row.result);
        if (row.after) row.after(*realEngine);
    }
    drain();
    // None of it ended or broke the file.
    EXPECT_EQ(count("fileEnded(false)"), 0u);
    EXPECT_THAT(player.calls, Not(Contains(HasSubstr("Playback failed"))));
    EXPECT_FALSE(realEngine->isIdle());
    EXPECT_TRUE(logged("[w] Unsupported legacy command: playlist-next"));
    EXPECT_TRUE(logged("[w] cycle brightness not supported with AVPlayer"));
}

TEST_F(RealEngineTest, TransportCommandsMoveThePlayingClip) {
    openPaused(clip("long.mp4"), 2);
    seekAndWait({"2", "absolute+exact"});
    EXPECT_NEAR(realEngine->currentTime(), 2.0, 0.01);
    seekAndWait({"1.5", "relative+exact"});
    EXPECT_NEAR(realEngine->currentTime(), 3.5, 0.01);
    seekAndWait({"-1", "relative+exact"});
    EXPECT_NEAR(realEngine->currentTime(), 2.5, 0.01);
    // A mode with "%" is a share of the duration; without "exact" the seek
    // lands on the next keyframe (every 2 s).
    seekAndWait({"50", "absolute%"});
    EXPECT_NEAR(realEngine->currentTime(), 6.0, 0.01);
    seekAndWait({"60", "absolute%+exact"});
    EXPECT_NEAR(realEngine->currentTime(), 6.0, 0.01);
    // Before the duration is known the player sends percent seeks as
    // seconds: this mode has no "%".
    seekAndWait({"7", "absolute-percent+exact"});
    EXPECT_NEAR(realEngine->currentTime(), 7.0, 0.01);
    // Far past either end: clamped into the clip.
    seekAndWait({"-100", "relative+exact"});
    EXPECT_NEAR(realEngine->currentTime(), 0.0, 0.05);

    run("stop");
    drain();
    EXPECT_TRUE(realEngine->isIdle());
    EXPECT_EQ(count("fileEnded(true)"), 1u);
    ASSERT_EQ(run("quit"), 0);
    drain();
    EXPECT_EQ(count("playbackHasShutdown"), 2u);
    EXPECT_EQ(realEngine->currentPath(), std::nullopt);
}

// ---- properties

TEST_F(RealEngineTest, AKeyframeSeekShowsTheKeyframeBeyondItsTargetInItsDirection) {
    // long.mp4 has a keyframe every 2 s. Landing on the keyframe itself, not
    // on a picture decoded forward from it, is what keeps such a seek cheap.
    openPaused(clip("long.mp4"), 2);
    const struct {
        std::string value, mode;
        double lands;
    } rows[] = {
        {"3", "absolute", 4.0},   {"7", "absolute", 8.0}, {"-3", "relative", 4.0},
        {"1", "relative", 6.0},   {"2", "absolute", 2.0}, {"-0.5", "relative", 0.0},
        {"30", "absolute%", 4.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mode + " " + row.value);
        seekAndWait({row.value, row.mode});
        EXPECT_NEAR(realEngine->currentTime(), row.lands, 0.01);
    }
}

TEST_F(RealEngineTest, PropertiesReachTheEngineAndReadBackFromIt) {
    openPaused(clip("multi.mp4"), 4);
    player.listenTo("volume");
    player.listenTo("no-such-property");

    controller->setDouble("volume", 50, Level::debug);
    EXPECT_FLOAT_EQ(realEngine->avPlayer().volume(), 0.5f);
    controller->setFlag("mute", true, Level::debug);
    EXPECT_TRUE(realEngine->avPlayer().isMuted());
    EXPECT_TRUE(controller->getFlag("mute"));
    controller->setDouble("speed", 1.5, Level::debug);
    EXPECT_FLOAT_EQ(realEngine->playbackRate(), 1.5f);
    controller->setDouble("sub-scale", 50, Level::debug);
    EXPECT_DOUBLE_EQ(realEngine->subScale(), 10);
    EXPECT_DOUBLE_EQ(controller->getDouble("sub-scale"), 50);
    controller->setDouble("ab-loop-a", 1, Level::debug);
    EXPECT_EQ(controller->getString("ab-loop-count"), "0");
    controller->setDouble("ab-loop-b", 2, Level::debug);
    EXPECT_EQ(realEngine->abLoopState(), 2);
    EXPECT_EQ(controller->getString("ab-loop-count"), "inf");
    controller->setInt("aid", 3, Level::debug);
    EXPECT_EQ(realEngine->selectedAid(), 3);
    // The text of a flag is the flag: it reaches the engine.
    controller->setString("pause", "no", Level::debug);
    EXPECT_FALSE(realEngine->isPausedFlag());
    EXPECT_FALSE(controller->getFlag("pause"));
    controller->setString("pause", "yes", Level::debug);

    // What nobody stored comes from the engine.
    EXPECT_EQ(controller->getInt("width"), 320);
    EXPECT_EQ(controller->getInt("dheight"), 240);
    EXPECT_NEAR(controller->getDouble("duration"), 4.0, 0.1);
    EXPECT_NEAR(controller->getDouble("time-remaining"), 4.0, 0.1);
    EXPECT_EQ(controller->getString("path"), clip("multi.mp4"));
    EXPECT_EQ(controller->getString("media-title"), "multi.mp4");
    EXPECT_FALSE(controller->getFlag("eof-reached"));
    EXPECT_FALSE(controller->getFlag("idle-active"));
    const auto node = controller->getNode("track-list");
    ASSERT_NE(std::any_cast<std::vector<TrackEntry>>(&node), nullptr);
    EXPECT_EQ(std::any_cast<std::vector<TrackEntry>>(node).size(), 4u);
    const auto cache =
        std::any_cast<std::map<std::string, std::any>>(controller->getNode("demuxer-cache-state"));
    EXPECT_EQ(cache.size(), 3u);
    EXPECT_TRUE(cache.contains("fw-bytes"));

    // Unknown names: stored and announced, read back as nothing.
    EXPECT_EQ(controller->getInt("no-such-property"), 0);
    EXPECT_EQ(controller->getString("no-such-property"), std::nullopt);
    EXPECT_EQ(controller->setString("no-such-property", "x", Level::debug), 0);
    EXPECT_EQ(controller->getString("no-such-property"), "x");
    drain();
    EXPECT_EQ(count("event playback.no-such-property.changed"), 1u);
    EXPECT_THAT(player.calls, Contains("osd volume 50.0"));

    run("stop");
    EXPECT_TRUE(controller->getFlag("idle-active"));
    EXPECT_EQ(controller->getInt("width"), 0);
}

// ---- tracks

TEST_F(RealEngineTest, CycleAudioSelectsTheNextAudioTrack) {
    openPaused(clip("multi.mp4"), 4);
    ASSERT_EQ(ids("audio"), (std::vector<std::int64_t>{2, 3}));
    using platform::media::MediaCharacteristic;
    const auto first = selectedStream(MediaCharacteristic::audible);
    player.calls.clear();

    ASSERT_EQ(run("cycle", {"audio"}), 0);
    EXPECT_EQ(realEngine->selectedAid(), 3);
    const auto second = selectedStream(MediaCharacteristic::audible);
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    drain();
    EXPECT_EQ(count("aidChanged"), 1u);
    EXPECT_EQ(count("trackListChanged"), 1u);

    // Next wraps around, down goes back; each is a different stream.
    ASSERT_EQ(run("cycle", {"audio"}), 0);
    EXPECT_EQ(realEngine->selectedAid(), 2);
    EXPECT_NE(selectedStream(MediaCharacteristic::audible), second);
    ASSERT_EQ(run("cycle", {"audio", "down"}), 0);
    EXPECT_EQ(realEngine->selectedAid(), 3);
    EXPECT_EQ(selectedStream(MediaCharacteristic::audible), second);

    // A clip with one audio track has nothing to switch between but
    // answers; one without subtitles refuses to cycle them.
    run("stop");
    openPaused(clip("audio.m4a"), 1);
    EXPECT_EQ(run("cycle", {"sub"}), -1);
    EXPECT_TRUE(logged("[w] cycle sub ignored: no such tracks"));
}

TEST_F(RealEngineTest, AnAddedSubtitleGetsTheNextIdAndItsCuesReachTheOverlay) {
    openPaused(clip("multi.mp4"), 4);
    const auto srt = writeFile("Movie.srt", kOneCue);
    player.calls.clear();

    ASSERT_EQ(run("sub-add", {srt}), 0);
    EXPECT_EQ(ids("sub"), (std::vector<std::int64_t>{4, 5}));
    EXPECT_EQ(realEngine->selectedSid(), 5);
    const auto list = std::any_cast<std::vector<TrackEntry>>(controller->getNode("track-list"));
    EXPECT_EQ(std::any_cast<std::string>(list.back().at("external-filename")), srt);
    EXPECT_THAT(overlay->loaded, ElementsAre(srt));
    drain();
    EXPECT_EQ(count("trackListChanged"), 1u);
    EXPECT_EQ(count("sidChanged"), 1u);

    // Stepping to the next cue seeks to its start; seeking to the current
    // cue finds it there.
    const auto restarts = count("playbackRestarted");
    ASSERT_EQ(run("sub-step", {"1"}), 0);
    ASSERT_TRUE(waitFor("playbackRestarted", restarts + 1));
    EXPECT_NEAR(realEngine->currentTime(), 0.3, 0.01);
    EXPECT_EQ(run("sub-seek"), 0);
    ASSERT_TRUE(waitFor("playbackRestarted", restarts + 2));
    EXPECT_NEAR(realEngine->currentTime(), 0.3, 0.01);
    // There is no cue after the only one.
    EXPECT_EQ(run("sub-step", {"1"}), -1);

    // Played through the cue, the overlay is asked to lay its text out.
    seekAndWait({"0.1", "absolute+exact"});
    controller->setFlag("pause", false, Level::debug);
    ASSERT_TRUE(
        RunLoop::runUntil([&] { return !overlay->shown.empty(); }, std::chrono::seconds(5)));
    EXPECT_THAT(overlay->shown, ElementsAre("Hello from the file"));

    // A second file comes after it.
    const auto second = writeFile("Other.srt", kOneCue);
    ASSERT_EQ(controller->command("sub-add " + second, Level::debug), 0);
    EXPECT_EQ(ids("sub"), (std::vector<std::int64_t>{4, 5, 6}));
}

TEST_F(RealEngineTest, SubRemoveDropsTheFileWithoutANewLoad) {
    openPaused(clip("multi.mp4"), 4);
    const auto srt = writeFile("Movie.srt", kOneCue);
    ASSERT_EQ(run("sub-add", {srt}), 0);
    seekAndWait({"1.5", "absolute+exact"});
    drain();
    const auto tracksAnnounced = count("trackListChanged");
    const auto reconfigured = count("onVideoReconfig");

    ASSERT_EQ(run("sub-remove", {"5"}), 0);
    EXPECT_GE(overlay->clears, 1);
    // The file is gone once the reload's metadata pass is in; the reload
    // keeps the position and is no new file.
    ASSERT_TRUE(RunLoop::runUntil([&] { return realEngine->trackList().size() == 4u; },
                                  std::chrono::seconds(10)));
    // The load, the seek, then the reload's seek back.
    ASSERT_TRUE(waitFor("playbackRestarted", 3));
    drain();
    EXPECT_EQ(ids("sub"), (std::vector<std::int64_t>{4}));
    EXPECT_NEAR(realEngine->currentTime(), 1.5, 0.05);
    EXPECT_GT(count("trackListChanged"), tracksAnnounced);
    // The rebuilt item's readiness is renewed readiness, not a new file.
    EXPECT_GT(count("onVideoReconfig"), reconfigured);
    EXPECT_EQ(count("fileLoaded"), 1u);
    EXPECT_EQ(count("fileStarted(" + clip("multi.mp4") + ")"), 1u);
    EXPECT_FALSE(realEngine->activeExternalSubtitlePath());

    // Gone means gone: the id matches nothing any more.
    EXPECT_EQ(run("sub-remove", {"5"}), -1);
}

// ---- the engine's reports

TEST_F(RealEngineTest, AFileTravelsFromItsStartThroughASeekToItsEnd) {
    const auto path = clip("basic.mp4");
    player.url = MediaURL{"file://" + path};
    player.listenTo("track-list");
    player.listenTo("duration");
    open(path, false);
    ASSERT_TRUE(waitFor("fileLoaded"));
    seekAndWait({"3.8", "absolute+exact"});
    ASSERT_TRUE(waitFor("fileEnded(false)"));
    drain();
    EXPECT_TRUE(inOrder(
        player.calls,
        {"setState(1)", "fileStarted(" + path + ")", "osd fileStart basic.mp4", "fileLoaded",
         "setSeeking(true)", "setSeeking(false)", "playbackRestarted", "fileEnded(false)"}));
    EXPECT_TRUE(inOrder(player.calls, {"trackListChanged", "event playback.track-list.changed"}));
    EXPECT_TRUE(inOrder(player.calls, {"setVideoDuration(4.0)", "event playback.duration.changed"}))
        << ::testing::PrintToString(player.calls);
    EXPECT_EQ(count("fileLoaded"), 1u);
    EXPECT_EQ(count("fileEnded(false)"), 1u);
    EXPECT_TRUE(realEngine->eofReached());
}

TEST_F(RealEngineTest, WithFilesOpeningPausedTheEndPausesBeforeThePlayerHearsOfIt) {
    const auto path = clip("basic.mp4");
    open(path, false);
    ASSERT_TRUE(waitFor("fileLoaded"));
    setPreference(Preference::Key::pauseWhenOpen, true);
    drain();
    player.calls.clear();
    seekAndWait({"3.8", "absolute+exact"});
    ASSERT_TRUE(waitFor("fileEnded(false)"));
    drain();
    EXPECT_TRUE(inOrder(player.calls, {"pauseChanged(true)", "fileEnded(false)"}));
    EXPECT_TRUE(realEngine->isPausedFlag());

    // The next load of it stays paused.
    ASSERT_EQ(run("loadfile", {path}), 0);
    ASSERT_TRUE(waitFor("fileLoaded", 1));
    RunLoop::runFor(std::chrono::milliseconds(300));
    EXPECT_TRUE(realEngine->isPausedFlag());
    EXPECT_LT(realEngine->currentTime(), 0.1);
}

TEST_F(RealEngineTest, NothingOfAnOlderLoadArrivesAfterANewerStart) {
    const auto older = clip("multi.mp4"), middle = clip("audio.m4a"), newest = clip("long.mp4");
    // How far the older loads get before the next one starts.
    const std::vector<std::pair<std::string, std::function<void()>>> gaps = {
        {"no gap", [] {}},
        {"one turn", [] { MainQueue::runReady(); }},
        {"its item is in the player",
         [this] {
             const auto before = realEngine->currentItem();
             RunLoop::runUntil([&] { return realEngine->currentItem() != before; },
                               std::chrono::seconds(10));
         }},
        {"it was reported loaded",
         [this] {
             const auto before = count("fileLoaded");
             waitFor("fileLoaded", before + 1);
         }},
    };
    auto& reports = tap();
    for (const auto& [gap, wait] : gaps) {
        SCOPED_TRACE(gap);
        run("stop");
        drain();
        // Playing, so the older items' clocks run while the newer loads.
        open(older, false);
        wait();
        open(middle, false);
        wait();
        const auto loadedBefore = count("fileLoaded");
        open(newest, false);
        // The older item plays on while the main thread is busy elsewhere
        // before it gets to the newer load.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_TRUE(waitFor("fileLoaded", loadedBefore + 1));
        ASSERT_TRUE(RunLoop::runUntil([&] { return realEngine->trackList().size() == 2u; },
                                      std::chrono::seconds(10)));
        // Room for anything stale still on its way.
        RunLoop::runFor(std::chrono::milliseconds(300));

        const auto since = reports.since(newest);
        ASSERT_FALSE(since.empty());
        std::size_t loaded = 0;
        for (const auto& report : since) {
            SCOPED_TRACE(report.call);
            EXPECT_FALSE(report.call.starts_with("status ") || report.call == "end" ||
                         report.call.starts_with("start "));
            if (report.call == "loaded") {
                ++loaded;
                EXPECT_NEAR(report.duration, 10.0, 0.1);
            }
            if (report.call == "track-list") {
                EXPECT_TRUE(report.tracks == 0 || report.tracks == 2) << report.tracks;
            }
            if (report.call == "duration" || report.call == "duration/full") {
                EXPECT_NEAR(report.duration, 10.0, 0.1);
            }
        }
        EXPECT_EQ(loaded, 1u);
        EXPECT_EQ(realEngine->currentPath(), newest);
        EXPECT_NEAR(realEngine->duration(), 10.0, 0.1);
    }
}

// Loaded, and its first picture shown (also when it opened paused).
TEST_F(RealEngineTest, EachLoadIsReportedLoadedAndShownExactlyOnce) {
    const auto shown = [&](int pictures) {
        return RunLoop::runUntil([&] { return player.firstPictures >= pictures; },
                                 std::chrono::seconds(10));
    };
    openPaused(clip("multi.mp4"), 4);
    ASSERT_TRUE(shown(1));
    // Nothing that happens to a loaded file is a new load: seeks, pausing,
    // a reload for a removed subtitle, a reload merging separate audio.
    seekAndWait({"1", "absolute+exact"});
    controller->setFlag("pause", false, Level::debug);
    controller->setFlag("pause", true, Level::debug);
    ASSERT_EQ(run("sub-add", {writeFile("a.srt", kOneCue)}), 0);
    // Each reload ends with a seek back to where it was.
    ASSERT_EQ(run("sub-remove", {"5"}), 0);
    ASSERT_TRUE(waitFor("playbackRestarted", 3));
    ASSERT_EQ(run("audio-add", {clip("audio.m4a")}), 0);
    ASSERT_TRUE(waitFor("playbackRestarted", 4));
    RunLoop::runFor(std::chrono::milliseconds(200));
    EXPECT_EQ(count("fileLoaded"), 1u);
    EXPECT_EQ(player.firstPictures, 1);
    EXPECT_EQ(realEngine->attachedAudioURL(), clip("audio.m4a"));

    // Every new load is reported once, the same file again included, which
    // opens where it starts, without a seek.
    openPaused(clip("basic.mp4"), 2);
    ASSERT_TRUE(shown(2));
    openPaused(clip("basic.mp4"), 2);
    ASSERT_TRUE(shown(3));
    RunLoop::runFor(std::chrono::milliseconds(200));
    EXPECT_EQ(count("fileLoaded"), 3u);
    EXPECT_EQ(player.firstPictures, 3);
}

// ---- seeks

TEST_F(RealEngineTest, OnlyTheLastOfSeeksIssuedWhileOthersAreInFlightRestarts) {
    open(clip("long.mp4"), false);
    ASSERT_TRUE(waitFor("fileLoaded"));
    drain();
    player.calls.clear();
    run("seek", {"2", "absolute+exact"});
    // The first seek has started in the player before the next one comes.
    ASSERT_TRUE(waitFor("setSeeking(true)"));
    run("seek", {"5", "absolute+exact"});
    MainQueue::runReady();
    run("seek", {"1", "relative+exact"});
    ASSERT_TRUE(waitFor("playbackRestarted"));
    RunLoop::runFor(std::chrono::milliseconds(300));
    EXPECT_EQ(count("setSeeking(true)"), 3u);
    EXPECT_EQ(count("playbackRestarted"), 1u);
    // Relative to where the player was when the last seek came, and playing.
    EXPECT_GT(realEngine->currentTime(), 1.0);
    EXPECT_FALSE(realEngine->isPausedFlag());

    // A load overtaking a seek: that seek never restarts playback.
    player.calls.clear();
    run("seek", {"8", "absolute+exact"});
    open(clip("basic.mp4"), true);
    ASSERT_TRUE(waitFor("fileLoaded"));
    RunLoop::runFor(std::chrono::milliseconds(300));
    // Only the new load's own restart: the overtaken seek adds none.
    EXPECT_EQ(count("playbackRestarted"), 1u);
    EXPECT_LT(realEngine->currentTime(), 1.0);
}

TEST_F(RealEngineTest, TheABLoopCommandMarksBothPointsAndPlaysBetweenThem) {
    player.listenTo("ab-loop-a");
    player.listenTo("ab-loop-b");
    openPaused(clip("long.mp4"), 2);
    seekAndWait({"1", "absolute+exact"});
    ASSERT_EQ(run("ab-loop"), 0);
    EXPECT_EQ(realEngine->abLoopState(), 1);
    EXPECT_NEAR(controller->getDouble("ab-loop-a"), 1.0, 0.01);
    seekAndWait({"1.6", "absolute+exact"});
    ASSERT_EQ(run("ab-loop"), 0);
    EXPECT_EQ(realEngine->abLoopState(), 2);
    EXPECT_NEAR(controller->getDouble("ab-loop-b"), 1.6, 0.01);
    EXPECT_EQ(controller->getString("ab-loop-count"), "inf");
    drain();
    EXPECT_TRUE(inOrder(player.calls, {"syncAbLoop", "event playback.ab-loop-a.changed"}));
    EXPECT_TRUE(inOrder(player.calls, {"syncAbLoop", "event playback.ab-loop-b.changed"}));

    // Played from A, it comes back to A at B, twice, and never gets far
    // past B.
    seekAndWait({"1", "absolute+exact"});
    const auto restarts = count("playbackRestarted");
    controller->setFlag("pause", false, Level::debug);
    double latest = 0;
    ASSERT_TRUE(RunLoop::runUntil(
        [&] {
            latest = std::max(latest, realEngine->currentTime());
            return count("playbackRestarted") >= restarts + 2;
        },
        std::chrono::seconds(10)));
    // Some way past B at most: the player runs on while the seek back is made.
    EXPECT_LT(latest, 1.6 + 0.5);
    EXPECT_GE(realEngine->currentTime(), 1.0 - 0.01);

    // A third press clears both points: it plays on past B.
    ASSERT_EQ(run("ab-loop"), 0);
    EXPECT_EQ(realEngine->abLoopState(), 0);
    EXPECT_EQ(controller->getString("ab-loop-count"), "0");
    ASSERT_TRUE(RunLoop::runUntil([&] { return realEngine->currentTime() > 2.0; },
                                  std::chrono::seconds(5)));
}

// ---- resume positions

TEST_F(RealEngineTest, APositionOf42Point5IsWrittenOnStoppingAndResumedOnReopening) {
    setPreference(Preference::Key::incognitoMode, false);
    controller->setPrivacyModeEnabled(false);
    const auto path = fortyFiveSecondClip();
    openPaused(path, 1);
    seekAndWait({"42.5", "absolute+exact"});
    ASSERT_EQ(run("write-watch-later-config"), 0);
    EXPECT_EQ(contents(Utility::watchLaterURL() / Utility::mirlResumeMd5(path)), "start=42.5\n");
    run("stop");

    const auto restarts = count("playbackRestarted");
    openPaused(path, 1);
    ASSERT_TRUE(waitFor("playbackRestarted", restarts + 1));
    EXPECT_NEAR(realEngine->currentTime(), 42.5, 0.01);

    // Deleted, the next opening starts from the beginning.
    ASSERT_EQ(run("delete-watch-later-config"), 0);
    EXPECT_FALSE(fs::exists(Utility::watchLaterURL() / Utility::mirlResumeMd5(path)));
    run("stop");
    openPaused(path, 1);
    RunLoop::runFor(std::chrono::milliseconds(200));
    EXPECT_LT(realEngine->currentTime(), 1.0);
}

// ---- bad input

// What a file that is not (all) playable media does: it is reported and its
// end comes, or it plays what it holds and ends; it never leaves the player
// waiting.
struct BadFile {
    std::string name;
    std::function<std::string(const fs::path& scratch)> make;
    bool loads;
};

void PrintTo(const BadFile& row, std::ostream* out) { *out << row.name; }

class BadFileTest : public RealEngineTest, public ::testing::WithParamInterface<BadFile> {};

std::string copyWithDamage(const fs::path& scratch, const std::string& clipName,
                           const std::string& name) {
    const fs::path target = scratch / name;
    fs::copy_file(platform::media::testing::testMediaPath(clipName), target,
                  fs::copy_options::overwrite_existing);
    // Zeroes over a stretch in the middle of the media data.
    std::fstream file(target, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(fs::file_size(target) / 2));
    const std::string zeros(16384, '\0');
    file.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
    return target.string();
}

TEST_P(BadFileTest, IsReportedOrPlayedToItsEndNeverLeftHanging) {
    const auto& row = GetParam();
    const auto path = row.make(scratch);
    open(path, false);
    controller->setDouble("speed", 4, Level::debug);
    ASSERT_TRUE(
        RunLoop::runUntil([&] { return count("fileEnded(false)") == 1; }, std::chrono::seconds(20)))
        << ::testing::PrintToString(player.calls);
    drain();
    EXPECT_EQ(count("fileLoaded"), row.loads ? 1u : 0u);
    const bool reported = std::any_of(player.calls.begin(), player.calls.end(), [](const auto& c) {
        return c.starts_with("osd custom Playback failed: ");
    });
    if (!row.loads) {
        EXPECT_TRUE(reported);
        EXPECT_TRUE(realEngine->isIdle());
    }
    EXPECT_EQ(count("fileEnded(false)"), 1u);

    // The engine is as good as new for the next file.
    run("stop");
    openPaused(clip("basic.mp4"), 2);
    EXPECT_NEAR(realEngine->duration(), 4.0, 0.1);
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadFileTest,
    ::testing::Values(
        BadFile{"truncated_mp4",
                [](const fs::path&) {
                    return platform::media::testing::testMediaPath("truncated.mp4");
                },
                false},
        BadFile{
            "truncated_ts",
            [](const fs::path&) { return platform::media::testing::testMediaPath("truncated.ts"); },
            true},
        BadFile{"damaged_mp4",
                [](const fs::path& s) { return copyWithDamage(s, "basic.mp4", "damaged.mp4"); },
                true},
        BadFile{"empty_file",
                [](const fs::path& s) {
                    std::ofstream(s / "empty.mp4");
                    return (s / "empty.mp4").string();
                },
                false},
        BadFile{"text_named_mkv",
                [](const fs::path& s) {
                    std::ofstream(s / "notes.mkv") << "not a film at all\n";
                    return (s / "notes.mkv").string();
                },
                false},
        BadFile{"missing_file", [](const fs::path& s) { return (s / "gone.mp4").string(); }, false},
        BadFile{"folder",
                [](const fs::path& s) {
                    fs::create_directories(s / "folder.mp4");
                    return (s / "folder.mp4").string();
                },
                false}),
    [](const auto& info) { return info.param.name; });

// The password opened the container, so a chunk that does not decrypt
// while it plays is damage at that point, and the message says so in the
// user's words, not the layers'.
TEST_F(RealEngineTest, ADamagedChunkOfAPlayingContainerIsReportedAsDamage) {
    const fs::path container = scratch / "long.mp4.mirl";
    seal(clip("long-faststart.mp4"), container);
    auto bytes = readFile(container);
    bytes[bytes.size() * 3 / 4] ^= 0x01;
    ::mirl::testing::writeFile(container, bytes);
    const std::string path = container.string();
    realEngine->prepareEncryptedMedia(EncryptedMediaFormat::open(container, password),
                                      MediaURL{media_url::fileURL(path)});
    open(path, false);
    controller->setDouble("speed", 4, Level::debug);
    ASSERT_TRUE(waitForPrefix("osd custom Playback failed: "))
        << ::testing::PrintToString(player.calls);
    drain();
    EXPECT_EQ(count("fileLoaded"), 1u);
    const auto failure = std::find_if(player.calls.begin(), player.calls.end(), [](const auto& c) {
        return c.starts_with("osd custom Playback failed: ");
    });
    EXPECT_EQ(*failure, "osd custom Playback failed: The encrypted file is damaged.");
}

TEST_F(RealEngineTest, ANetworkSourceThatFailsIsReportedAndEnds) {
    platform::media::testing::LoopbackHttpServer server(
        platform::media::testing::testMediaDirectory());
    server.failPath("basic.mp4", 404);
    // Refused, and nobody listening.
    for (const auto& url : {server.url("basic.mp4"), std::string("http://127.0.0.1:1/none.mp4")}) {
        SCOPED_TRACE(url);
        player.calls.clear();
        open(url, false);
        ASSERT_TRUE(waitFor("fileEnded(false)"));
        drain();
        EXPECT_EQ(count("fileLoaded"), 0u);
        EXPECT_TRUE(std::any_of(player.calls.begin(), player.calls.end(), [](const auto& c) {
            return c.starts_with("osd custom Playback failed: ");
        }));
    }
    // The same server's other file plays.
    open(server.url("long.mp4"), true);
    ASSERT_TRUE(waitFor("fileLoaded"));
    EXPECT_NEAR(realEngine->duration(), 10.0, 0.1);
}

TEST_F(RealEngineTest, MalformedArgumentsAreRefusedAndThePlayingFileGoesOn) {
    openPaused(clip("basic.mp4"), 2);
    seekAndWait({"1", "absolute+exact"});
    // A value that is no number is refused and has no effect.
    EXPECT_EQ(run("set", {"speed", "fast"}), -1);
    EXPECT_FLOAT_EQ(realEngine->playbackRate(), 1.0f);
    EXPECT_EQ(run("set", {"volume", "loud"}), -1);
    EXPECT_FLOAT_EQ(realEngine->volume(), 1.0f);
    EXPECT_EQ(run("seek", {"", "absolute"}), 0);
    EXPECT_NEAR(realEngine->currentTime(), 1.0, 0.01);
    // Forward by more than any time can say: the end, as for any target
    // past it.
    for (const auto& value : {"1e999999", "inf", "1e300"}) {
        SCOPED_TRACE(value);
        seekAndWait({value, "relative+exact"});
        EXPECT_NEAR(realEngine->currentTime(), 4.0, 0.05);
        seekAndWait({"1", "absolute+exact"});
    }
    EXPECT_EQ(run("sub-step", {"one"}), -1);
    EXPECT_EQ(run("sub-reload", {"-"}), 0);
    EXPECT_EQ(run("delete-watch-later-config", {"/etc/passwd"}), -1);
    // A subtitle file that is not there is listed but shows nothing.
    EXPECT_EQ(run("sub-add", {(scratch / "gone.srt").string()}), 0);
    EXPECT_TRUE(overlay->shown.empty());

    // Separate audio that cannot be read: reported, and the file plays on.
    player.handoffAudio = "https://cdn.example/audio.m4a";
    EXPECT_EQ(run("audio-add", {(scratch / "gone.m4a").string()}), 0);
    ASSERT_TRUE(waitFor("clearPendingHandoffAudioURL"));
    EXPECT_TRUE(logged("separate audio could not be merged"));
    EXPECT_FALSE(realEngine->attachedAudioURL());
    drain();
    EXPECT_FALSE(realEngine->isIdle());
    EXPECT_TRUE(realEngine->currentItem());
    EXPECT_EQ(count("fileEnded(false)"), 0u);
    EXPECT_NEAR(realEngine->currentTime(), 1.0, 0.05);
}

// A file whose end is missing (a download that stopped part-way, its index
// first): it plays as far as its data goes, then ends as a damaged file, with
// the clock at the last picture, not at the duration its header gives.
TEST_F(RealEngineTest, AFileCutShortEndsWhereItsDataEndsAsADamagedFile) {
    const fs::path cut = scratch / "cut-short.mp4";
    fs::copy_file(clip("long-faststart.mp4"), cut);
    fs::resize_file(cut, fs::file_size(cut) * 4 / 10);
    open(cut.string(), false);
    ASSERT_TRUE(waitFor("fileLoaded"));
    EXPECT_NEAR(realEngine->duration(), 10.0, 0.1);
    const auto seekable = realEngine->currentItem()->seekableTimeRanges();
    ASSERT_EQ(seekable.size(), 1u);
    const double dataEnd = seekable.front().end().seconds();
    ASSERT_GT(dataEnd, 2.0);
    ASSERT_LT(dataEnd, 6.0);

    controller->setDouble("speed", 4, Level::debug);
    ASSERT_TRUE(waitFor("fileEnded(false)")) << ::testing::PrintToString(player.calls);
    drain();
    EXPECT_THAT(player.calls,
                Contains("osd custom Playback failed: The file is damaged or is not a format "
                         "that can be played."));
    EXPECT_TRUE(realEngine->isPausedFlag());
    EXPECT_TRUE(controller->getFlag("eof-reached"));
    // The clock stands where the data ends however late the end was noticed
    // (at four times the speed a late wake-up is a long way in media time);
    // only the player's 1/600 s ticks round it.
    RunLoop::runFor(std::chrono::milliseconds(300));
    EXPECT_LE(realEngine->currentTime(), dataEnd + 0.002);
    EXPECT_GT(realEngine->currentTime(), dataEnd - 1.0);

    // Past the data there is nothing to show: the seek is refused, and says so.
    const double before = realEngine->currentTime();
    player.calls.clear();
    ASSERT_EQ(run("seek", {"8", "absolute"}), 0);
    drain();
    EXPECT_THAT(player.calls, Contains("osd custom Cannot seek past " +
                                       VideoTime(dataEnd).stringRepresentation() +
                                       ": the rest of the file is missing."));
    EXPECT_EQ(count("playbackRestarted"), 0u);
    EXPECT_DOUBLE_EQ(realEngine->currentTime(), before);

    // Within it the file plays again from there.
    seekAndWait({"1", "absolute+exact"});
    EXPECT_FALSE(realEngine->isPausedFlag());
    EXPECT_FALSE(controller->getFlag("eof-reached"));
    ASSERT_TRUE(RunLoop::runUntil([&] { return realEngine->currentTime() > 1.5; },
                                  std::chrono::seconds(5)));
}

}  // namespace
}  // namespace mirl::testing
