#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/now_playing_center.h"
#include "app/now_playing_target.h"
#include "foundation/logger.h"

namespace mirl {

// Keeps the application's media-controls entry in step with the last
// active player: publishes its title, times, rate and state while it plays
// or is paused, moves the entry from file to file, withdraws it when the
// player stops, and switches the remote commands on and off with it.
// Main thread only.
class NowPlayingInfoManager {
  public:
    using TargetProvider = std::function<NowPlayingTarget&()>;

    static NowPlayingInfoManager& shared();

    // Without a player nothing is ever published.
    void setTargetProvider(TargetProvider provider) { target_ = std::move(provider); }
    void setCenter(NowPlayingCenter* center) { center_ = center; }

    // Refreshes the entry, or withdraws it. With titles the title fields
    // are written anew and the entry may move to another file.
    void updateInfo(bool withTitle);

    bool isActive() const { return isActive_; }
    const std::optional<std::string>& url() const { return url_; }

    // Forgets the entry; for tests.
    void resetForTesting();

  private:
    NowPlayingInfoManager() = default;
    void withdraw();
    static void log(const std::string& message, Logger::Level level);
    static void log(const std::string& message, const std::string& url, Logger::Level level);

    TargetProvider target_;
    NowPlayingCenter* center_ = &NowPlayingCenter::defaultCenter();
    bool isActive_ = false;
    std::optional<std::string> url_;
};

}  // namespace mirl
