// An external subtitle file added to the engine shows through the subtitle
// layer's Qt overlay.
#include "engine/qt_subtitle_overlay.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "engine/av_player_engine.h"
#include "platform/dispatch/main_queue.h"
#include "platform/dispatch/run_loop.h"
#include "platform/media/testing/test_media.h"

namespace mirl {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::dispatch::MainQueue;
using platform::dispatch::RunLoop;

// Stands in for the engine's owner and counts track-list changes; other events are dropped. The
// test waits on the count to learn that the engine has reported the clip's tracks.
class CountingDelegate final : public AVPlayerEngineDelegate {
  public:
    void engineDidStartFile(const std::string&) override {}
    void engineDidLoadFile() override {}
    void engineReadyToPlayAfterLoad() override {}
    void engineHandoffAudioComposeFailed() override {}
    void engineDidSeek() override {}
    void engineSubtitleStatus(const std::string&) override {}
    void engineDidPlaybackRestart() override {}
    void engineDidShutdown() override {}
    void engineDidEndFile(bool) override {}
    void enginePropertyChanged(const std::string& name) override {
        // Properties arrive by name, so other changes leave the count alone.
        if (name == "track-list") ++trackLists;
    }
    int trackLists = 0;
};

// Runs the whole path: a clip is loaded, a subtitle file is added, and the text is read back from
// the Qt overlay. The order matters, as the overlay has to be in place before the subtitle is
// added.
TEST(EngineSubtitleOverlayTest, AnAddedSubRipFileShowsItsCueOverTheVideo) {
    MainQueue::discardPending();
    MainQueue::setClock(nullptr);
    // Widgets need an application object. QApplication keeps referring to argc and argv, so both
    // are static and outlive this block.
    if (QApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "engine-overlay-test";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    // The process id keeps test processes running at the same time out of one another's folder.
    const auto scratch =
        fs::temp_directory_path() / ("mirl-engine-overlay-" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    const auto srt = (scratch / "greeting.srt").string();
    // The cue spans the first 30 seconds, so it covers the start of the clip. The temporary stream
    // closes at the end of the statement, which puts the text on disk before the engine opens the
    // file.
    std::ofstream(srt) << "1\n00:00:00,000 --> 00:00:30,000\nHello from the file\n";

    QWidget videoArea;
    videoArea.resize(640, 360);
    auto overlay = std::make_shared<QtSubtitleOverlay>();
    overlay->overlay().view()->setParent(&videoArea);
    videoArea.show();

    auto engine = AVPlayerEngine::create(platform::media::PlayerAudio::null);
    auto delegate = std::make_shared<CountingDelegate>();
    engine->setDelegate(delegate);
    engine->setExternalSubtitleOverlay(overlay);
    engine->load(platform::media::testing::testMediaPath("basic.mp4"), false, false, std::nullopt);
    ASSERT_TRUE(RunLoop::runUntil([&] { return delegate->trackLists >= 1; }, 20s));

    ASSERT_EQ(engine->addExternalSubtitle(srt), 0);
    // A result of 0 does not yet mean the cues are in the overlay, so the run loop is turned until
    // they arrive, for at most 20 seconds.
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

    // The engine goes first, then the main-queue work it may have left, and the folder holding its
    // subtitle file last.
    engine->stop();
    engine.reset();
    MainQueue::discardPending();
    fs::remove_all(scratch);
}

}  // namespace
}  // namespace mirl
