// The started file's background work: the folder matcher on a worker, then
// on the main thread the subtitles it matched; and the automatic loader of
// a matching subtitle once the file has loaded.

#include <set>
#include <typeinfo>

#include "foundation/media_url.h"
#include "foundation/runtime_utils.h"
#include "platform/dispatch/background_tasks.h"
#include "platform/dispatch/cancellation_error.h"
#include "platform/dispatch/main_queue.h"
#include "platform/media/playback_activity.h"
#include "player/player_core.h"
#include "subtitles/auto_file_matcher.h"
#include "subtitles/player_subtitle_auto_load_client.h"

namespace mirl {

namespace {

using platform::dispatch::BackgroundTasks;
using platform::dispatch::CancellationError;
using platform::dispatch::MainQueue;

std::string errorDetails(const std::exception_ptr& error) {
    std::optional<RuntimeUtils::CaughtError> caught;
    RuntimeUtils::catchException([&] { std::rethrow_exception(error); }, caught);
    if (!caught) return "unknown code=0";
    return caught->domain + " code=" + std::to_string(caught->code);
}

}  // namespace

// The player as the subtitle subsystem sees it. It lives as long as its
// player; work that holds it weakly finds the player gone with it.
class PlayerCore::SubtitleBridge final : public SubtitlePlayerCore {
  public:
    explicit SubtitleBridge(PlayerCore& player) : player_(player) {}
    // Goes with its player (it is never kept strongly elsewhere): a matcher
    // still waiting for a main-thread turn must not wait for ever. The task
    // handle is declared before the bridge, so it is still there.
    ~SubtitleBridge() override {
        if (player_.backgroundFileTask) player_.backgroundFileTask->cancel();
    }

    PlayerCore& player() { return player_; }

    int playerNumber() const override { return player_.playerNumber(); }
    bool isActive() const override { return mirl::isActive(player_.info_.state()); }
    std::optional<std::string> currentURL() const override {
        const auto& url = player_.info_.currentURL();
        if (!url) return std::nullopt;
        return url->absoluteString();
    }
    std::optional<std::int64_t> videoTrackID() const override { return player_.info_.vid.get(); }
    std::vector<std::optional<std::string>> subtitleTrackExternalFilenames() const override {
        return player_.info_.subTracks.withLock([](const std::vector<PlaybackTrack>& tracks) {
            std::vector<std::optional<std::string>> names;
            for (const auto& track : tracks) names.push_back(track.externalFilename());
            return names;
        });
    }
    void setMatchingSubtitles(bool matching) override {
        player_.info_.isMatchingSubtitles = matching;
    }
    void setCurrentVideosInfo(std::vector<MatchedFileInfo> videos) override {
        player_.info_.currentVideosInfo = std::move(videos);
    }
    void setCurrentSubsInfo(std::vector<MatchedFileInfo> subs) override {
        player_.info_.currentSubsInfo = std::move(subs);
    }
    MatchedSubs& matchedSubs() override { return player_.info_.matchedSubs; }
    std::string mediaTitle(bool withExtension) const override {
        return player_.getMediaTitle(withExtension);
    }
    void loadExternalSubFile(const std::string& url, bool delay) override {
        player_.loadExternalSubFile(MediaURL{url.starts_with("/") ? media_url::fileURL(url) : url},
                                    delay);
    }
    void needReloadQuickSettingsView() override { player_.needReloadQuickSettingsView(); }

