#pragma once
// What a player asks of its playback controller: commands, property reads
// and writes, and the engine behind it. The controller is adapted to it;
// tests record what the player sends. Main thread only.

#include <any>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/playback_engine.h"
#include "foundation/logger.h"
#include "player/playback_command.h"

namespace mirl {

class PlayerPlayback {
  public:
    using Level = Logger::Level;
    using Args = std::vector<std::optional<std::string>>;

    virtual ~PlayerPlayback() = default;

    virtual PlaybackEngine& engine() = 0;
    // Applies the playback preferences and marks the controller as running.
    virtual void playbackInit() = 0;
    // Stops observing preferences; the engine shuts down on a later turn.
    virtual void playbackQuit() = 0;
    // Attaches the window's video view as the engine's render surface.
    virtual void playbackInitRendering() = 0;
    virtual void removeOptionObservers() = 0;

    // 0 or more on success, negative on failure; checkError logs failures.
    virtual std::int32_t command(const PlaybackCommand& command, const Args& args, bool checkError,
                                 Level level) = 0;
    // The same, handing the result to the callback before returning.
    virtual std::int32_t command(const PlaybackCommand& command, const Args& args, bool checkError,
                                 Level level,
                                 const std::function<void(std::int32_t)>& returnValueCallback) = 0;

    // Opens the URL as the player resolved it (after the load hooks);
    // negative once playback has been torn down.
    virtual std::int32_t loadFile(const MediaURL& url, Level level) = 0;

    virtual void setFlag(const std::string& name, bool value, Level level) = 0;
    virtual void setInt(const std::string& name, std::int64_t value, Level level) = 0;
    virtual void setDouble(const std::string& name, double value, Level level) = 0;
    virtual std::int32_t setString(const std::string& name, const std::string& value,
                                   Level level) = 0;
    // Measures the next seek: the listener gets the seconds from the seek's
    // start to the restart of playback. A later listener replaces it.
    virtual void recordSeekTime(std::function<void(double elapsedSeconds)> listener) = 0;

    virtual bool getFlag(const std::string& name) const = 0;
    virtual std::int64_t getInt(const std::string& name) const = 0;
    virtual double getDouble(const std::string& name) const = 0;
    virtual std::optional<std::string> getString(const std::string& name) const = 0;
    // Structured values: "track-list", "audio-device-list", ...; empty when
    // there is none.
    virtual std::any getNode(const std::string& name) const = 0;
};

}  // namespace mirl
