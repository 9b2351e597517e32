#include "player/playback_property_table.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace mirl {

namespace {

using Kind = PlaybackPropertyTable::Kind;
using Row = PlaybackPropertyTable::Row;

Row row(std::string name, Kind kind, std::vector<std::string> aliases = {}) {
    Row made;
    made.name = std::move(name);
    made.kind = kind;
    made.aliases = std::move(aliases);
    return made;
}

Row flag(std::string name) { return row(std::move(name), Kind::flag); }

Row number(std::string name, double minimum = -std::numeric_limits<double>::infinity(),
           double maximum = std::numeric_limits<double>::infinity()) {
    Row made = row(std::move(name), Kind::number);
    made.minimum = minimum;
    made.maximum = maximum;
    return made;
}

Row track(std::string name, std::vector<std::string> aliases, std::string type) {
    Row made = row(std::move(name), Kind::trackId, std::move(aliases));
    made.trackType = std::move(type);
    return made;
}

Row text(std::string name, std::vector<std::string> aliases = {},
         std::vector<std::string> cycle = {}) {
    Row made = row(std::move(name), Kind::text, std::move(aliases));
    made.cycle = std::move(cycle);
    return made;
}

}  // namespace

bool Row::isBounded() const { return std::isfinite(minimum) && std::isfinite(maximum); }

double Row::clamped(double value) const { return std::clamp(value, minimum, maximum); }

const std::vector<Row>& PlaybackPropertyTable::rows() {
    static const std::vector<Row> table = {
        flag("pause"),
        flag("mute"),
        flag("fullscreen"),
        flag("ontop"),
        flag("sub-visibility"),
        flag("secondary-sub-visibility"),
        // The engine plays no slower than this; the volume's top is the
        // maxVolume preference.
        number("speed", 0.01, 100),
        number("volume", 0),
        number("audio-delay"),
        number("sub-delay"),
        number("secondary-sub-delay"),
        // From the top (0) to the bottom (100) of the picture.
        number("sub-pos", 0, 100),
        number("secondary-sub-pos", 0, 100),
        number("sub-scale", 0.1, 10),
        number("ab-loop-a", 0),
        number("ab-loop-b", 0),
        // Where each file starts, in seconds; it takes the place of a saved
        // position.
        number("start", 0),
        track("vid", {"video"}, "video"),
        track("aid", {"audio"}, "audio"),
        track("sid", {"sub"}, "sub"),
        track("secondary-sid", {}, "sub"),
        text("loop-file", {"loop"}, {"no", "inf"}),
        text("keep-open", {}, {"no", "yes"}),
        text("force-media-title"),
        text("referrer"),
        text("user-agent"),
        text("http-header-fields"),
        text("audio-device"),
        // "16:9", "2.35:1", or "-1" for the video's own shape.
        text("video-aspect-override"),
        text("sub-font"),
        text("sub-codepage"),
        text("save-position-on-quit", {}, {"no", "yes"}),
        text("resume-playback", {}, {"no", "yes"}),
    };
    return table;
}

const Row* PlaybackPropertyTable::find(std::string_view name) {
    for (const Row& row : rows()) {
        if (row.name == name ||
            std::find(row.aliases.begin(), row.aliases.end(), name) != row.aliases.end()) {
            return &row;
        }
    }
    return nullptr;
}

std::optional<bool> PlaybackPropertyTable::parseFlag(const std::string& text) {
    if (text == "yes") return true;
    if (text == "no") return false;
    return std::nullopt;
}

std::optional<double> PlaybackPropertyTable::parseNumber(const std::string& text) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return std::nullopt;
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", nullptr);
    char* end = nullptr;
    const double value = ::strtod_l(text.c_str(), &end, cLocale);
    if (end != text.c_str() + text.size()) return std::nullopt;
    return value;
}

std::optional<double> PlaybackPropertyTable::parseAspect(const std::string& text) {
    const auto positive = [](const std::string& part) -> std::optional<double> {
        const auto value = parseNumber(part);
        if (!value || !std::isfinite(*value) || *value <= 0) return std::nullopt;
        return value;
    };
    const auto colon = text.find(':');
    if (colon == std::string::npos) return positive(text);
    const auto width = positive(text.substr(0, colon));
    const auto height = positive(text.substr(colon + 1));
    if (!width || !height) return std::nullopt;
    const double aspect = *width / *height;
    if (!std::isfinite(aspect) || aspect <= 0) return std::nullopt;
    return aspect;
}

std::optional<std::int64_t> PlaybackPropertyTable::parseInteger(const std::string& text) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() || digits.front() == '+' || digits.front() == '-') return std::nullopt;
    std::uint64_t magnitude = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    const auto limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (!negative && magnitude > limit) return std::nullopt;
    if (negative && magnitude > limit + 1) return std::nullopt;
    if (negative) return static_cast<std::int64_t>(0 - magnitude);
    return static_cast<std::int64_t>(magnitude);
}

std::optional<std::int64_t> PlaybackPropertyTable::parseTrackId(const std::string& text) {
    if (text == "no") return 0;
    const auto id = parseInteger(text);
    if (!id || *id < 0) return std::nullopt;
    return id;
}

bool PlaybackPropertyTable::carriesPrivateValue(std::string_view name) {
    return name == "referrer" || name == "user-agent" || name == "http-header-fields";
}

std::string PlaybackPropertyTable::unquoted(const std::string& word) {
    if (word.size() >= 2 && word.front() == '"' && word.back() == '"') {
        return word.substr(1, word.size() - 2);
    }
    return word;
}

}  // namespace mirl
