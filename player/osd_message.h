#pragma once
// An on-screen message of a player window. The player decides whether a
// message is shown at all (PlayerCore::sendOSD); the window lays it out.

#include <optional>
#include <string>

#include "player/playback_info.h"
#include "player/playback_track.h"

namespace mirl {

struct OSDMessage {
    enum class Kind {
        // With a value.
        fileStart,
        seek,
        volume,
        speed,
        aspect,
        audioDelay,
        subDelay,
        subScale,
        secondSubDelay,
        secondSubPos,
        subPos,
        abLoop,
        abLoopUpdate,
        track,
        custom,
        customWithDetail,
        // Plain.
        pause,
        resume,
        subHidden,
        subVisible,
        secondSubHidden,
        secondSubVisible,
        mute,
        unMute,
        stop,
        fileLoop,
        noLoop,
        fileError,
        networkError,
        canceled,
        cannotConnect,
        timedOut,
    };

    Kind kind = Kind::custom;
    // The file name of fileStart, the aspect text, the text of custom, the
    // title of customWithDetail and the readable title of track.
    std::string text;
    // The second line of customWithDetail.
    std::string detail;
    // Seconds, percent, a factor or a position, depending on the kind.
    double value = 0;
    PlaybackInfo::LoopStatus loopStatus = PlaybackInfo::LoopStatus::cleared;
    std::optional<PlaybackTrack> trackInfo;

    static OSDMessage plain(Kind kind);
    static OSDMessage fileStart(std::string name);
    static OSDMessage seek(double seconds);
    static OSDMessage volume(double percent);
    static OSDMessage speed(double rate);
    static OSDMessage aspect(std::string ratio);
    static OSDMessage audioDelay(double seconds);
    static OSDMessage subDelay(double seconds);
    static OSDMessage subScale(double factor);
    static OSDMessage secondSubDelay(double seconds);
    static OSDMessage secondSubPos(double position);
    static OSDMessage subPos(double position);
    static OSDMessage abLoop(PlaybackInfo::LoopStatus status);
    static OSDMessage abLoopUpdate(PlaybackInfo::LoopStatus status, double seconds);
    static OSDMessage track(PlaybackTrack track);
    static OSDMessage custom(std::string text);
    static OSDMessage customWithDetail(std::string text, std::string detail);

    // Failures the user must hear about even with messages switched off.
    bool alwaysEnabled() const;
    // The message kind's own setting turns it off.
    bool isDisabled() const;
};

}  // namespace mirl
