#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace mirl {

// The shortest decimal text that reads back as the same double, always with
// a fractional part for whole numbers (1.0, 0.5), exponent notation below
// 0.0001 and from 1e16 on (1e-05, 1e+16), and nan, inf, -inf.
std::string doubleDescription(double value);

// Rounded to 3 decimals (halves away from zero); whole results print as
// integers ("2"), others in the double text form ("2.5").
std::string prettyFormat(double value);

// Decimal style of the user's locale, grouping on, 0 to 6 fraction digits;
// "NaN" when the value has no decimal text.
std::string groupedStringUpTo6Decimals(double value);

// floor when value <= floor + 0.5, else ceil: halves go down.
double roundedHalfDown(double value);
// ceil(value * 100) / 100.
double roundedTo2Decimals(double value);
// 1.0 with the value's sign (-1.0 for negative values and negative zero).
double unifiedDouble(double value);

// Clamped into [lower, upper): at or above upper gives the greatest value
// below upper.
inline double clampedHalfOpen(double value, double lower, double upper) {
    if (value < lower) return lower;
    if (value >= upper) return std::nextafter(upper, -std::numeric_limits<double>::infinity());
    return value;
}

// Clamped into [lower, upper].
template <class T>
T clamped(const T& value, const T& lower, const T& upper) {
    if (value < lower) return lower;
    if (upper < value) return upper;
    return value;
}

}  // namespace mirl
