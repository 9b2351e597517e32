/*
 * Turns doubles into text and rounds them in several ways. The plain text form does not depend on
 * the locale and also serves the 3-decimal form for results that are not whole. The grouped form
 * builds its text by hand from symbols read once from the user's locale.
 */
#include "foundation/double_extensions.h"

#include <charconv>
#include <cstdio>
#include <locale>

namespace mirl {

std::string doubleDescription(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buffer[64];
    double magnitude = std::fabs(value);
    // Zero is excluded because it is below 1e-4 too and would otherwise print as 0e+00 instead of
    // 0.0.
    bool exponent = magnitude != 0 && (magnitude < 1e-4 || magnitude >= 1e16);
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value,
                      exponent ? std::chars_format::scientific : std::chars_format::fixed);
    std::string text(buffer, result.ptr);
    if (!exponent && text.find('.') == std::string::npos) text += ".0";
    return text;
}

std::string prettyFormat(double value) {
    double rounded = std::round(value * 1000) / 1000;
    // The bound keeps the cast within the range of long long, which ends near 9.22e18. For
    // example, 1.9996 rounds to 2 and prints as "2".
    if (std::isfinite(rounded) && rounded == std::trunc(rounded) && std::fabs(rounded) < 9.2e18) {
        return std::to_string(static_cast<long long>(rounded));
    }
    return doubleDescription(rounded);
}

namespace {

struct NumberSymbols {
    char decimalPoint = '.';
    std::string groupSeparator = ",";
};

// The user's locale's symbols; the C locale has no grouping of its own, so
// the common English symbols stand in for it.
const NumberSymbols& numberSymbols() {
    static const NumberSymbols symbols = [] {
        NumberSymbols result;
        try {
            // Throws when the environment names an unknown locale; the catch then leaves the
            // default symbols.
            std::locale user("");
            const auto& punct = std::use_facet<std::numpunct<char>>(user);
            // Both symbols are replaced together or not at all, so a locale without grouping keeps
            // the default decimal point too.
            if (!punct.grouping().empty()) {
                result.decimalPoint = punct.decimal_point();
                result.groupSeparator = std::string(1, punct.thousands_sep());
            }
        } catch (const std::exception&) {
        }
        return result;
    }();
    return symbols;
}

}  // namespace

std::string groupedStringUpTo6Decimals(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-∞" : "∞";
    // The largest double has 309 digits before the point, so sign, point, six decimals and
    // terminator still fit.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.6f", value);
    std::string text(buffer);
    bool negative = !text.empty() && text[0] == '-';
    if (negative) text.erase(0, 1);
    size_t point = text.find('.');
    std::string whole = text.substr(0, point);
    std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    const NumberSymbols& symbols = numberSymbols();
    std::string grouped;
    for (size_t i = 0; i < whole.size(); ++i) {
        // A separator goes in where a multiple of three digits remains: 1234567 gets one with 6
        // and with 3 left, giving 1,234,567.
        if (i > 0 && (whole.size() - i) % 3 == 0) grouped += symbols.groupSeparator;
        grouped += whole[i];
    }
    // A tiny negative such as -0.0000001 formats as -0.000000; without this check it would print
    // as "-0".
    bool isZero = grouped == "0" && fraction.empty();
    std::string result = (negative && !isZero) ? "-" + grouped : grouped;
    if (!fraction.empty()) result += symbols.decimalPoint + fraction;
    return result;
}

double roundedHalfDown(double value) {
    double floor = std::floor(value);
    // 2.5 gives 2 and 2.6 gives 3; -2.5 gives -3, since a half goes toward negative infinity.
    return value <= floor + 0.5 ? floor : std::ceil(value);
}

// Goes up, not to the nearest: 1.231 gives 1.24 and -1.239 gives -1.23.
double roundedTo2Decimals(double value) { return std::ceil(value * 100) / 100; }

double unifiedDouble(double value) { return std::signbit(value) ? -1.0 : 1.0; }

}  // namespace mirl
