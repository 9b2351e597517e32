#include "player/playback_track.h"

#include <any>
#include <vector>

#include "foundation/double_extensions.h"
#include "foundation/iso639_helper.h"
#include "foundation/localization.h"

namespace mirl {

namespace {

bool isSubtitle(PlaybackTrack::TrackType type) {
    return type == PlaybackTrack::TrackType::sub || type == PlaybackTrack::TrackType::secondSub;
}

std::optional<std::string> textValue(const TrackEntry& node, const std::string& key) {
    const auto found = node.find(key);
    if (found == node.end()) return std::nullopt;
    if (const auto* text = std::any_cast<std::string>(&found->second)) return *text;
    return std::nullopt;
}

std::optional<bool> boolValue(const TrackEntry& node, const std::string& key) {
    const auto found = node.find(key);
    if (found == node.end()) return std::nullopt;
    if (const auto* flag = std::any_cast<bool>(&found->second)) return *flag;
    return std::nullopt;
}

// Missing or non-integer values read as 0, and are stored as present.
std::int64_t intValue(const TrackEntry& node, const std::string& key) {
    const auto found = node.find(key);
    return found == node.end() ? 0 : nodeValueAsInt(found->second);
}

std::string caseName(PlaybackTrack::TrackType type) { return PlaybackTrack::rawValue(type); }

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

std::string PlaybackTrack::rawValue(TrackType type) {
    switch (type) {
        case TrackType::audio:
            return "audio";
        case TrackType::video:
            return "video";
        case TrackType::sub:
            return "sub";
        case TrackType::secondSub:
            return "secondSub";
    }
    return "audio";
}

std::optional<PlaybackTrack::TrackType> PlaybackTrack::trackType(const std::string& raw) {
    for (auto type : {TrackType::audio, TrackType::video, TrackType::sub, TrackType::secondSub}) {
        if (rawValue(type) == raw) return type;
    }
    return std::nullopt;
}

std::optional<PlaybackTrack> PlaybackTrack::fromNode(const TrackEntry& node) {
    const auto id = node.find("id");
    if (node.empty() || id == node.end()) return std::nullopt;
    Fields f;
    f.id = nodeValueAsInt(id->second);
    const auto typeText = textValue(node, "type");
    const auto type = typeText ? trackType(*typeText) : std::nullopt;
    if (!type) return std::nullopt;
    f.type = *type;
    const std::pair<const char*, bool*> flags[] = {{"default", &f.isDefault},
                                                   {"forced", &f.isForced},
                                                   {"image", &f.isImage},
                                                   {"selected", &f.isSelected},
                                                   {"external", &f.isExternal}};
    for (const auto& [key, target] : flags) {
        const auto flag = boolValue(node, key);
        if (!flag) return std::nullopt;
        *target = *flag;
    }
    f.srcId = intValue(node, "src-id");
    f.demuxW = intValue(node, "demux-w");
    f.demuxH = intValue(node, "demux-h");
    f.demuxChannelCount = intValue(node, "demux-channel-count");
    f.demuxSamplerate = intValue(node, "demux-samplerate");
    f.title = textValue(node, "title");
    f.lang = textValue(node, "lang");
    f.externalFilename = textValue(node, "external-filename");
    f.codec = textValue(node, "codec");
    f.demuxChannels = textValue(node, "demux-channels");
    f.decoderDesc = textValue(node, "decoder-desc");
    if (const auto fps = node.find("demux-fps"); fps != node.end()) {
        if (const auto* value = std::any_cast<double>(&fps->second)) f.demuxFps = *value;
    }
    f.isAlbumart = boolValue(node, "albumart").value_or(false);
    return PlaybackTrack(std::move(f));
}

const PlaybackTrack& PlaybackTrack::emptyTrack(TrackType type) {
    static const auto make = [](TrackType kind) {
        Fields f;
        f.type = kind;
        if (kind != TrackType::secondSub) {
            f.title = Localization::string("track.none", std::string("<None>"));
        }
        return PlaybackTrack(std::move(f));
    };
    static const PlaybackTrack audio = make(TrackType::audio);
    static const PlaybackTrack video = make(TrackType::video);
    static const PlaybackTrack sub = make(TrackType::sub);
    static const PlaybackTrack secondSub = make(TrackType::secondSub);
    switch (type) {
        case TrackType::audio:
            return audio;
        case TrackType::video:
            return video;
        case TrackType::sub:
            return sub;
        case TrackType::secondSub:
            return secondSub;
    }
    return audio;
}

std::string PlaybackTrack::idString() const { return "#" + std::to_string(f_.id); }

std::string PlaybackTrack::readableTitle() const { return idString() + " " + infoString(); }

std::string PlaybackTrack::infoString() const {
    std::vector<std::string> parts;
    if (f_.lang && *f_.lang != "und") {
        const auto& names = ISO639Helper::dictionary();
        if (const auto name = names.find(*f_.lang); name != names.end()) {
            parts.push_back("[" + name->second + "]");
        }
    }
    if (f_.title) parts.push_back(*f_.title);

    std::vector<std::string> details;
    if (f_.codec) details.push_back(*f_.codec);
    if (f_.type == TrackType::video) {
        if (f_.demuxW && f_.demuxH) {
            details.push_back(std::to_string(*f_.demuxW) + "\u00D7" + std::to_string(*f_.demuxH));
        }
        if (f_.demuxFps) details.push_back(prettyFormat(*f_.demuxFps) + "fps");
    } else if (f_.type == TrackType::audio) {
        if (f_.demuxChannelCount) details.push_back(std::to_string(*f_.demuxChannelCount) + "ch");
        if (f_.demuxSamplerate) {
            details.push_back(prettyFormat(static_cast<double>(*f_.demuxSamplerate) / 1000) +
                              "kHz");
        }
    }
    std::string detailText;
    for (const auto& detail : details) detailText += (detailText.empty() ? "" : ", ") + detail;
    parts.push_back(detailText);

    if (f_.isDefault) {
        parts.push_back("(" + Localization::string("quicksetting.item_default", "Default") + ")");
    }
    std::string text;
    for (const auto& part : parts) {
        if (part.empty()) continue;
        text += (text.empty() ? "" : " ") + part;
    }
    return text;
}

bool PlaybackTrack::isAssSub() const { return isSubtitle(f_.type) && f_.codec == "ass"; }

bool PlaybackTrack::isImageSub() const {
    return isSubtitle(f_.type) && (f_.codec == "hdmv_pgs_subtitle" || f_.codec == "dvb_subtitle");
}

std::string PlaybackTrack::description() const {
    // Ordered by property name, as a std::map gives them.
    std::map<std::string, std::string> lines;
    const auto flag = [](bool value) { return std::string(value ? "true" : "false"); };
    lines["isDefault"] = flag(f_.isDefault);
    lines["isForced"] = flag(f_.isForced);
    lines["isImage"] = flag(f_.isImage);
    lines["isSelected"] = flag(f_.isSelected);
    lines["isExternal"] = flag(f_.isExternal);
    lines["isAlbumart"] = flag(f_.isAlbumart);
    const auto number = [&](const char* name, const std::optional<std::int64_t>& value) {
        if (value) lines[name] = std::to_string(*value);
    };
    const auto text = [&](const char* name, const std::optional<std::string>& value) {
        if (value) lines[name] = quoted(*value);
    };
    number("srcId", f_.srcId);
    number("demuxW", f_.demuxW);
    number("demuxH", f_.demuxH);
    number("demuxChannelCount", f_.demuxChannelCount);
    number("demuxSamplerate", f_.demuxSamplerate);
    text("title", f_.title);
    text("lang", f_.lang);
    text("externalFilename", f_.externalFilename);
    text("codec", f_.codec);
    text("demuxChannels", f_.demuxChannels);
    text("decoderDesc", f_.decoderDesc);
    if (f_.demuxFps) lines["demuxFps"] = doubleDescription(*f_.demuxFps);

    std::string result = "Track " + idString() + "\n  type: " + caseName(f_.type);
    for (const auto& [name, value] : lines) result += "\n  " + name + ": " + value;
    return result;
}

}  // namespace mirl
