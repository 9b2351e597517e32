#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace mirl {

// Keeps the system (and, unless allowed, the display) awake while a player
// plays. Main thread only.
class SleepPreventer {
  public:
    // What the sleep decision needs of one non-idle player.
    struct PlayerState {
        bool isPlaying = false;
        bool isAudio = false;
    };
    using PlayersProvider = std::function<std::vector<PlayerState>()>;

    // The means of keeping awake; the desktop's inhibitors by default.
    class Backend {
      public:
        virtual ~Backend() = default;
        // Throws when nothing accepts the request.
        virtual void inhibit(bool allowScreenSaver, std::string_view reason) = 0;
        virtual void release() = 0;
    };

    // The player registry hands over the non-idle players, in order.
    static void setPlayersProvider(PlayersProvider provider);
    static void setBackendForTesting(std::unique_ptr<Backend> backend);

    // Takes, changes or releases the activity from the players' states and
    // the "preventScreenSaver" and "allowScreenSaverForAudio" settings.
    static void updateSleepPrevention();
    static bool isPreventing();

  private:
    static void preventSleep(bool allowScreenSaver);
    static void allowSleep();
};

}  // namespace mirl
