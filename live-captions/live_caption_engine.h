#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/asset.h"
#include "platform/media/player_item.h"
#include "subtitles/subtitle_support.h"

namespace mirl {

class LiveCaptionEngine;

// Handed out when a seek begins and back when it ends; a token from an
// older session, seek or poll is ignored.
struct LiveCaptionSeekToken {
    std::int64_t sessionGeneration = 0;
    std::int64_t seekGeneration = 0;
    std::int64_t pollGeneration = 0;
    bool operator==(const LiveCaptionSeekToken&) const = default;
};

// Receives the caption engine's results, on the main thread.
class LiveCaptionEngineDelegate {
  public:
    virtual ~LiveCaptionEngineDelegate() = default;
    // The full current list of caption cues.
    virtual void liveCaptionEngine(LiveCaptionEngine& engine,
                                   const std::vector<SubtitleSupport::Cue>& cues) = 0;
    // A status text for the on-screen display; none says nothing.
    virtual void liveCaptionEngine(LiveCaptionEngine& engine,
                                   const std::optional<std::string>& status) = 0;
};

// Transcribes the audio of the playing media into caption cues. One per
// player, on the main thread.
class LiveCaptionEngine {
  public:
    using PlaybackTime = std::function<double()>;

    virtual ~LiveCaptionEngine() = default;

    // Resets any previous session, then captions the asset's audio from the
    // position the time source reports. Media the policy refuses gets the
    // status "live_caption.policy_blocked".
    virtual void start(std::shared_ptr<platform::media::Asset> asset,
                       std::shared_ptr<platform::media::PlayerItem> playerItem,
                       PlaybackTime playbackTime) = 0;
    // Stops sampling, clears the cues and ends the provider's session
    // (finishing it rather than cancelling it when asked).
    virtual void resetSession(bool finishProvider) = 0;
    // A token when a session runs and the position really changes (both
    // times finite and different); the shown cues are cleared then.
    virtual std::optional<LiveCaptionSeekToken> beginSeek(double from, double to) = 0;
    // Both run `done` once they have acted (or found the token stale).
    virtual void completeSeek(const LiveCaptionSeekToken& token, double to,
                              std::function<void()> done) = 0;
    virtual void abortSeek(const LiveCaptionSeekToken& token, double resumeAt,
                           std::function<void()> done) = 0;

    std::weak_ptr<LiveCaptionEngineDelegate> delegate;

    using Factory = std::function<std::unique_ptr<LiveCaptionEngine>()>;
    // The caption engine for a new player: the installed factory's, else
    // one that only tells its delegate that captions are unavailable.
    static std::unique_ptr<LiveCaptionEngine> make();
    static void setFactory(Factory factory);
};

}  // namespace mirl
