/*
 * Passes engine events on to another delegate through a weak reference. Each override locks the
 * reference, calls the same method on the target with the same arguments, and does nothing once
 * the target is gone. A subclass that holds an event back can deliver it later by calling this
 * class's version of the method.
 */
#pragma once
// An engine delegate for tests that stands between the engine and its owner
// and hands every call on: a test overrides only the calls it holds back.
#include <memory>
#include <string>

#include "engine/av_player_engine_delegate.h"

namespace mirl::testing {

class ForwardingEngineDelegate : public AVPlayerEngineDelegate {
  public:
    // The caller keeps the target alive; this object does not extend its life.
    explicit ForwardingEngineDelegate(std::weak_ptr<AVPlayerEngineDelegate> target)
        : target_(std::move(target)) {}

    void engineDidStartFile(const std::string& path) override {
        // The locked pointer holds the target until the call returns, even if its owner lets go
        // meanwhile.
        if (auto t = target_.lock()) t->engineDidStartFile(path);
    }
    void engineDidLoadFile() override {
        if (auto t = target_.lock()) t->engineDidLoadFile();
    }
    void engineDidShowFirstPicture() override {
        if (auto t = target_.lock()) t->engineDidShowFirstPicture();
    }
    void engineReadyToPlayAfterLoad() override {
        if (auto t = target_.lock()) t->engineReadyToPlayAfterLoad();
    }
    void engineHandoffAudioComposeFailed() override {
        if (auto t = target_.lock()) t->engineHandoffAudioComposeFailed();
    }
    void engineDidSeek() override {
        if (auto t = target_.lock()) t->engineDidSeek();
    }
    void engineSubtitleStatus(const std::string& status) override {
        if (auto t = target_.lock()) t->engineSubtitleStatus(status);
    }
    void engineDidPlaybackRestart() override {
        if (auto t = target_.lock()) t->engineDidPlaybackRestart();
    }
    void engineDidShutdown() override {
        if (auto t = target_.lock()) t->engineDidShutdown();
    }
    void engineDidEndFile(bool dueToStop) override {
        if (auto t = target_.lock()) t->engineDidEndFile(dueToStop);
    }
    void enginePropertyChanged(const std::string& name) override {
        if (auto t = target_.lock()) t->enginePropertyChanged(name);
    }

  private:
    // Weak, so a target that owns this forwarder forms no reference cycle with it.
    std::weak_ptr<AVPlayerEngineDelegate> target_;
};

}  // namespace mirl::testing
