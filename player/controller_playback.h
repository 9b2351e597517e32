/*
 * Adapts a controller to the playback interface a player works with. Each override ends at the one
 * shared controller, so the adapter keeps no playback state, and arguments and results pass
 * through as they are. Names, levels and error codes are therefore interpreted by the controller
 * alone, and a change in their meaning belongs there rather than here.
 */
#pragma once

#include <memory>

#include "player/playback_controller.h"
#include "player/player_playback.h"

namespace mirl {

// A player's playback over its controller, which owns the engine.
class ControllerPlayback final : public PlayerPlayback {
  public:
    // The controller is made for the player and becomes the engine's
    // delegate.
    ControllerPlayback(PlaybackPlayerCore& player, std::shared_ptr<PlaybackEngine> engine);

    // Gives access to the controller beyond the PlayerPlayback interface. The reference is good
    // only as long as this object or another owner keeps the controller alive.
    PlaybackController& controller() { return *controller_; }

    PlaybackEngine& engine() override { return controller_->engine(); }
    void playbackInit() override { controller_->playbackInit(); }
    void playbackQuit() override { controller_->playbackQuit(); }
    void playbackInitRendering() override { controller_->playbackInitRendering(); }
    void removeOptionObservers() override { controller_->removeObservers(); }
    std::int32_t command(const PlaybackCommand& command, const Args& args, bool checkError,
                         Level level) override {
        // The empty braces stand for no callback, so both overloads end in the same controller
        // method.
        return controller_->command(command, args, checkError, level, {});
    }
    std::int32_t command(const PlaybackCommand& command, const Args& args, bool checkError,
                         Level level,
                         const std::function<void(std::int32_t)>& returnValueCallback) override {
        return controller_->command(command, args, checkError, level, returnValueCallback);
    }
    std::int32_t loadFile(const MediaURL& url, Level level) override {
        return controller_->loadFile(url, level);
    }
    void setFlag(const std::string& name, bool value, Level level) override {
        controller_->setFlag(name, value, level);
    }
    void setInt(const std::string& name, std::int64_t value, Level level) override {
        controller_->setInt(name, value, level);
    }
    void setDouble(const std::string& name, double value, Level level) override {
        controller_->setDouble(name, value, level);
    }
    std::int32_t setString(const std::string& name, const std::string& value,
                           Level level) override {
        return controller_->setString(name, value, level);
    }
    // Calls no controller method but arms the controller through two of its fields. The flag is
    // raised only once the new listener is in place. A second call replaces the earlier listener.
    void recordSeekTime(std::function<void(double)> listener) override {
        controller_->recordedSeekTimeListener = std::move(listener);
        controller_->needRecordSeekTime = true;
    }
    bool getFlag(const std::string& name) const override { return controller_->getFlag(name); }
    std::int64_t getInt(const std::string& name) const override {
        return controller_->getInt(name);
    }
    double getDouble(const std::string& name) const override {
        return controller_->getDouble(name);
    }
    std::optional<std::string> getString(const std::string& name) const override {
        return controller_->getString(name);
    }
    std::any getNode(const std::string& name) const override { return controller_->getNode(name); }

  private:
    std::shared_ptr<PlaybackController> controller_;
};

}  // namespace mirl
