/*
 * Builds a fresh test environment around each engine test and takes it down again afterwards.
 * SetUp swaps the process-wide settings store, logger, caption engine and main-queue clock for
 * test ones, then creates the delegate and overlay that every engine made here shares. A test gets
 * its engine from one of the two make methods, drives it, and reads the outcome from the recorded
 * calls and the collected log.
 */
#pragma once
// A fixture for engine tests: the engine on the null audio output (or on a
// player the test drives), a delegate that records every call, the fake
// caption engine, an in-memory settings store and the log lines written.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/av_player_engine.h"
#include "engine/testing/engine_test_fixtures.h"
#include "foundation/logger.h"
#include "live-captions/testing/fake_live_caption_engine.h"
#include "platform/defaults/user_defaults.h"
#include "platform/dispatch/main_queue.h"
#include "platform/dispatch/run_loop.h"
#include "platform/media/testing/fake_player.h"
#include "platform/media/testing/test_media.h"
#include "preferences/preference.h"

namespace mirl::testing {

// Records what the engine asks of the overlay.
class RecordingSubtitleOverlay final : public SubtitleOverlay {
  public:
    void load(const std::string& path, std::optional<double>, bool) override {
        calls.push_back("load " + path);
    }
    // Only the number of cues is kept, not their text: three cues labelled "English" are recorded
    // as "cues English 3".
    void load(const std::vector<SubtitleSupport::Cue>& cues, const std::string& label) override {
        calls.push_back("cues " + label + " " + std::to_string(cues.size()));
    }
    void clear() override { calls.push_back("clear"); }

    std::vector<std::string> calls;
};

class EngineFixture : public EngineEventsTest {
  protected:
    void SetUp() override {
        platform::dispatch::MainQueue::discardPending();
        platform::dispatch::MainQueue::setClock(nullptr);
        store = std::make_shared<platform::defaults::UserDefaults>(std::nullopt);
        // The store is replaced before the defaults are registered, so that registration runs with
        // the test's store in place.
        platform::defaults::UserDefaults::replaceStandardForTesting(store);
        Preference::registerDefaults();
        Logger::TestConfiguration logging;
        logging.level = Logger::Level::verbose;
        // The process id keeps test processes running at the same time out of each other's folder;
        // tests within one process reuse the name, and TearDown removes it.
        logsFolder = std::filesystem::temp_directory_path() /
                     ("mirl-engine-logs-" + std::to_string(::getpid()));
        logging.logsFolder = logsFolder;
        logging.standardOutput = collectedLog.sink();
        Logger::configureForTesting(logging);
        captions = std::make_shared<FakeLiveCaptionEngine::Log>();
        FakeLiveCaptionEngine::install(captions);
        delegate =
            std::make_shared<RecordingEngineDelegate>(RecordingEngineDelegate::Detail::everyCall);
        overlay = std::make_shared<RecordingSubtitleOverlay>();
    }
    void TearDown() override {
        // Engines are stopped and released while the fakes and the test logger are still
        // installed; the queue is emptied only after that, which also drops work posted during the
        // stop.
        for (auto& e : engines) e->stop();
        engines.clear();
        engine.reset();
        platform::dispatch::MainQueue::discardPending();
        platform::dispatch::MainQueue::setClock(nullptr);
        FakeLiveCaptionEngine::uninstall();
        Logger::resetForTesting();
        std::error_code ignored;
        // The error_code overload reports a failed removal through its argument instead of
        // throwing out of TearDown.
        std::filesystem::remove_all(logsFolder, ignored);
        platform::defaults::UserDefaults::replaceStandardForTesting(nullptr);
    }

    // The engine on the null audio output, playing real clips.
    std::shared_ptr<AVPlayerEngine> makeRealEngine() {
        return keep(AVPlayerEngine::create(platform::media::PlayerAudio::null));
    }
    // The engine on a player whose time and seeks the test moves.
    std::shared_ptr<AVPlayerEngine> makeDrivenEngine() {
        auto player = std::make_unique<platform::media::testing::FakePlayer>();
        // Taken before the move, since the engine then owns the player: the pointer is good only
        // while that engine lives, and a second call points it at the newer player.
        fakePlayer = player.get();
        return keep(AVPlayerEngine::create(std::move(player)));
    }

    static std::string clip(const std::string& name) {
        return platform::media::testing::testMediaPath(name);
    }
    bool logged(const std::string& text) const { return collectedLog.contains(text); }

    std::shared_ptr<platform::defaults::UserDefaults> store;
    std::shared_ptr<FakeLiveCaptionEngine::Log> captions;
    std::shared_ptr<RecordingSubtitleOverlay> overlay;
    platform::media::testing::FakePlayer* fakePlayer = nullptr;
    void clearLog() { collectedLog.clear(); }

    std::filesystem::path logsFolder;
    CollectedLog collectedLog;

  private:
    std::shared_ptr<AVPlayerEngine> keep(std::shared_ptr<AVPlayerEngine> made) {
        made->setDelegate(delegate);
        made->setExternalSubtitleOverlay(overlay);
        engines.push_back(made);
        return made;
    }
    // Shared ownership keeps an engine alive until TearDown, even when the test drops its own
    // pointer early.
    std::vector<std::shared_ptr<AVPlayerEngine>> engines;
};

}  // namespace mirl::testing
