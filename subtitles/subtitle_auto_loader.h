#pragma once
// Attaches a matching subtitle file by itself 0.8 s after a local video has
// loaded, unless the video already has an external subtitle. One delayed
// task per client; the next file's start cancels it.
#include <memory>
#include <optional>
#include <string>

#include "platform/dispatch/clock.h"

namespace mirl {

// What is playing.
struct SubtitleMediaContext {
    std::string title;
    std::optional<std::string> url;
};

// The player as the loader sees it. Clients are told apart by identity and
// held weakly, so a closed player simply ends its task.
class SubtitleAutoLoadClient {
  public:
    virtual ~SubtitleAutoLoadClient() = default;
    virtual bool subtitleAutoLoadIsActive() const = 0;
    virtual bool subtitleAutoLoadHasVideo() const = 0;
    virtual bool subtitleAutoLoadHasExternalSubtitle() const = 0;
    virtual SubtitleMediaContext subtitleMediaContext() const = 0;
    virtual void subtitleAutoLoadAttach(const std::string& fileURL) = 0;
};

class SubtitleAutoLoader {
  public:
    static constexpr platform::dispatch::Clock::Duration kDelay = std::chrono::milliseconds(800);

    // Schedules a task when the client is active, has video and has no
    // external subtitle yet. Main thread.
    static void scheduleIfNeeded(const std::shared_ptr<SubtitleAutoLoadClient>& client);
    // Replaces the client's task by a new one. Main thread.
    static void schedule(const std::shared_ptr<SubtitleAutoLoadClient>& client);
    // Cancels and forgets the client's pending task, if any. Main thread.
    static void cancel(const SubtitleAutoLoadClient* client);

    // Whether the client has a task that has not ended.
    static bool hasPendingTask(const SubtitleAutoLoadClient* client);
};

// The player core's way to the loader.
namespace SubtitleAutoDownloader {
inline void scheduleIfNeeded(const std::shared_ptr<SubtitleAutoLoadClient>& client) {
    SubtitleAutoLoader::scheduleIfNeeded(client);
}
inline void cancel(const SubtitleAutoLoadClient* client) { SubtitleAutoLoader::cancel(client); }
}  // namespace SubtitleAutoDownloader

}  // namespace mirl
