/*
 * Builds the text of a listing line by line: names and values are escaped, long values shortened,
 * and line() adds the result indented by the current depth. The depth and the flag for a full text
 * are shared by the calls, which check them before adding anything. Each begin() needs its end(),
 * even for a group that is dropped.
 */
#include "app/debug_listing.h"

#include <cstdio>

#include "app/shortest_decimal.h"

namespace mirl {

namespace {

std::string escaped(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            result += "\\n";
        } else if (c == '\r') {
            result += "\\r";
        } else if (c == '\t') {
            result += "\\t";
        } else if (c == '\\') {
            result += "\\\\";
        } else if (byte < 0x20 || byte == 0x7F) {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02X", byte);
            result += code;
        } else {
            result += c;
        }
    }
    return result;
}

std::string bounded(const std::string& value) {
    // The limit counts bytes before escaping, so 2048 bytes of 0x01 pass uncut and come out as
    // 8192 characters.
    if (value.size() <= DebugListing::maxValueLength) return escaped(value);
    // Cut at a character boundary of UTF-8 text.
    std::size_t end = DebugListing::maxValueLength;
    while (end > 0 && (static_cast<unsigned char>(value[end]) & 0xC0) == 0x80) --end;
    return escaped(value.substr(0, end)) + "… (" + std::to_string(value.size()) + " bytes)";
}

}  // namespace

void DebugListing::line(const std::string& content) {
    if (truncated_) return;
    const std::string indented = std::string(static_cast<std::size_t>(depth_) * 2, ' ') + content;
    if (text_.size() + indented.size() + 1 > maxBytes) {
        text_ += "… listing cut at " + std::to_string(maxBytes) + " bytes\n";
        truncated_ = true;
        return;
    }
    text_ += indented + "\n";
}

void DebugListing::field(const std::string& name, const std::string& value) {
    if (dropping()) return;
    line(escaped(name) + ": " + bounded(value));
}

void DebugListing::field(const std::string& name, double value) {
    field(name, shortestDecimal(value));
}

void DebugListing::begin(const std::string& name) {
    if (!dropping()) line(escaped(name) + (depth_ == maxDepth ? ": …" : ":"));
    // Counted for a dropped group too, so that end() stays matched: at depth 4 the name gets its
    // "…", the depth becomes 5, and fields are dropped until end() brings it back to 4.
    ++depth_;
}

void DebugListing::end() {
    if (depth_ > 0) --depth_;
}

void DebugListing::endList(const std::string& name, std::size_t count) {
    // With 70 items the line reads "… 6 more not listed".
    if (count > maxItems) field(name, "… " + std::to_string(count - maxItems) + " more not listed");
}

}  // namespace mirl