  private:
    PlayerCore& player_;
};

PlayerCore::SubtitleBridge& PlayerCore::subtitleBridge() {
    if (!subtitleBridge_) subtitleBridge_ = std::make_shared<SubtitleBridge>(*this);
    return *subtitleBridge_;
}

void PlayerCore::scheduleSubtitleAutoLoad() {
    subtitleBridge();
    if (!subtitleAutoLoadClient_) {
        subtitleAutoLoadClient_ = std::make_shared<PlayerSubtitleAutoLoadClient>(
            std::weak_ptr<SubtitlePlayerCore>(subtitleBridge_));
    }
    SubtitleAutoLoader::scheduleIfNeeded(subtitleAutoLoadClient_);
}

void PlayerCore::cancelSubtitleAutoLoad() {
    if (subtitleAutoLoadClient_) SubtitleAutoLoader::cancel(subtitleAutoLoadClient_.get());
}

bool PlayerCore::subtitleAutoLoadPending() const {
    return subtitleAutoLoadClient_ &&
           SubtitleAutoLoader::hasPendingTask(subtitleAutoLoadClient_.get());
}

void PlayerCore::startBackgroundFileTask(const std::string& path, std::int64_t ticket) {
    // The old handle stays until it is replaced below; cancelling it makes
    // its matcher stop between steps.
    if (backgroundFileTask) backgroundFileTask->cancel();
    BackgroundFileTask task;
    std::shared_ptr<AutoFileMatcher> matcher;
    if (info_.shouldAutoLoadFiles) {
        subtitleBridge();
        matcher = std::make_shared<AutoFileMatcher>(
            std::static_pointer_cast<SubtitlePlayerCore>(subtitleBridge_), ticket,
            backgroundFileTaskGate.shared(), task.cancelToken);
    }
    backgroundFileTaskTracker.start(ticket);
    backgroundFileTask = task;

    subtitleBridge();
    std::weak_ptr<SubtitleBridge> weakPlayer = subtitleBridge_;
    auto finish = [weakPlayer, path, ticket] {
        if (const auto bridge = weakPlayer.lock()) {
            bridge->player().finishBackgroundFileStart(path, ticket);
        }
    };
    // With nothing to match the task has only its hop back to make.
    if (!matcher) {
        MainQueue::post(std::move(finish));
        return;
    }
    BackgroundTasks::run([matcher, subsystem = subsystem(), finish = std::move(finish),
                          cancelled = task.cancelToken]() mutable {
        // Reading the folder waits for the file's first picture: the start
        // needs none of it.
        platform::media::PlaybackActivity::waitUntilSettled(
            firstPictureWaitLimit, [&] { return cancelled.isCancelled(); });
        Logger::log("Started auto load", Level::debug, subsystem);
        try {
            matcher->startMatching();
        } catch (const CancellationError&) {
            Logger::log("Background task cancelled", Level::debug, subsystem);
        } catch (const TicketExpiredError&) {
            Logger::log("Background task stopping due to ticket expiration", Level::debug,
                        subsystem);
        } catch (...) {
            Logger::log("Background task stopping due to error domain=" +
                            errorDetails(std::current_exception()),
                        Level::error, subsystem);
        }
        // The matcher goes with the worker, never on the main thread's turn.
        matcher.reset();
        MainQueue::post(std::move(finish));
    });
}

void PlayerCore::finishBackgroundFileStart(const std::string& path, std::int64_t ticket) {
    if (!backgroundFileTaskTracker.isCurrent(ticket)) {
        log("Ignoring stale background task completion for ticket " + std::to_string(ticket),
            Level::verbose);
        return;
    }
    try {
        loadMatchedSubtitles(path, ticket);
    } catch (const TicketExpiredError&) {
        log("Background task stopping due to ticket expiration", Level::debug);
    } catch (...) {
        log("Background task stopping due to error domain=" +
                errorDetails(std::current_exception()),
            Level::error);
    }
    backgroundFileTaskTracker.finish(ticket);
    backgroundFileTask.reset();
    info_.isMatchingSubtitles = false;
    log("Background task has stopped", Level::debug);
    if (info_.state() == PlayerState::stopping || info_.state() == PlayerState::idle) {
        stop();
    } else if (info_.state() == PlayerState::shuttingDown) {
        shutdown();
    }
}

void PlayerCore::loadMatchedSubtitles(const std::string& path, std::int64_t ticket) {
    checkTicket(ticket);
    const auto subtitles = info_.getMatchedSubs(path);
    if (!subtitles) return;
    log("Found " + std::to_string(subtitles->size()) + " subs for current file", Level::debug);
    std::set<std::string> handled;
    for (const auto& subtitle : *subtitles) {
        if (!handled.insert(subtitle).second) continue;
        checkTicket(ticket);
        loadExternalSubFile(MediaURL{media_url::fileURL(subtitle)}, false);
    }
    checkTicket(ticket);
    selectFirstSubtitleTrack();
}

}  // namespace mirl
