// Two per-event costs of a player window 1920 points wide: one
// UI-synchronisation tick (updatePlayTime, which syncs the control-bar
// model, moves the progress line and re-lays out a shown pause message),
// and one pointer move over the seek bar (refreshSeekTimeAndThumbnail,
// which places the time and the thumbnail of the second under the pointer,
// sweeping the bar so the thumbnail changes). The player is real, paused on
// a generated 1080p clip with a strip of thumbnails. Prints each mean against
// the 0.5 ms budget and against a 60 Hz frame (16.7 ms), measured in the
// same run.
//   mirl_bench_window [benchmark flags]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "controls/thumbnail_peek_view.h"
#include "foundation/sleep_preventer.h"
#include "platform/defaults/user_defaults.h"
#include "platform/qt/qt_main_queue_driver.h"
#include "preferences/preference.h"
#include "window/main_window_controller.h"
#include "window/testing/window_test_shell.h"

namespace {

namespace fs = std::filesystem;
using namespace mirl;

struct QuietSleep final : SleepPreventer::Backend {
    void inhibit(bool, std::string_view) override {}
    void release() override {}
};

std::shared_ptr<testing::WindowTestShell> shell;

bool waitFor(const std::function<bool()>& done, int seconds) {
    return testing::WindowTestShell::processEventsUntil(done, seconds);
}

std::string makeClip() {
    const fs::path clip = fs::temp_directory_path() / "mirl-bench-window-1080p.mp4";
    if (!fs::exists(clip)) {
        const std::string command =
            "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
            "testsrc2=size=1920x1080:rate=60:duration=20 -c:v libx264 -preset ultrafast "
            "-pix_fmt yuv420p '" +
            clip.string() + "'";
        if (std::system(command.c_str()) != 0) return {};
    }
    return clip.string();
}

void BM_UITick(benchmark::State& state) {
    MainWindowController& window = *shell->latestWindow();
    for (auto _ : state) window.updatePlayTime(true, true);
}
BENCHMARK(BM_UITick)->Unit(benchmark::kMicrosecond);

void BM_SeekPreviewMove(benchmark::State& state) {
    MainWindowController& window = *shell->latestWindow();
    QWidget* bar = window.seekBar();
    const QPoint start = bar->mapTo(window.widget(), QPoint(0, bar->height() / 2));
    int step = 0;
    for (auto _ : state) {
        const QPoint at = start + QPoint(step, 0);
        window.refreshSeekTimeAndThumbnail(at, Qt::NoButton);
        step = (step + 7) % bar->width();
    }
    if (!window.seekPreview()->thumbnailView()->isVisible()) state.SkipWithError("no thumbnail");
}
BENCHMARK(BM_SeekPreviewMove)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY")) ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    platform::qt::QtMainQueueDriver driver;
    auto store = std::make_shared<platform::defaults::UserDefaults>(std::nullopt);
    platform::defaults::UserDefaults::replaceStandardForTesting(store);
    Preference::registerDefaults();
    // The message must stay up for the whole run.
    Preference::set(platform::defaults::Value(600.0f), Preference::Key::osdAutoHideTimeout);
    SleepPreventer::setBackendForTesting(std::make_unique<QuietSleep>());
    shell = std::make_shared<testing::WindowTestShell>();
    PlayerCore::setShell(shell);

    const std::string clip = makeClip();
    if (clip.empty()) {
        std::fprintf(stderr, "cannot make the 1080p clip with ffmpeg\n");
        return 1;
    }
    PlayerCore::openURLs({MediaURL{"file://" + clip}});
    if (!waitFor([] { return shell->latestWindow() && shell->latestWindow()->isVideoLoaded(); },
                 60)) {
        std::fprintf(stderr, "the clip did not open\n");
        return 1;
    }
    PlayerCore& player = shell->latestWindow()->player();
    player.pause();
    waitFor([&] { return player.info().state() == PlayerState::paused; }, 10);
    // The strip a 20-second clip gets: a 120-point picture per second.
    testing::ManualThumbnails& thumbnails = *shell->thumbnailSources.at(player.playerNumber());
    if (!waitFor([&] { return !thumbnails.generations.empty(); }, 60)) {
        std::fprintf(stderr, "no thumbnails were asked for\n");
        return 1;
    }
    PlayerThumbnails::Strip strip;
    for (int second = 0; second < 20; ++second) {
        const auto shade = static_cast<std::uint8_t>(second * 12);
        strip.push_back(
            {static_cast<double>(second),
             platform::media::Image(120, 68, std::vector<std::uint8_t>(120 * 68 * 4, shade))});
    }
    thumbnails.generations.back().completion(strip);
    if (!waitFor([&] { return player.info().thumbnailsReady.get(); }, 60)) {
        std::fprintf(stderr, "the thumbnails did not arrive\n");
        return 1;
    }
    shell->latestWindow()->widget()->resize(1920, 1080);
    shell->latestWindow()->displayOSD(OSDMessage::plain(OSDMessage::Kind::pause), true,
                                      std::nullopt, {}, {});
    // The bars stay up for the whole run.
    Preference::set(platform::defaults::Value(false), Preference::Key::enableControlBarAutoHide);
    shell->latestWindow()->showUI();
    waitFor([] { return shell->latestWindow()->animationState() == UIAnimationState::shown; }, 10);
    if (!shell->latestWindow()->seekBar() || !shell->latestWindow()->seekBar()->isVisible()) {
        std::fprintf(stderr, "the seek bar is not shown\n");
        return 1;
    }

    benchmark::Initialize(&argc, argv);
    struct Reporter final : benchmark::ConsoleReporter {
        void ReportRuns(const std::vector<Run>& runs) override {
            ConsoleReporter::ReportRuns(runs);
            for (const Run& run : runs) {
                const double ms = run.GetAdjustedRealTime() / 1000.0;
                std::printf(
                    "%s: %.4f ms per call = %.3f of the 0.5 ms budget, %.4f of a 60 Hz "
                    "frame (16.7 ms)\n",
                    run.benchmark_name().c_str(), ms, ms / 0.5, ms / 16.7);
            }
        }
    } reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    player.playback().engine().stop();
    waitFor([] { return false; }, 1);
    shell->latestWindow()->releaseWidgets();
    return 0;
}
