// Unlocks a container sealed with the default key-derivation rounds while a
// 1 ms timer measures the gaps between turns of the main loop. Prints the
// key derivation's duration, the longest gap and that gap against the 50 ms
// budget, measured in the same run.
//   mirl_bench_unlock [RUNS]
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/encrypted_media_unlock.h"
#include "app/encrypted_media_unlock_prompts.h"
#include "encrypted-media/encrypted_media_format.h"
#include "foundation/media_url.h"
#include "platform/dispatch/background_tasks.h"
#include "platform/qt/qt_main_queue_driver.h"

namespace {

namespace fs = std::filesystem;
using namespace mirl;

// Both the sealing in main and the typed answer use this one value, so the unlock gets the
// password the container was made with.
const std::string password = "correct horse battery";

// Stands in for the user: each prompt is answered inside the call itself, so no waiting for a
// dialog enters the measured times.
class TypedPassword final : public EncryptedMediaUnlockPrompts {
  public:
    void requestPassword(const std::string&, PlayerWindow*,
                         std::function<void(std::optional<std::string>)> done) override {
        done(password);
    }
    void showPlaybackError(const std::string& message, PlayerWindow*,
                           std::function<void(bool)> done) override {
        std::fprintf(stderr, "unlock failed: %s\n", message.c_str());
        done(false);
    }
};

}  // namespace

int main(int argc, char* argv[]) {
    // Qt chooses its platform plugin when QApplication is constructed, so this has to come first.
    // The final 0 keeps a value the caller has already set.
    if (!std::getenv("DISPLAY")) ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // atoi gives 0 for text that is not a number, and max raises that to 1: "abc" means one run,
    // no argument means five.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QApplication application(argc, argv);
    platform::qt::QtMainQueueDriver driver;

    const fs::path folder =
        fs::temp_directory_path() / ("mirl-bench-unlock-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // The temporary stream closes at the end of this statement, so the whole 1 MiB is on disk
    // before encrypt reads it.
    std::ofstream(folder / "clip.mp4") << std::string(1 << 20, 'x');
    EncryptedMediaFormat::encrypt(folder / "clip.mp4", folder / "clip.mirl", password);

    TypedPassword prompts;
    EncryptedMediaUnlock unlock(prompts);
    double longestGap = 0, longestUnlock = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer sinceTurn, total;
        double gap = 0;
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            // A turn that blocks the loop for 30 ms shows up here as a gap of about 30 instead of
            // about 1.
            gap = std::max(gap, sinceTurn.nsecsElapsed() / 1e6);
            sinceTurn.restart();
        });
        bool done = false, opened = false;
        // The clocks start before the unlock call, so work it does directly on the main thread
        // counts towards the first gap.
        sinceTurn.start();
        total.start();
        tick.start();
        // The callback writes to locals of this iteration by reference; the loop below keeps them
        // alive until it has run.
        unlock.prepareForPlayback(MediaURL{media_url::fileURL((folder / "clip.mirl").string())},
                                  nullptr, [&](std::shared_ptr<EncryptedMediaReader> reader) {
                                      opened = reader != nullptr;
                                      done = true;
                                  });
        while (!done) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        tick.stop();
        if (!opened) return 1;
        longestUnlock = std::max(longestUnlock, total.nsecsElapsed() / 1e6);
        longestGap = std::max(longestGap, gap);
    }
    std::printf("unlock (600000 rounds): longest %.1f ms over %d runs\n", longestUnlock, runs);
    std::printf("longest main-loop stall: %.2f ms = %.2f x the 50 ms budget\n", longestGap,
                longestGap / 50.0);
    platform::dispatch::BackgroundTasks::shutdown();
    fs::remove_all(folder);
    // A gap of exactly 50.0 ms still passes; anything longer makes the exit status 1.
    return longestGap <= 50.0 ? 0 : 1;
}
