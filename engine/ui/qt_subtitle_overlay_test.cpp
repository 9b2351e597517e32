// External subtitle files, live captions and the media's own text tracks
// shown by the engine through the subtitle layer's Qt overlay.
#include "engine/ui/qt_subtitle_overlay.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "engine/av_player_engine.h"
#include "engine/testing/quiet_engine_delegate.h"
#include "live-captions/live_caption_preferences.h"
#include "live-captions/testing/fake_live_caption_engine.h"
#include "platform/defaults/user_defaults.h"
#include "platform/dispatch/main_queue.h"
#include "platform/dispatch/run_loop.h"
#include "platform/media/testing/test_media.h"
#include "preferences/preference.h"

namespace mirl {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::dispatch::MainQueue;
using platform::dispatch::RunLoop;

// Counts the track list changes, which the tests use as the sign that a load has got as far as its
// tracks.
class CountingDelegate final : public testing::QuietEngineDelegate {
  public:
    void enginePropertyChanged(const std::string& name) override {
        if (name == "track-list") ++trackLists;
    }
    int trackLists = 0;
};

// A video area holding the Qt overlay, and an engine drawing into it that
// has a clip loaded.
class EngineSubtitleOverlayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The main queue outlives each test, so work and a clock left by an earlier one are
        // dropped before anything new is posted.
        MainQueue::discardPending();
        MainQueue::setClock(nullptr);
        if (QApplication::instance() == nullptr) {
            // QApplication keeps references to argc and argv, so they must live as long as it
            // does. It is made once and left alive for the tests that follow, as a process can
            // hold only one.
            static int argc = 1;
            static char name[] = "engine-overlay-test";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
        store = std::make_shared<platform::defaults::UserDefaults>(std::nullopt);
        // Put in place before the defaults are registered and the engine is made, so that both
        // meet the test's own store.
        platform::defaults::UserDefaults::replaceStandardForTesting(store);
        Preference::registerDefaults();
        captions = std::make_shared<testing::FakeLiveCaptionEngine::Log>();
        testing::FakeLiveCaptionEngine::install(captions);

        videoArea = std::make_unique<QWidget>();
        videoArea->resize(640, 360);
        overlay = std::make_shared<QtSubtitleOverlay>();
        // Gives the overlay's view a parent, so that hostBounds() reports the area's 640 by 360
        // and not the view's own size.
        overlay->overlay().view()->setParent(videoArea.get());
        videoArea->show();
        engine = AVPlayerEngine::create(platform::media::PlayerAudio::null);
        delegate = std::make_shared<CountingDelegate>();
        engine->setDelegate(delegate);
        engine->setExternalSubtitleOverlay(overlay);
        engine->load(platform::media::testing::testMediaPath("basic.mp4"), false, false,
                     std::nullopt);
        // A fatal failure here skips the test's body, but TearDown still runs.
        ASSERT_TRUE(RunLoop::runUntil([&] { return delegate->trackLists >= 1; }, 20s));
    }
    // The engine goes first because it was handed the overlay, and the overlay before the area,
    // since Qt deletes a widget's remaining children with it. Work still queued is discarded once
    // they are released, so it can't run in the next test.
    void TearDown() override {
        engine->stop();
        engine.reset();
        overlay.reset();
        videoArea.reset();
        MainQueue::discardPending();
        testing::FakeLiveCaptionEngine::uninstall();
        platform::defaults::UserDefaults::replaceStandardForTesting(nullptr);
    }

    std::shared_ptr<platform::defaults::UserDefaults> store;
    std::shared_ptr<testing::FakeLiveCaptionEngine::Log> captions;
    std::unique_ptr<QWidget> videoArea;
    std::shared_ptr<QtSubtitleOverlay> overlay;
    std::shared_ptr<AVPlayerEngine> engine;
    std::shared_ptr<CountingDelegate> delegate;
};

