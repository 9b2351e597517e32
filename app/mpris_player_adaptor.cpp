#include "app/mpris_player_adaptor.h"

#include <QDBusConnection>
#include <QStringList>

#include "app/mpris_service.h"
#include "app/remote_command_controller.h"

namespace mirl {

namespace {

using Kind = RemoteCommandAction::Kind;

void send(std::optional<RemoteCommandAction> action) {
    if (action) RemoteCommandController::shared().schedule(*action);
}

QString text(const std::string& value) { return QString::fromStdString(value); }

}  // namespace

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService& service)
    : QDBusAbstractAdaptor(&service), service_(service) {}

QString MprisPlayerAdaptor::playbackStatus() const {
    return text(service_.model().properties().playbackStatus);
}

QString MprisPlayerAdaptor::loopStatus() const {
    return text(service_.model().properties().loopStatus);
}

void MprisPlayerAdaptor::setLoopStatus(const QString& status) {
    send(service_.model().loopStatusAction(status.toStdString()));
}

double MprisPlayerAdaptor::rate() const { return service_.model().properties().rate; }

void MprisPlayerAdaptor::setRate(double rate) { send(MprisPlayerModel::rateAction(rate)); }

QVariantMap MprisPlayerAdaptor::metadata() const {
    const MprisPlayerModel::Metadata& metadata = service_.model().properties().metadata;
    QVariantMap map;
    map.insert("mpris:trackid", QVariant::fromValue(QDBusObjectPath(text(metadata.trackId))));
    if (metadata.lengthMicroseconds) {
        map.insert("mpris:length", QVariant::fromValue(qlonglong(*metadata.lengthMicroseconds)));
    }
    if (metadata.title) map.insert("xesam:title", text(*metadata.title));
    if (metadata.album) map.insert("xesam:album", text(*metadata.album));
    if (!metadata.artist.empty()) {
        QStringList artists;
        for (const std::string& artist : metadata.artist) artists << text(artist);
        map.insert("xesam:artist", artists);
    }
    if (metadata.url) map.insert("xesam:url", text(*metadata.url));
    if (metadata.artUrl) map.insert("mpris:artUrl", text(*metadata.artUrl));
    return map;
}

double MprisPlayerAdaptor::volume() const { return service_.volume(); }

void MprisPlayerAdaptor::setVolume(double volume) { service_.setVolume(volume); }

qlonglong MprisPlayerAdaptor::position() const { return service_.positionMicroseconds(); }

bool MprisPlayerAdaptor::canPlay() const { return RemoteCommandController::shared().isEnabled(); }

bool MprisPlayerAdaptor::canPause() const { return RemoteCommandController::shared().isEnabled(); }

bool MprisPlayerAdaptor::canSeek() const { return service_.model().properties().canSeek; }

void MprisPlayerAdaptor::Pause() { send(RemoteCommandAction{Kind::pause}); }

void MprisPlayerAdaptor::PlayPause() { send(RemoteCommandAction{Kind::togglePlayPause}); }

void MprisPlayerAdaptor::Stop() { send(RemoteCommandAction{Kind::stop}); }

void MprisPlayerAdaptor::Play() { send(RemoteCommandAction{Kind::play}); }

void MprisPlayerAdaptor::Seek(qlonglong offset) { send(MprisPlayerModel::seekAction(offset)); }

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath& trackId, qlonglong position) {
    send(service_.model().setPositionAction(trackId.path().toStdString(), position));
}

void MprisPlayerAdaptor::OpenUri(const QString& uri) {
    if (service_.actions().openUri) service_.actions().openUri(uri.toStdString());
}

}  // namespace mirl
