/*
 * Turns a byte count into short text with a decimal or binary prefix. The count is first scaled to
 * plain bytes, then the prefixes of the chosen style are tried from the largest down, and the
 * quotient is printed with trailing zeros removed. The prefix lists, their factors and their texts
 * must agree for the result to be right.
 */
#include "foundation/floating_point_byte_count_formatter.h"

#include <clocale>
#include <cmath>
#include <cstdio>

namespace mirl::FloatingPointByteCountFormatter {

int64_t factor(PrefixFactor prefix) {
    switch (prefix) {
        case PrefixFactor::none:
            return 1;
        case PrefixFactor::k:
            return 1000;
        case PrefixFactor::m:
            return 1000000;
        case PrefixFactor::g:
            return 1000000000;
        case PrefixFactor::ki:
            return 1024;
        case PrefixFactor::mi:
            return 1048576;
        case PrefixFactor::gi:
            return 1073741824;
    }
    // Reached only by a value outside the enumerators; it then counts as no prefix.
    return 1;
}

std::string description(PrefixFactor prefix) {
    switch (prefix) {
        case PrefixFactor::none:
            return "";
        case PrefixFactor::k:
            return "K";
        case PrefixFactor::m:
            return "M";
        case PrefixFactor::g:
            return "G";
        case PrefixFactor::ki:
            return "Ki";
        case PrefixFactor::mi:
            return "Mi";
        case PrefixFactor::gi:
            return "Gi";
    }
    return "";
}

// Both lists run from smallest to largest, which string() relies on when it walks them backwards.
// They are static, so the returned reference stays valid.
const std::vector<PrefixFactor>& prefixFactors(CountStyle style) {
    static const std::vector<PrefixFactor> decimal{PrefixFactor::none, PrefixFactor::k,
                                                   PrefixFactor::m, PrefixFactor::g};
    static const std::vector<PrefixFactor> binary{PrefixFactor::none, PrefixFactor::ki,
                                                  PrefixFactor::mi, PrefixFactor::gi};
    return style == CountStyle::decimal ? decimal : binary;
}

namespace {

// At most `digits` fraction digits, trailing zeros dropped, the locale's
// decimal point.
std::string formatted(double value, int digits) {
    char buffer[400];
    // A negative precision would count as omitted and print six digits, so it is raised to zero.
    std::snprintf(buffer, sizeof buffer, "%.*f", std::max(0, digits), value);
    std::string text(buffer);
    // Zeros are stripped only after a decimal point; otherwise "100" printed with no fraction
    // digits would shrink to "1". With two digits, "3.00" becomes "3." and then "3".
    size_t point = text.find_first_of(".,");
    if (point != std::string::npos) {
        while (!text.empty() && text.back() == '0') text.pop_back();
        if (!text.empty() && (text.back() == '.' || text.back() == ',')) text.pop_back();
    }
    return text;
}

}  // namespace

std::string string(int64_t fromByteCount, PrefixFactor prefixedBy, int digits,
                   CountStyle countStyle) {
    // Products beyond the 64-bit range are computed in floating point.
    int64_t bytes;
    double byteValue;
    // The builtin returns true on overflow, and the wrapped product in bytes is then left unused.
    if (__builtin_mul_overflow(fromByteCount, factor(prefixedBy), &bytes)) {
        byteValue = static_cast<double>(fromByteCount) * static_cast<double>(factor(prefixedBy));
    } else {
        byteValue = static_cast<double>(bytes);
    }
    const auto& prefixes = prefixFactors(countStyle);
    for (auto it = prefixes.rbegin(); it != prefixes.rend(); ++it) {
        double scale = static_cast<double>(factor(*it));
        // For 262144000 in decimal style, the factor of g is too large and that of m fits, giving
        // 262.144 and, with two digits, "262.14 M".
        if (scale <= byteValue) {
            return formatted(byteValue / scale, digits) + " " + description(*it);
        }
    }
    // Zero and negative counts end here, as even the factor 1 is above them.
    return "0 ";
}

}  // namespace mirl::FloatingPointByteCountFormatter
