#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/mpris_artwork_file.h"
#include "app/mpris_player_model.h"

namespace mirl {

class EventController;
class MprisPlayerAdaptor;

// The application on the session bus as an MPRIS 2 media player: the
// media-controls entry becomes the player object's properties, and its
// method calls become remote commands. Main thread only.
class MprisService final : public QObject {
  public:
    struct Actions {
        std::function<void()> raise;
        std::function<void()> quit;
        std::function<void(const std::string& uri)> openUri;
        // The volume of the player the media controls act on, in percent,
        // a new one for it, and that player's event bus, which says when
        // its volume changes.
        std::function<double()> volume;
        std::function<void(double percent)> setVolume;
        std::function<EventController*()> playerEvents;
        // Where that player is now, in seconds; none while it plays nothing.
        std::function<std::optional<double>()> position;
    };

    explicit MprisService(Actions actions);
    ~MprisService() override;

    // Connects to the session bus on a worker thread, so that start() finds
    // the connection made: finding a bus started for the display runs a
    // helper program, which the main thread should not wait for.
    static void connectInBackground();
    // Claims the bus name, with an instance suffix when another instance
    // holds it; false when no session bus is reachable.
    bool start();
    const QString& busName() const { return busName_; }

    const Actions& actions() const { return actions_; }
    MprisPlayerModel& model() { return model_; }
    // The bus's volume: 1.0 is 100 %; 1.0 without a player to ask.
    double volume() const;
    void setVolume(double volume);
    // The position of the published track as the player has it now, else
    // as the entry implies it; 0 without a track.
    std::int64_t positionMicroseconds() const;
    // Reads the entry again and announces what changed.
    void refresh();

  private:
    void refreshLater();
    // Follows the volume of the player the controls act on now.
    void watchVolume();
    void emitPropertiesChanged(const QString& interface, const QVariantMap& changed);

    Actions actions_;
    MprisPlayerModel model_;
    MprisArtworkFile artworkFile_;
    MprisPlayerAdaptor* player_ = nullptr;
    QString busName_;
    bool refreshPending_ = false;
    bool takesCommands_ = false;
    EventController* watchedEvents_ = nullptr;
    // The watched player's bus goes with its player, which can close first.
    std::weak_ptr<const void> watchedLifetime_;
    double announcedVolume_ = 1.0;
};

}  // namespace mirl
