/*
 * Runs the matcher on a worker thread against a minimal player, while the calling thread keeps
 * serving the main queue until the worker reports that it is done. What the matcher publishes
 * collects in that player and is moved into the result once the worker has ended and the queue is
 * drained.
 */
#include "subtitles/folder_match_run.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/dispatch/main_queue.h"
#include "platform/dispatch/run_loop.h"

namespace mirl {

namespace {

using platform::dispatch::MainQueue;
using platform::dispatch::RunLoop;

// A player that only holds what the matcher reads and publishes.
class StandalonePlayer final : public SubtitlePlayerCore {
  public:
    explicit StandalonePlayer(std::string url) : url_(std::move(url)) {}

    int playerNumber() const override { return 0; }
    bool isActive() const override { return true; }
    std::optional<std::string> currentURL() const override { return url_; }
    std::optional<std::int64_t> videoTrackID() const override { return std::nullopt; }
    std::vector<std::optional<std::string>> subtitleTrackExternalFilenames() const override {
        return {};
    }
    void setMatchingSubtitles(bool) override {}
    void setCurrentVideosInfo(std::vector<MatchedFileInfo> videos) override {
        videos_ = std::move(videos);
    }
    void setCurrentSubsInfo(std::vector<MatchedFileInfo> subs) override { subs_ = std::move(subs); }
    MatchedSubs& matchedSubs() override { return table_; }
    std::string mediaTitle(bool) const override { return {}; }
    void loadExternalSubFile(const std::string&, bool) override {}
    void needReloadQuickSettingsView() override {}

    std::vector<MatchedFileInfo> videos_;
    std::vector<MatchedFileInfo> subs_;

  private:
    std::string url_;
    MatchedSubs table_;
};

// Accepts just the ticket number that runFolderMatch() gives its matcher, so the run stays current
// to its end.
class SingleTicket final : public FileTaskTicketGate {
  public:
    bool isCurrent(std::int64_t ticket) const override { return ticket == 1; }
};

}  // namespace

FolderMatchResult runFolderMatch(const std::string& videoPath,
                                 AutoFileMatcher::SettingsSource settings) {
    MainQueue::assertMainThread("runFolderMatch");
    auto player = std::make_shared<StandalonePlayer>(videoPath);
    AutoFileMatcher matcher(player, 1, std::make_shared<SingleTicket>(), {}, std::move(settings));
    // Polled by the main thread while the worker runs, hence atomic. The plain flag below is read
    // only after join(), which orders the two accesses.
    std::atomic<bool> done{false};
    bool finished = false;
    std::thread worker([&] {
        // An exception leaving the thread function would terminate the process; here it only
        // leaves finished false.
        try {
            matcher.startMatching();
            finished = true;
        } catch (...) {
        }
        // Set after success and failure alike, and before the wake, so that the loop finds its
        // condition already true.
        done = true;
        MainQueue::wake();
    });
    RunLoop::runUntil([&] { return done.load(); }, std::chrono::hours(24));
    // Joining comes after the loop: a worker waiting for the main thread could not finish while
    // that thread was blocked here.
    worker.join();
    // Delivers what is still queued for the main thread, so that the player is complete before its
    // lists are moved out.
    RunLoop::runUntilIdle();
    return {std::move(player->videos_), std::move(player->subs_), player->matchedSubs().snapshot(),
            finished};
}

}  // namespace mirl
