#pragma once
// Fixtures for engine tests: what the recording delegate saw, and an
// engine on the null audio output with a scratch folder of the case's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/av_player_engine.h"
#include "engine/testing/recording_engine_delegate.h"
#include "platform/dispatch/main_queue.h"
#include "platform/dispatch/run_loop.h"

namespace mirl::testing {

// The log lines a test reads back. The media layer's threads log too, so
// appends and reads take turns.
class CollectedLog {
  public:
    // A sink for `Logger::TestConfiguration::standardOutput`; the log must
    // outlive the logger's configuration.
    std::function<void(std::string_view)> sink() {
        return [this](std::string_view line) {
            std::lock_guard lock(mutex_);
            lines_.emplace_back(line);
        };
    }
    bool contains(const std::string& text) const {
        std::lock_guard lock(mutex_);
        return std::any_of(lines_.begin(), lines_.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        });
    }
    // Every line as written, one after the other.
    std::string text() const {
        std::lock_guard lock(mutex_);
        std::string all;
        for (const auto& line : lines_) all += line;
        return all;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

// Questions about the delegate's events; the main queue is turned while
// waiting, as the engine reports there.
class EngineEventsTest : public ::testing::Test {
  protected:
    static void drain() { platform::dispatch::RunLoop::runUntilIdle(); }
    std::size_t count(const std::string& event) const {
        return static_cast<std::size_t>(
            std::count(delegate->events.begin(), delegate->events.end(), event));
    }
    bool waitFor(const std::string& event, std::size_t times = 1) {
        return platform::dispatch::RunLoop::runUntil([&] { return count(event) >= times; },
                                                     std::chrono::seconds(20));
    }
    template <typename Condition>
    static bool waitUntil(Condition condition) {
        return platform::dispatch::RunLoop::runUntil(condition, std::chrono::seconds(20));
    }
    std::vector<std::string> eventsSince(std::size_t mark) const {
        return {delegate->events.begin() + static_cast<std::ptrdiff_t>(mark),
                delegate->events.end()};
    }

    std::shared_ptr<AVPlayerEngine> engine;
    std::shared_ptr<RecordingEngineDelegate> delegate;
};

// The engine on the null audio output, playing real clips, and an empty
// folder named `prefix`, the process and the case, removed afterwards.
class ScratchEngineTest : public EngineEventsTest {
  protected:
    explicit ScratchEngineTest(std::string prefix) : prefix_(std::move(prefix)) {}

    void SetUp() override {
        platform::dispatch::MainQueue::discardPending();
        platform::dispatch::MainQueue::setClock(nullptr);
        scratch = std::filesystem::temp_directory_path() /
                  (prefix_ + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(scratch);
        std::filesystem::create_directories(scratch);
        engine = AVPlayerEngine::create(platform::media::PlayerAudio::null);
        delegate = std::make_shared<RecordingEngineDelegate>();
        engine->setDelegate(delegate);
    }
    void TearDown() override {
        stopEngine();
        removeScratch();
    }

    void stopEngine() {
        engine->stop();
        engine.reset();
        platform::dispatch::MainQueue::discardPending();
    }
    void removeScratch() { std::filesystem::remove_all(scratch); }

    std::filesystem::path scratch;

  private:
    std::string prefix_;
};

}  // namespace mirl::testing
