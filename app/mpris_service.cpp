#include "app/mpris_service.h"

#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QMetaObject>
#include <QStringList>
#include <algorithm>
#include <any>
#include <memory>
#include <vector>

#include "app/mpris_player_adaptor.h"
#include "app/mpris_root_adaptor.h"
#include "app/now_playing_center.h"
#include "app/remote_command_controller.h"
#include "foundation/event_controller.h"
#include "platform/dispatch/background_tasks.h"
#include "preferences/preference.h"

namespace mirl {

namespace {

const QString objectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString baseName = QStringLiteral("org.mpris.MediaPlayer2.MirlPlay");
const std::string volumeListener = "mpris";

class RefreshListener final : public EventCallable {
  public:
    explicit RefreshListener(std::function<void()> refresh) : refresh_(std::move(refresh)) {}
    void call(const std::vector<std::any>&) override { refresh_(); }

  private:
    std::function<void()> refresh_;
};

}  // namespace

MprisService::MprisService(Actions actions) : actions_(std::move(actions)) {
    new MprisRootAdaptor(*this);
    player_ = new MprisPlayerAdaptor(*this);
}

MprisService::~MprisService() {
    NowPlayingCenter::defaultCenter().onChange = nullptr;
    if (watchedEvents_ && !watchedLifetime_.expired()) {
        watchedEvents_->removeListener(EventController::Name::propertyChanged("volume"),
                                       volumeListener);
    }
    if (busName_.isEmpty()) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(objectPath);
    bus.unregisterService(busName_);
}

void MprisService::connectInBackground() {
    platform::dispatch::BackgroundTasks::run([] { QDBusConnection::sessionBus(); });
}

bool MprisService::start() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        RemoteCommandController::log(
            "No session bus, so no media controls: " + bus.lastError().message().toStdString(),
            Logger::Level::warning);
        return false;
    }
    if (!bus.registerObject(objectPath, this)) return false;
    // A second instance takes a name of its own, as the MPRIS naming rules
    // ask, so both stay reachable.
    const QString instanceName = baseName + QStringLiteral(".instance%1").arg(getpid());
    for (const QString& name : {baseName, instanceName}) {
        if (bus.interface()
                ->registerService(name, QDBusConnectionInterface::DontQueueService,
                                  QDBusConnectionInterface::DontAllowReplacement)
                .value() == QDBusConnectionInterface::ServiceRegistered) {
            busName_ = name;
            break;
        }
    }
    if (busName_.isEmpty()) {
        bus.unregisterObject(objectPath);
        return false;
    }
    RemoteCommandController::log("Media controls on the session bus as " + busName_.toStdString(),
                                 Logger::Level::debug);
    NowPlayingCenter::defaultCenter().onChange = [this] { refreshLater(); };
    refresh();
    return true;
}

// One entry update writes the centre several times; the bus hears the end
// result once. The refresh goes through Qt's own queue, not the main queue:
// a task of the main queue that runs a modal alert (a failed open does)
// holds back the tasks queued beside it until the alert is answered, and
// the bus would go on hearing of playback that has ended.
void MprisService::refreshLater() {
    if (refreshPending_) return;
    refreshPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            refreshPending_ = false;
            refresh();
        },
        Qt::QueuedConnection);
}

void MprisService::refresh() {
    const bool privacyMode = Preference::boolValue(Preference::Key::incognitoMode);
    const NowPlayingCenter& center = NowPlayingCenter::defaultCenter();
    // In privacy mode no picture of what plays is left in a file.
    const auto& info = center.nowPlayingInfo();
    const std::optional<std::string> artUrl =
        artworkFile_.show(privacyMode || !info ? nullptr : info->artwork);
    const std::vector<std::string> changed =
        model_.update(center, privacyMode, MprisPlayerModel::Clock::now(), artUrl);
    QVariantMap values;
    for (const std::string& name : changed) {
        const QString property = QString::fromStdString(name);
        values.insert(property, player_->property(name.c_str()));
    }
    watchVolume();
    if (const double volume = this->volume(); volume != announcedVolume_) {
        announcedVolume_ = volume;
        values.insert("Volume", volume);
    }
    // Play and pause are only taken while an entry is published.
    const bool takesCommands = player_->canPlay();
    if (takesCommands != takesCommands_) {
        takesCommands_ = takesCommands;
        values.insert("CanPlay", takesCommands);
        values.insert("CanPause", takesCommands);
    }
    if (!values.isEmpty()) {
        emitPropertiesChanged(QStringLiteral("org.mpris.MediaPlayer2.Player"), values);
    }
    if (const std::optional<std::int64_t> seeked = model_.takeSeekedPosition()) {
        Q_EMIT player_->Seeked(*seeked);
    }
}

std::int64_t MprisService::positionMicroseconds() const {
    const MprisPlayerModel::Clock::time_point now = MprisPlayerModel::Clock::now();
    if (model_.properties().metadata.trackId == MprisPlayerModel::noTrack) return 0;
    // The entry is written at seeks and changes of state only; in between
    // the player itself says where it is.
    if (const std::optional<double> seconds =
            actions_.position ? actions_.position() : std::nullopt) {
        return model_.positionMicroseconds(*seconds);
    }
    return model_.positionMicroseconds(now);
}

double MprisService::volume() const { return actions_.volume ? actions_.volume() / 100 : 1.0; }

void MprisService::setVolume(double volume) {
    if (actions_.setVolume) actions_.setVolume(std::max(0.0, volume) * 100);
}

void MprisService::watchVolume() {
    EventController* events = actions_.playerEvents ? actions_.playerEvents() : nullptr;
    if (watchedLifetime_.expired()) watchedEvents_ = nullptr;
    if (events == watchedEvents_) return;
    const auto volumeChanged = EventController::Name::propertyChanged("volume");
    if (watchedEvents_) watchedEvents_->removeListener(volumeChanged, volumeListener);
    watchedEvents_ = events;
    watchedLifetime_ = events ? events->lifetime() : std::weak_ptr<const void>{};
    if (events) {
        events->addListener(volumeChanged, volumeListener,
                            std::make_shared<RefreshListener>([this] { refreshLater(); }));
    }
}

void MprisService::emitPropertiesChanged(const QString& interface, const QVariantMap& changed) {
    QDBusMessage signal =
        QDBusMessage::createSignal(objectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"));
    signal << interface << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

}  // namespace mirl
