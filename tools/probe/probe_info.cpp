// mirl-probe info SRC: the asset's duration, tracks and selection groups as JSON.
#include <cstdio>

#include "platform/media/asset.h"
#include "tools/probe/probe_command.h"
#include "tools/probe/probe_json.h"

namespace {

using namespace mirl::platform::media;
using mirl::probe::jsonNumber;
using mirl::probe::jsonString;

const char* typeName(MediaType type) {
    switch (type) {
        case MediaType::video:
            return "video";
        case MediaType::audio:
            return "audio";
        case MediaType::text:
            return "text";
    }
    // Reached only by a value outside the three enumerators; with no default label in the switch,
    // a compiler can warn when MediaType gains a new one.
    return "unknown";
}

// Keeps two cases apart: no group at all gives null, while a group without options gives []. An
// option without a locale still has its "locale" key, set to null, so each entry has the same
// shape.
std::string groupJSON(const std::optional<MediaSelectionGroup>& group) {
    if (!group) return "null";
    std::string out = "[";
    for (size_t i = 0; i < group->options.size(); ++i) {
        const auto& option = group->options[i];
        if (i) out += ",";
        out += "{\"trackId\":" + std::to_string(option.trackId) +
               ",\"displayName\":" + jsonString(option.displayName) + ",\"locale\":" +
               (option.localeIdentifier ? jsonString(*option.localeIdentifier) : "null") + "}";
    }
    return out + "]";
}

int runInfo(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: mirl-probe info SRC\n");
        return 2;
    }
    // The load blocks here, and the error is tested before any field of info is read. A failed
    // load prints an error object on stdout and exits with 1, whereas wrong usage goes to stderr
    // with 2.
    auto [info, error] = Asset::make(args[0])->loadInfoSynchronously();
    if (error) {
        std::printf("{\"error\":{\"description\":%s,\"domain\":%s,\"code\":%d}}\n",
                    jsonString(error->description()).c_str(), jsonString(error->domain()).c_str(),
                    error->code());
        return 1;
    }
    // An indefinite duration becomes the string "indefinite", so a consumer must expect either a
    // string or a number under this key.
    std::string out =
        "{\"duration\":" + (info.duration.isIndefinite() ? std::string("\"indefinite\"")
                                                         : jsonNumber(info.duration.seconds()));
    out += ",\"format\":" + jsonString(info.formatName) + ",\"tracks\":[";
    for (size_t i = 0; i < info.tracks.size(); ++i) {
        const auto& t = info.tracks[i];
        if (i) out += ",";
        out += "{\"trackId\":" + std::to_string(t.trackId) + ",\"type\":\"" +
               typeName(t.mediaType) + "\",\"codec\":" + jsonString(t.codecName) +
               ",\"fourCC\":" + jsonString(fourCCString(t.codecFourCC)) +
               ",\"language\":" + jsonString(t.languageCode.empty() ? "und" : t.languageCode);
        // The size reported is the one seen after rotation. A quarter turn can make a side
        // negative, hence the absolute values: 1920x1080 turned to -1080x1920 is printed as width
        // 1080, height 1920.
        if (t.mediaType == MediaType::video) {
            const Size shown = t.preferredTransform.apply(t.naturalSize);
            out += ",\"width\":" + jsonNumber(std::abs(shown.width)) +
                   ",\"height\":" + jsonNumber(std::abs(shown.height)) +
                   ",\"fps\":" + jsonNumber(t.nominalFrameRate);
        }
        // Video and audio keys are added only for their own type, so a text track ends after its
        // language.
        if (t.mediaType == MediaType::audio)
            out += ",\"sampleRate\":" + std::to_string(t.sampleRate) +
                   ",\"channels\":" + std::to_string(t.channelCount);
        out += "}";
    }
    out += "],\"audible\":" + groupJSON(info.audibleGroup) +
           ",\"legible\":" + groupJSON(info.legibleGroup) + ",\"metadata\":{";
    // The metadata is walked without an index, so this flag decides where commas go; it is cleared
    // on the first pass, and empty metadata leaves {}.
    bool first = true;
    for (const auto& [key, value] : info.metadata) {
        if (!first) out += ",";
        first = false;
        out += jsonString(key) + ":" + jsonString(value);
    }
    out += "}}";
    std::printf("%s\n", out.c_str());
    return 0;
}

// Constructing this object hands runInfo over under its command name; nothing else in the file
// refers to the function.
const mirl::probe::Registration registration{"info", "info SRC", runInfo};

}  // namespace
