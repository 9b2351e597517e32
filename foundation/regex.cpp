/*
 * Wraps PCRE2 behind the Regex class and holds the application's fixed patterns. The constructor
 * compiles a pattern, matches() and captures() run it with match data of their own, and the
 * destructor frees it. The fixed patterns are built on first use and kept until the process ends.
 */
#include "foundation/regex.h"

// Must come before the include: pcre2.h uses it to map its generic names to the 8-bit functions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "foundation/logger.h"

namespace mirl {

struct Regex::Compiled {
    pcre2_code* code = nullptr;
};

Regex::Regex(const std::string& pattern) : compiled_(std::make_unique<Compiled>()) {
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    compiled_->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                    PCRE2_UTF, &errorCode, &errorOffset, nullptr);
    // The other methods use the code without a null check and rely on construction stopping here.
    if (!compiled_->code) Logger::fatal("Cannot create regex " + pattern);
}

Regex::~Regex() {
    if (compiled_ && compiled_->code) pcre2_code_free(compiled_->code);
}

bool Regex::matches(std::string_view text) const {
    // Match data made for each call leaves the compiled pattern unchanged, so threads can share
    // one Regex.
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(compiled_->code, nullptr);
    int result = pcre2_match(compiled_->code, reinterpret_cast<PCRE2_SPTR>(text.data()),
                             text.size(), 0, 0, data, nullptr);
    pcre2_match_data_free(data);
    // Negative results cover both "no match" and errors such as text that is not valid UTF-8.
    return result >= 0;
}

std::vector<std::string> Regex::captures(std::string_view in) const {
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(compiled_->code, nullptr);
    int result = pcre2_match(compiled_->code, reinterpret_cast<PCRE2_SPTR>(in.data()), in.size(), 0,
                             0, data, nullptr);
    std::vector<std::string> groups;
    if (result >= 0) {
        uint32_t count = 0;
        pcre2_pattern_info(compiled_->code, PCRE2_INFO_CAPTURECOUNT, &count);
        PCRE2_SIZE* offsets = pcre2_get_ovector_pointer(data);
        // Pair 0 is the whole match, so there is one pair more than there are groups.
        for (uint32_t i = 0; i <= count; ++i) {
            PCRE2_SIZE start = offsets[2 * i], end = offsets[2 * i + 1];
            if (start == PCRE2_UNSET || end == PCRE2_UNSET || end < start) {
                groups.emplace_back();
            } else {
                groups.emplace_back(in.substr(start, end - start));
            }
        }
    }
    pcre2_match_data_free(data);
    return groups;
}

const Regex& Regex::aspect() {
    static const Regex& regex = *new Regex(R"(\A\d+(\.\d+)?:\d+(\.\d+)?\Z)");
    return regex;
}

const Regex& Regex::url() {
    // Groups 2, 4, 5, 7 and 9 hold scheme, authority, path, query and fragment. Only the scheme
    // with its colon is required.
    static const Regex& regex =
        *new Regex(R"(^(([^:\/?#]+):)(\/\/([^/?#]*))?([^?#]*)(\?([^#]*))?(#(.*))?)");
    return regex;
}

const Regex& Regex::filePath() {
    // Each slash needs a character other than a slash after it, which rules out "/", "/a//b" and
    // "/a/".
    static const Regex& regex = *new Regex(R"(^(/[^/]+)+$)");
    return regex;
}

const Regex& Regex::geometry() {
    // Groups 2 and 4 hold width and height, 6 to 9 the signs and offsets: "50%x50%+10+10" gives
    // "50%", "50%", "+", "10", "+", "10". Each part is optional, so empty text matches too.
    static const Regex& regex =
        *new Regex(R"(^((\d+%?)?(x(\d+%?))?)?((\+|\-)(\d+%?)(\+|\-)(\d+%?))?$)");
    return regex;
}

}  // namespace mirl
