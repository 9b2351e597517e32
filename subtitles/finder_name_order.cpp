/*
 * Walks both names from the front and lets the first difference decide. Where both continue with
 * an ASCII digit, the whole runs are compared as numbers; otherwise one lower-cased code point is
 * taken from each. Both views shrink in step with what has been compared.
 */
#include "subtitles/finder_name_order.h"

#include "platform/text/unicode_properties.h"

namespace mirl::FinderNameOrder {

namespace {

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// Compares the digit runs at the front of a and b by value and moves both
// past them; 0 when the values are equal.
int compareNumbers(std::string_view& a, std::string_view& b) {
    auto take = [](std::string_view& text) {
        std::size_t end = 0;
        while (end < text.size() && isAsciiDigit(text[end])) ++end;
        // The view still refers to the caller's text after the prefix is removed. Stripping zeros
        // leaves at least one digit, so "000" becomes "0".
        std::string_view run = text.substr(0, end);
        text.remove_prefix(end);
        while (run.size() > 1 && run.front() == '0') run.remove_prefix(1);
        return run;
    };
    const std::string_view x = take(a);
    const std::string_view y = take(b);
    // Without leading zeros the longer run is the larger number, so nothing is converted and long
    // runs cannot overflow: "10" beats "9" by length.
    if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
    const int order = x.compare(y);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

}  // namespace

int compare(std::string_view a, std::string_view b) {
    while (!a.empty() && !b.empty()) {
        if (isAsciiDigit(a.front()) && isAsciiDigit(b.front())) {
            if (const int order = compareNumbers(a, b)) return order;
            continue;
        }
        const platform::text::Scalar x = platform::text::firstScalar(a);
        const platform::text::Scalar y = platform::text::firstScalar(b);
        const char32_t fx = platform::text::toLower(x.value);
        const char32_t fy = platform::text::toLower(y.value);
        if (fx != fy) return fx < fy ? -1 : 1;
        a.remove_prefix(x.length);
        b.remove_prefix(y.length);
    }
    if (a.empty() && b.empty()) return 0;
    // The name that ran out first is a beginning of the other, up to case and leading zeros, and
    // sorts before it.
    return a.empty() ? -1 : 1;
}

}  // namespace mirl::FinderNameOrder