TEST_F(EngineSubtitleOverlayTest, AnAddedSubRipFileShowsItsCueOverTheVideo) {
    // The process id keeps test processes running at the same time out of each other's folder.
    const auto scratch =
        fs::temp_directory_path() / ("mirl-engine-overlay-" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    const auto srt = (scratch / "greeting.srt").string();
    // The temporary stream closes at the end of this statement, so the whole file is on disk
    // before the engine is asked for it. The cue lasts from 0 to 30 s, so the check depends on no
    // exact playback time.
    std::ofstream(srt) << "1\n00:00:00,000 --> 00:00:30,000\nHello from the file\n";

    ASSERT_EQ(engine->addExternalSubtitle(srt), 0);
    // The cues are awaited on the run loop; they need not be there when the call above returns.
    ASSERT_TRUE(RunLoop::runUntil([&] { return !overlay->overlay().cues().empty(); }, 20s));
    engine->refreshExternalSubtitleOverlay(std::nullopt);

    EXPECT_EQ(overlay->overlay().loadedPath(), srt);
    EXPECT_EQ(overlay->overlay().displayedText().toStdString(), "Hello from the file");
    EXPECT_TRUE(overlay->overlay().isShown());
    EXPECT_GT(overlay->overlay().currentFrame().width(), 0);

    // Subtitles hidden: the overlay shows nothing.
    engine->setSubVisibility(false);
    engine->refreshExternalSubtitleOverlay(std::nullopt);
    EXPECT_FALSE(overlay->overlay().isShown());
    fs::remove_all(scratch);
}

// The media's own text tracks, one per kind the demuxers hand over as text,
// each with the cues "First cue" (0.5–1.5 s) and "Second cue" (2–3 s).
struct EmbeddedTrackCase {
    // The clip to play as it is, or, with an encoder given, the name of the file to be made.
    std::string clip;
    // Made from multi.mkv with this subtitle encoder; empty: the clip as made.
    std::string encoder;
    // GoogleTest finds this by argument-dependent lookup and prints the clip's name for a failing
    // case instead of raw bytes.
    friend void PrintTo(const EmbeddedTrackCase& c, std::ostream* out) { *out << c.clip; }
};

class EmbeddedSubtitleTest : public EngineSubtitleOverlayTest,
                             public ::testing::WithParamInterface<EmbeddedTrackCase> {
  protected:
    std::string clipPath() {
        const auto& param = GetParam();
        if (param.encoder.empty()) return platform::media::testing::testMediaPath(param.clip);
        const auto folder = fs::path(platform::media::testing::testMediaDirectory()) /
                            ("embedded-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        made = folder / param.clip;
        // All streams are kept and copied as they are; the later subtitle option overrides the
        // copy for the subtitle streams only. Existing output is overwritten, and standard input
        // is left alone so that ffmpeg can't wait for an answer.
        const std::string command = "ffmpeg -nostdin -loglevel error -y -i '" +
                                    platform::media::testing::testMediaPath("multi.mkv") +
                                    "' -map 0 -c copy -c:s " + param.encoder + " '" +
                                    made.string() + "'";
        // A fatal assertion can't be used in a function that returns a value, so a failed command
        // is recorded here and the path is returned all the same.
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return made.string();
    }
    void TearDown() override {
        // The engine is stopped and released before the folder with its clip is deleted. The path
        // stays empty when no file was made, and then nothing is removed.
        EngineSubtitleOverlayTest::TearDown();
        if (!made.empty()) fs::remove_all(made.parent_path());
    }
    std::int64_t embeddedSubtitleId() const {
        for (const auto& entry : engine->trackList()) {
            // The type is tested first, so the external flag is read only from subtitle entries.
            // Zero, returned when there is none, is also the id that selects no track.
            if (std::any_cast<std::string>(entry.at("type")) == "sub" &&
                !std::any_cast<bool>(entry.at("external")))
                return nodeValueAsInt(entry.at("id"));
        }
        return 0;
    }
    // Folds hidden and empty into one answer: text kept by a hidden overlay doesn't count as
    // shown.
    std::string shown() const {
        return overlay->overlay().isShown() ? overlay->overlay().displayedText().toStdString()
                                            : std::string();
    }
    fs::path made;
};

TEST_P(EmbeddedSubtitleTest, TheChosenTrackShowsEachCueInItsTimeAndNoneTurnsItOff) {
    // SetUp's load has already raised the count, so the wait below compares with this value and
    // not with zero.
    const auto before = delegate->trackLists;
    engine->load(clipPath(), true, true, std::nullopt);
    ASSERT_TRUE(RunLoop::runUntil([&] { return delegate->trackLists > before; }, 20s));
    const auto sid = embeddedSubtitleId();
    ASSERT_NE(sid, 0);
    engine->selectTrack(sid, "sid");

    std::vector<std::string> seen;
    // Records changes only: samples of nothing, "First cue", "First cue", nothing, "Second cue"
    // leave two entries. A cue that came back after another would be added again and fail the
    // comparison.
    const auto note = [&] {
        if (const auto text = shown(); !text.empty() && (seen.empty() || seen.back() != text))
            seen.push_back(text);
    };
    ASSERT_TRUE(RunLoop::runUntil(
        [&] {
            // Sampling happens inside the condition, so each check of the loop also records what
            // is on screen, the last one included.
            note();
            return shown() == "Second cue";
        },
        20s));
    // Pausing inside the second cue keeps it due for the rest of the test, so whatever hides it
    // below is the selection or the visibility and not the passing of time.
    engine->setPaused(true);
    EXPECT_GE(engine->currentTime(), 2.0);
    // The cue ends at 3 s; the extra 0.05 s allows for playback moving on between the last sample
    // and the pause.
    EXPECT_LT(engine->currentTime(), 3.05);
    EXPECT_EQ(seen, (std::vector<std::string>{"First cue", "Second cue"}));
    EXPECT_EQ(overlay->overlay().loadedPath(), AVPlayerEngine::embeddedSubtitleLabel);
    EXPECT_GT(overlay->overlay().currentFrame().width(), 0);

    // "<None>": nothing shows, also after the next refreshes.
    engine->selectTrack(0, "sid");
    // The condition is never true, so the loop runs for the full time and gives later refreshes
    // the chance to bring the text back wrongly.
    RunLoop::runUntil([] { return false; }, 600ms);
    EXPECT_EQ(shown(), "");
    // Chosen again while paused in the cue: it comes back.
    engine->selectTrack(sid, "sid");
    EXPECT_TRUE(RunLoop::runUntil([&] { return shown() == "Second cue"; }, 5s));
    // Subtitles hidden, then shown again.
    engine->setSubVisibility(false);
    RunLoop::runUntil([] { return false; }, 600ms);
    EXPECT_EQ(shown(), "");
    engine->setSubVisibility(true);
    // No refresh is called for here: the engine has to bring the cue back while paused, within the
    // time limit.
    EXPECT_TRUE(RunLoop::runUntil([&] { return shown() == "Second cue"; }, 5s));
}

INSTANTIATE_TEST_SUITE_P(Kinds, EmbeddedSubtitleTest,
                         ::testing::Values(EmbeddedTrackCase{"multi.mkv", ""},
                                           EmbeddedTrackCase{"multi.mp4", ""},
                                           EmbeddedTrackCase{"ass.mkv", "ass"},
                                           EmbeddedTrackCase{"webvtt.mkv", "webvtt"}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so a clip
                             // name with its dot won't do. The four cases become SubRip, MovText,
                             // ass and webvtt.
                             return info.param.encoder.empty()
                                        ? (info.param.clip == "multi.mkv" ? std::string("SubRip")
                                                                          : std::string("MovText"))
                                        : info.param.encoder;
                         });

TEST_F(EngineSubtitleOverlayTest, LiveCaptionCuesShowInCaptionMode) {
    ASSERT_TRUE(engine->toggleLiveCaptions());
    // The fake engine stands in for speech recognition: one cue from 0 to 30 s, long enough to be
    // due at the clip's start.
    testing::FakeLiveCaptionEngine::sendCues(*captions, {{0, 30, "Live words"}});
    engine->refreshExternalSubtitleOverlay(std::nullopt);
    // The mode is read from the drawing overlay, so this also checks that the engine's setting was
    // copied across. The label given with the cues is what comes back as the loaded path.
    EXPECT_TRUE(overlay->overlay().liveCaptionMode);
    EXPECT_EQ(overlay->overlay().loadedPath(), "live-caption");
    EXPECT_EQ(overlay->overlay().displayedText().toStdString(), "Live words");
    EXPECT_TRUE(overlay->overlay().isShown());

    // Captions off: the overlay leaves caption mode and shows nothing.
    ASSERT_TRUE(engine->toggleLiveCaptions());
    engine->refreshExternalSubtitleOverlay(std::nullopt);
    // Hiding the text alone would not do: caption mode left on would carry over to the next
    // subtitles loaded.
    EXPECT_FALSE(overlay->overlay().liveCaptionMode);
    EXPECT_FALSE(overlay->overlay().isShown());
}

}  // namespace
}  // namespace mirl
