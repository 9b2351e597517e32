#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mirl {

// A point or length of media time in seconds. Comparisons are decided on
// whole milliseconds (truncated toward zero).
struct VideoTime {
    double second = 0;

    VideoTime() = default;
    explicit VideoTime(double seconds) : second(seconds) {}
    VideoTime(int64_t hour, int64_t minute, double seconds);

    // A typed time such as "90", "1:30" or "1:00:00"; none when no part of
    // the text is a number.
    static std::optional<VideoTime> parse(std::string_view text);

    static const VideoTime zero;
    static const VideoTime infinite;  // 999 hours, shown as "End"

    // "1:02:05", "01:05"; with 1 to 3 decimals "01:05.25". Other precisions
    // show whole seconds, a half second rounding down.
    std::string stringRepresentationWithPrecision(unsigned precision) const;
    std::string stringRepresentation() const { return stringRepresentationWithPrecision(0); }

    bool operator==(const VideoTime& other) const;
    bool operator<(const VideoTime& other) const;
    bool operator<=(const VideoTime& other) const { return !(other < *this); }
    bool operator>(const VideoTime& other) const { return other < *this; }
    bool operator>=(const VideoTime& other) const { return !(*this < other); }

    VideoTime operator*(double factor) const { return VideoTime(second * factor); }
};

// The quotient of the two times' seconds; none when either is none.
std::optional<double> operator/(const std::optional<VideoTime>& lhs,
                                const std::optional<VideoTime>& rhs);

}  // namespace mirl
