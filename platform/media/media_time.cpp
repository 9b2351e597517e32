#include "platform/media/media_time.h"

#include <cmath>
#include <limits>

namespace mirl::platform::media {

namespace {

int64_t saturated(__int128 value) {
    if (value > std::numeric_limits<int64_t>::max()) return std::numeric_limits<int64_t>::max();
    if (value < std::numeric_limits<int64_t>::min()) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

}  // namespace

int64_t saturatedInt64(double value) {
    // 2^63 is exact as a double; everything below it converts exactly.
    constexpr double limit = 9223372036854775808.0;
    if (std::isnan(value)) return 0;
    if (value >= limit) return std::numeric_limits<int64_t>::max();
    if (value <= -limit) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

MediaTime MediaTime::fromSeconds(double seconds, int32_t timescale) {
    if (!std::isfinite(seconds)) return invalid();
    const double units = std::round(seconds * timescale);
    if (std::fabs(units) >= 9.2e18) return invalid();
    return MediaTime(static_cast<int64_t>(units), timescale);
}

double MediaTime::seconds() const {
    if (!isValid()) return std::numeric_limits<double>::quiet_NaN();
    if (isIndefinite()) return std::numeric_limits<double>::infinity();
    return static_cast<double>(value_) / timescale_;
}

MediaTime MediaTime::convertScale(int32_t timescale) const {
    if (!isNumeric()) return *this;
    if (timescale <= 0) return invalid();
    // Exact integer path first: scales of the engine (600, 1000, 90000)
    // usually divide each other.
    const __int128 scaled = static_cast<__int128>(value_) * timescale;
    const __int128 half = timescale_ / 2;
    const __int128 rounded =
        scaled >= 0 ? (scaled + half) / timescale_ : (scaled - half) / timescale_;
    return MediaTime(saturated(rounded), timescale);
}

std::partial_ordering MediaTime::operator<=>(const MediaTime& other) const {
    auto rank = [](const MediaTime& t) { return !t.isValid() ? 0 : t.isIndefinite() ? 2 : 1; };
    const int a = rank(*this), b = rank(other);
    if (a != b || a != 1) return a <=> b;
    const __int128 lhs = static_cast<__int128>(value_) * other.timescale_;
    const __int128 rhs = static_cast<__int128>(other.value_) * timescale_;
    if (lhs < rhs) return std::partial_ordering::less;
    if (lhs > rhs) return std::partial_ordering::greater;
    return std::partial_ordering::equivalent;
}

bool MediaTime::operator==(const MediaTime& other) const {
    return (*this <=> other) == std::partial_ordering::equivalent;
}

MediaTime MediaTime::operator+(const MediaTime& other) const {
    if (!isValid() || !other.isValid()) return invalid();
    if (isIndefinite() || other.isIndefinite()) return indefinite();
    const int32_t scale = timescale_ > other.timescale_ ? timescale_ : other.timescale_;
    return MediaTime(saturated(static_cast<__int128>(convertScale(scale).value_) +
                               other.convertScale(scale).value_),
                     scale);
}

MediaTime MediaTime::operator-(const MediaTime& other) const {
    if (!isValid() || !other.isValid()) return invalid();
    if (isIndefinite() || other.isIndefinite()) return indefinite();
    MediaTime negated = other;
    negated.value_ = saturated(-static_cast<__int128>(other.value_));
    return *this + negated;
}

}  // namespace mirl::platform::media
