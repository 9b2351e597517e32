/*
 * Converts between typed times, seconds and display text, and compares times. Display and
 * comparison go through clamped conversions, because casting a double outside the integer range is
 * undefined. The constructor from hours and minutes clamps as well, whereas parsing checks the
 * same sums first and refuses a total that doesn't fit.
 */
#include "foundation/video_time.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <vector>

namespace mirl {

namespace {

// Values beyond the 64-bit range saturate instead of overflowing.
int64_t toMilliseconds(double seconds) {
    // A huge value may become infinite here, which the limit checks below still catch.
    double scaled = seconds * 1000;
    // NaN fails both limit comparisons and would reach the cast, so it is turned into 0 first.
    if (std::isnan(scaled)) return 0;
    constexpr double kLimit = 9.2233720368547748e18;
    if (scaled >= kLimit) return std::numeric_limits<int64_t>::max();
    if (scaled <= -kLimit) return std::numeric_limits<int64_t>::min();
    // The cast drops the fraction: 1.0004 seconds become 1000.4 and then 1000.
    return static_cast<int64_t>(scaled);
}

// The same clamping without the factor of 1000, for display.
int64_t saturatingWholeSeconds(double seconds) {
    if (std::isnan(seconds)) return 0;
    constexpr double kLimit = 9.2233720368547748e18;
    if (seconds >= kLimit) return std::numeric_limits<int64_t>::max();
    if (seconds <= -kLimit) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(seconds);
}

std::optional<int64_t> parseInteger(std::string_view text) {
    // from_chars doesn't accept a leading plus sign, so it is removed here.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must use up the whole piece: "30x" is refused rather than read as 30.
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// from_chars ignores the locale, so the decimal sign is a point everywhere.
std::optional<double> parseDouble(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

int64_t saturatingAdd(int64_t a, int64_t b) {
    int64_t result;
    if (__builtin_add_overflow(a, b, &result)) {
        // A sum overflows only when both numbers have the same sign, so the sign of b alone gives
        // the direction.
        return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    }
    return result;
}

int64_t saturatingMultiply(int64_t a, int64_t b) {
    int64_t result;
    if (__builtin_mul_overflow(a, b, &result)) {
        // Neither factor can be 0 after an overflow, so differing signs mean a negative product.
        return (a < 0) != (b < 0) ? std::numeric_limits<int64_t>::min()
                                  : std::numeric_limits<int64_t>::max();
    }
    return result;
}

}  // namespace

const VideoTime VideoTime::zero{0.0};
const VideoTime VideoTime::infinite{3596400.0};

VideoTime::VideoTime(int64_t hour, int64_t minute, double seconds)
    : second(static_cast<double>(
                 saturatingAdd(saturatingMultiply(hour, 3600), saturatingMultiply(minute, 60))) +
             seconds) {}

std::optional<VideoTime> VideoTime::parse(std::string_view text) {
    std::vector<std::string_view> pieces;
    size_t start = 0;
    // The comparison includes the end, so a text ending in a colon makes one last pass, which adds
    // no piece and leaves the loop.
    while (start <= text.size()) {
        size_t colon = text.find(':', start);
        size_t end = colon == std::string_view::npos ? text.size() : colon;
        // Empty pieces are dropped: "1::30" gives "1" and "30", as "1:30" does.
        if (end > start) pieces.push_back(text.substr(start, end - start));
        if (colon == std::string_view::npos) break;
        start = colon + 1;
    }
    if (pieces.empty()) return std::nullopt;
    size_t count = pieces.size();
    // Pieces are read from the right, and those before the last three are ignored: "1:2:3:4" is 2
    // h 3 min 4 s, or 7384 seconds.
    std::optional<double> seconds = parseDouble(pieces[count - 1]);
    std::optional<int64_t> minutes, hours;
    if (count >= 2) minutes = parseInteger(pieces[count - 2]);
    if (count >= 3) hours = parseInteger(pieces[count - 3]);
    // One readable piece is enough, and the others count as 0: "x:30" is 30 seconds, "1:x" is 60.
    if (!seconds && !minutes && !hours) return std::nullopt;
    int64_t hourValue = hours ? *hours : 0;
    int64_t minuteValue = minutes ? *minutes : 0;
    // A total beyond the 64-bit range is refused rather than wrapped.
    int64_t hourSeconds = 0, minuteSeconds = 0, total = 0;
    // Does the constructor's sums ahead of it, since the constructor would clamp an overflow
    // without telling.
    if (__builtin_mul_overflow(hourValue, int64_t{3600}, &hourSeconds) ||
        __builtin_mul_overflow(minuteValue, int64_t{60}, &minuteSeconds) ||
        __builtin_add_overflow(hourSeconds, minuteSeconds, &total)) {
        return std::nullopt;
    }
    return VideoTime(hourValue, minuteValue, seconds ? *seconds : 0);
}

std::string VideoTime::stringRepresentationWithPrecision(unsigned precision) const {
    // Equality works on milliseconds, so 3596400.0004 is shown as "End" too.
    if (*this == infinite) return "End";
    bool withDecimals = precision >= 1 && precision <= 3;
    double value = second;
    if (!withDecimals) {
        double floor = std::floor(value);
        // Rounds before the split into minutes, so a carry moves up: 59.6 becomes 60 and shows
        // "01:00", while 59.5 stays 59.
        value = value > floor + 0.5 ? std::ceil(value) : floor;
    }
    int64_t whole = saturatingWholeSeconds(value);
    std::string text;
    if (whole >= 3600) text = std::to_string(whole / 3600) + ":";
    int64_t withinHour = whole % 3600;
    if (withinHour < 600 && withinHour >= 0) text += "0";
    text += std::to_string(withinHour / 60) + ":";
    if (withDecimals) {
        char format[16];
        // Builds the format for the seconds: precision 2 gives "%05.2f". The width is two digits,
        // the point and the decimals.
        std::snprintf(format, sizeof format, "%%0%u.%uf", precision + 3, precision);
        char seconds[64];
        // Takes the unrounded value, so the fraction survives: 65.25 leaves 5.25, printed as
        // "05.25".
        std::snprintf(seconds, sizeof seconds, format, std::fmod(second, 60.0));
        text += seconds;
    } else {
        int64_t withinMinute = withinHour % 60;
        if (withinMinute < 10 && withinMinute >= 0) text += "0";
        text += std::to_string(withinMinute);
    }
    return text;
}

bool VideoTime::operator==(const VideoTime& other) const {
    return toMilliseconds(second) == toMilliseconds(other.second);
}

bool VideoTime::operator<(const VideoTime& other) const {
    return toMilliseconds(second) < toMilliseconds(other.second);
}

std::optional<double> operator/(const std::optional<VideoTime>& lhs,
                                const std::optional<VideoTime>& rhs) {
    // Only a missing operand gives none; a divisor of 0 seconds follows the floating-point rules.
    if (!lhs || !rhs) return std::nullopt;
    return lhs->second / rhs->second;
}

}  // namespace mirl
