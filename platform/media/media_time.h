#pragma once
// Rational media times, as the engine reasons about them: a value counted in
// units of 1/timescale seconds, plus flags for "no time at all" (invalid)
// and "unbounded" (indefinite, the duration of a live stream).
#include <compare>
#include <cstdint>

namespace mirl::platform::media {

class MediaTime {
  public:
    // An invalid time: not a number of seconds.
    constexpr MediaTime() = default;
    constexpr MediaTime(int64_t value, int32_t timescale)
        : value_(value), timescale_(timescale > 0 ? timescale : 1), flags_(kValid) {}

    static constexpr MediaTime zero() { return MediaTime(0, 600); }
    static constexpr MediaTime invalid() { return MediaTime(); }
    static constexpr MediaTime indefinite() {
        MediaTime t;
        t.flags_ = kValid | kIndefinite;
        return t;
    }
    // Rounded to the nearest unit of the timescale; a non-finite number of
    // seconds gives an invalid time.
    static MediaTime fromSeconds(double seconds, int32_t timescale = 600);

    constexpr int64_t value() const { return value_; }
    constexpr int32_t timescale() const { return timescale_; }
    constexpr bool isValid() const { return flags_ & kValid; }
    constexpr bool isIndefinite() const { return (flags_ & kIndefinite) != 0; }
    // Valid and a finite number of seconds.
    constexpr bool isNumeric() const { return isValid() && !isIndefinite(); }
    // Seconds; NaN when not numeric, +infinity when indefinite.
    double seconds() const;
    // The same instant in another timescale (rounded).
    MediaTime convertScale(int32_t timescale) const;

    // Numeric times compare by instant; invalid sorts first, indefinite last.
    std::partial_ordering operator<=>(const MediaTime& other) const;
    bool operator==(const MediaTime& other) const;

    MediaTime operator+(const MediaTime& other) const;
    MediaTime operator-(const MediaTime& other) const;

  private:
    enum : uint8_t { kValid = 1, kIndefinite = 2 };
    int64_t value_ = 0;
    int32_t timescale_ = 1;
    uint8_t flags_ = 0;
};

// The whole part of a number, clamped to the 64-bit range (NaN gives 0): a
// time or a count far past any media's end stays far past it instead of
// wrapping round to the start.
int64_t saturatedInt64(double value);

struct MediaTimeRange {
    MediaTime start;
    MediaTime duration;
    MediaTime end() const { return start + duration; }
    bool contains(const MediaTime& t) const { return t >= start && t < end(); }
    bool operator==(const MediaTimeRange&) const = default;
};

}  // namespace mirl::platform::media
