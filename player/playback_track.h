#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/playback_engine.h"

namespace mirl {

// One audio, video or subtitle track of the current media as the engine
// reports it. Every field is fixed at construction.
class PlaybackTrack {
  public:
    // Also the key of the folder matcher and the media-type tables.
    enum class TrackType { audio, video, sub, secondSub };

    static std::string rawValue(TrackType type);
    static std::optional<TrackType> trackType(const std::string& rawValue);

    struct Fields {
        std::int64_t id = 0;
        TrackType type = TrackType::audio;
        bool isDefault = false;
        bool isForced = false;
        bool isImage = false;
        bool isSelected = false;
        bool isExternal = false;
        std::optional<std::int64_t> srcId;
        std::optional<std::string> title;
        std::optional<std::string> lang;
        std::optional<std::string> externalFilename;
        std::optional<std::string> codec;
        std::optional<std::int64_t> demuxW;
        std::optional<std::int64_t> demuxH;
        std::optional<std::int64_t> demuxChannelCount;
        std::optional<std::string> demuxChannels;
        std::optional<std::int64_t> demuxSamplerate;
        std::optional<double> demuxFps;
        bool isAlbumart = false;
        std::optional<std::string> decoderDesc;
    };

    explicit PlaybackTrack(Fields fields) : f_(std::move(fields)) {}

    // None when the node lacks the id, a known type or one of the five flags.
    static std::optional<PlaybackTrack> fromNode(const TrackEntry& node);
    // The shared "no track" entry of a type's menu.
    static const PlaybackTrack& emptyTrack(TrackType type);

    std::int64_t id() const { return f_.id; }
    TrackType type() const { return f_.type; }
    const Fields& fields() const { return f_; }
    bool isAlbumart() const { return f_.isAlbumart; }
    bool isSelected() const { return f_.isSelected; }
    bool isExternal() const { return f_.isExternal; }
    const std::optional<std::string>& externalFilename() const { return f_.externalFilename; }
    const std::optional<std::string>& title() const { return f_.title; }
    const std::optional<std::string>& lang() const { return f_.lang; }
    const std::optional<std::string>& codec() const { return f_.codec; }

    std::string idString() const;
    std::string readableTitle() const;
    std::string infoString() const;
    bool isAssSub() const;
    bool isImageSub() const;
    // The multi-line text of log lines.
    std::string description() const;

  private:
    Fields f_;
};

}  // namespace mirl
