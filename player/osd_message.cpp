/*
 * Builds on-screen messages and answers whether one may be suppressed. Every factory starts from
 * plain, which sets the kind and leaves the other fields at their defaults, and then fills in what
 * it was given. Two checks later sort messages by kind: one marks failures, the other looks up the
 * setting of the few kinds that have one. No kind is listed in both, so a failure is never
 * reported as disabled.
 */
#include "player/osd_message.h"

#include "preferences/preference.h"

namespace mirl {

namespace {

// Serves the kinds that carry one number, whatever its unit: seek(90) gives kind seek, value 90
// and empty text.
OSDMessage withValue(OSDMessage::Kind kind, double value) {
    OSDMessage message = OSDMessage::plain(kind);
    message.value = value;
    return message;
}

OSDMessage withText(OSDMessage::Kind kind, std::string text) {
    OSDMessage message = OSDMessage::plain(kind);
    message.text = std::move(text);
    return message;
}

}  // namespace

OSDMessage OSDMessage::plain(Kind kind) {
    OSDMessage message;
    message.kind = kind;
    return message;
}

OSDMessage OSDMessage::fileStart(std::string name) {
    return withText(Kind::fileStart, std::move(name));
}
OSDMessage OSDMessage::seek(double seconds) { return withValue(Kind::seek, seconds); }
OSDMessage OSDMessage::volume(double percent) { return withValue(Kind::volume, percent); }
OSDMessage OSDMessage::speed(double rate) { return withValue(Kind::speed, rate); }
OSDMessage OSDMessage::aspect(std::string ratio) {
    return withText(Kind::aspect, std::move(ratio));
}
OSDMessage OSDMessage::audioDelay(double seconds) { return withValue(Kind::audioDelay, seconds); }
OSDMessage OSDMessage::subDelay(double seconds) { return withValue(Kind::subDelay, seconds); }
OSDMessage OSDMessage::subScale(double factor) { return withValue(Kind::subScale, factor); }
OSDMessage OSDMessage::secondSubDelay(double seconds) {
    return withValue(Kind::secondSubDelay, seconds);
}
OSDMessage OSDMessage::secondSubPos(double position) {
    return withValue(Kind::secondSubPos, position);
}
OSDMessage OSDMessage::subPos(double position) { return withValue(Kind::subPos, position); }

OSDMessage OSDMessage::abLoop(PlaybackInfo::LoopStatus status) {
    OSDMessage message = plain(Kind::abLoop);
    message.loopStatus = status;
    return message;
}

// Carries both the loop status and a time, where abLoop carries the status alone and leaves value
// at 0.
OSDMessage OSDMessage::abLoopUpdate(PlaybackInfo::LoopStatus status, double seconds) {
    OSDMessage message = withValue(Kind::abLoopUpdate, seconds);
    message.loopStatus = status;
    return message;
}

OSDMessage OSDMessage::track(PlaybackTrack track) {
    OSDMessage message = plain(Kind::track);
    message.trackInfo = std::move(track);
    return message;
}

OSDMessage OSDMessage::custom(std::string text) { return withText(Kind::custom, std::move(text)); }

OSDMessage OSDMessage::customWithDetail(std::string text, std::string detail) {
    OSDMessage message = withText(Kind::customWithDetail, std::move(text));
    message.detail = std::move(detail);
    return message;
}

bool OSDMessage::alwaysEnabled() const {
    switch (kind) {
        case Kind::fileError:
        case Kind::networkError:
        case Kind::canceled:
        case Kind::cannotConnect:
        case Kind::timedOut:
            return true;
        // A newly added kind lands here and counts as an ordinary message until it is listed
        // above.
        default:
            return false;
    }
}

// Asks Preference anew on each call; the message itself keeps no copy of the setting.
bool OSDMessage::isDisabled() const {
    using Key = Preference::Key;
    switch (kind) {
        case Kind::fileStart:
            return Preference::boolValue(Key::disableOSDFileStartMsg);
        case Kind::seek:
            return Preference::boolValue(Key::disableOSDSeekMsg);
        case Kind::speed:
            return Preference::boolValue(Key::disableOSDSpeedMsg);
        // Pause and resume share one setting, so they cannot be silenced separately.
        case Kind::pause:
        case Kind::resume:
            return Preference::boolValue(Key::disableOSDPauseResumeMsgs);
        default:
            return false;
    }
}

}  // namespace mirl
