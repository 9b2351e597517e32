#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "network-media/hls_plan.h"
#include "network-media/media_save_task.h"
#include "network-media/stream_save_session_delegate.h"

namespace mirl {

// One stream save from its start to its end, the same whoever asks for it
// (the player window, the developer's probe): it picks the save engine
// (segment by segment for an HLS playlist, progressive otherwise), learns
// whether the server names the stream's length, which an encrypted save
// needs before its first byte, asks its delegate where to save, runs the
// save and reports its progress and its end. One save at a time. Main
// thread only.
class StreamSaveSession {
  public:
    using Headers = MediaSaveTask::Headers;

    // The delegate outlives the session.
    explicit StreamSaveSession(StreamSaveSessionDelegate& delegate);
    // Stops a running save and waits for it; nothing is reported after.
    ~StreamSaveSession();
    StreamSaveSession(const StreamSaveSession&) = delete;
    StreamSaveSession& operator=(const StreamSaveSession&) = delete;

    // The headers a player fetches a stream with, as its save sends them:
    // the media's own, then the referrer and the user agent when set. A
    // player that asks the server itself sends the media layer's agent
    // when it has none of its own.
    static Headers requestHeaders(Headers mediaHeaders, const std::optional<std::string>& referrer,
                                  const std::optional<std::string>& userAgent,
                                  bool asksTheServerItself);

    // Saves `sourceURL`, fetched with `headers`. Ignored while an earlier
    // save is being prepared or has not yet reported its end.
    void begin(const std::string& sourceURL, Headers headers);
    // Drops a save being prepared without a word, and stops a running one,
    // which then reports its cancellation.
    void cancel();

    bool isPreparing() const { return preparing_; }
    bool isSaving() const { return task_ && task_->isRunning(); }
    // The running save; none before it starts and once it has reported.
    const MediaSaveTask* task() const { return task_.get(); }

  private:
    void probeLength(const std::string& sourceURL, const Headers& headers, std::uint64_t ticket);
    void chooseDestination(const std::string& sourceURL, const Headers& headers,
                           std::optional<HLSPlan> plan, bool allowEncryption, std::uint64_t ticket);
    void destinationChosen(const std::string& sourceURL, const Headers& headers,
                           std::optional<HLSPlan> plan, bool allowEncryption,
                           std::optional<SaveStreamDestination> destination);
    void start(const std::string& sourceURL, const Headers& headers, std::optional<HLSPlan> plan,
               const SaveStreamDestination& destination);
    void finished(MediaSaveTask::Result result);
    void preparationFailed(const std::string& description);
    // The continuation of a step of the preparation still belongs to the
    // save being prepared.
    bool isCurrent(std::uint64_t ticket) const { return preparing_ && ticket == generation_; }

    StreamSaveSessionDelegate& delegate_;
    std::unique_ptr<MediaSaveTask> task_;
    bool preparing_ = false;
    std::uint64_t generation_ = 0;
    platform::dispatch::CancelToken preparation_;
    // Continuations that may run after the session is gone hold this
    // weakly.
    std::shared_ptr<char> lifetime_ = std::make_shared<char>();
};

}  // namespace mirl
