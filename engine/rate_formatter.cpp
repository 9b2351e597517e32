#include "engine/rate_formatter.h"

#include <cmath>
#include <cstdint>
#include <locale>

namespace mirl {
namespace {

char userDecimalSeparator() {
    try {
        return std::use_facet<std::numpunct<char>>(std::locale("")).decimal_point();
    } catch (const std::exception&) {
        return '.';
    }
}

}  // namespace

const RateFormatter& RateFormatter::shared() {
    static const RateFormatter formatter(userDecimalSeparator());
    return formatter;
}

std::string RateFormatter::string(double rate) const {
    if (!std::isfinite(rate)) return std::string(std::isnan(rate) ? "NaN" : "∞") + " Hz";
    // The tiny bias keeps rates such as 29.97, whose binary value lies just
    // below the decimal one, from losing their last digit.
    const double scaled = std::trunc(std::fabs(rate) * 1000.0 + 1e-6);
    const auto thousandths = static_cast<std::uint64_t>(scaled);
    std::string text = (rate < 0 && thousandths > 0) ? "-" : "";
    text += std::to_string(thousandths / 1000);
    std::uint64_t fraction = thousandths % 1000;
    if (fraction > 0) {
        std::string digits = std::to_string(fraction);
        digits.insert(0, 3 - digits.size(), '0');
        while (!digits.empty() && digits.back() == '0') digits.pop_back();
        text += decimalSeparator_;
        text += digits;
    }
    return text + " Hz";
}

}  // namespace mirl
