/*
 * Reads SubRip and WebVTT subtitles into timed cues and picks the cue to show at a given time.
 * Loading decodes the file, rewrites SubRip as WebVTT so that one parser serves both, sorts the
 * cues by start and then applies the delay. Malformed cues are skipped, and a file that yields
 * none is an error. The activeCue and activeLiveCaption lookups return pointers into the caller's
 * list, valid only while it is unchanged. A separate pair of functions writes and reads a resume
 * position as a "start=" line.
 */
#include "subtitles/subtitle_support.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "foundation/string_extensions.h"
#include "foundation/url.h"
#include "subtitles/subtitle_text_scan.h"

namespace mirl::SubtitleSupport {

namespace {

using TextScan::trimHorizontalSpace;

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

std::string replaceAll(std::string_view text, char from, char to) {
    std::string result(text);
    std::replace(result.begin(), result.end(), from, to);
    return result;
}

// The parts are views into `text`, which must outlive them. Empty parts are kept, so an empty text
// gives one empty part. The separator must not be empty, or the search would never advance.
std::vector<std::string_view> splitAt(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> parts;
    std::size_t begin = 0;
    while (true) {
        const std::size_t found = text.find(separator, begin);
        if (found == std::string_view::npos) {
            parts.push_back(text.substr(begin));
            return parts;
        }
        parts.push_back(text.substr(begin, found - begin));
        begin = found + separator.size();
    }
}

std::string extensionOf(std::string_view path) {
    if (contains(path, "://")) {
        const auto url = URL::parse(path);
        return url ? url->pathExtension() : std::string();
    }
    // Only the last path component is searched, so the dot in "/a.b/c" is not taken for an
    // extension; ".srt" gives "srt".
    const std::size_t slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot + 1));
}

std::string lowerCasedExtension(std::string_view path) { return lowercased(extensionOf(path)); }

// Gathers the text lines of one SubRip cue from `index` on and returns the
// index where gathering stopped.
std::size_t collectSRTText(const std::vector<std::string_view>& lines, std::size_t index,
                           bool numberEndsText, std::string& text) {
    // A flag and not text.empty(): a first line such as "<b></b>" cleans to nothing, yet the line
    // after it still needs its line break.
    bool first = true;
    for (; index < lines.size(); ++index) {
        const std::string_view trimmed = trimHorizontalSpace(lines[index]);
        if (trimmed.empty()) break;
        if (numberEndsText && TextScan::isAllNumeric(trimmed)) break;
        if (!first) text += '\n';
        text += sanitizeCueText(lines[index]);
        first = false;
    }
    return index;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool isRejectedAssFormat(std::string_view path) {
    const std::string extension = lowerCasedExtension(path);
    return extension == "ass" || extension == "ssa";
}

bool isSupportedExternalSubtitle(std::string_view path) {
    if (isRejectedAssFormat(path)) return false;
    const std::string extension = lowerCasedExtension(path);
    return extension == "srt" || extension == "vtt" || extension == "webvtt";
}

std::optional<std::string> readSubtitleText(const std::string& path) {
    try {
        return readSubtitleFile(path).text;
    } catch (const SubtitleFileError&) {
        return std::nullopt;
    }
}

LoadedSubtitles loadSubtitleFile(const std::string& path, double delay, std::string_view encoding) {
    // Refused by name, before the file is read.
    if (isRejectedAssFormat(path)) {
        throw SubtitleFileError(SubtitleFileError::Kind::unsupportedFormat,
                                lowerCasedExtension(path));
    }
    DecodedText decoded = readSubtitleFile(path, encoding);
    // Any extension other than "srt" is parsed as WebVTT directly.
    std::vector<Cue> cues = lowerCasedExtension(path) == "srt"
                                ? parseVTTContent(convertSRTContentToVTT(decoded.text))
                                : parseVTTContent(decoded.text);
    // Tested before the delay is applied: a file whose cues are all shifted out of range gives an
    // empty list, not this error.
    if (cues.empty()) throw SubtitleFileError(SubtitleFileError::Kind::noCues);
    return {applyDelay(cues, delay), std::move(decoded.encoding)};
}

// Gives an empty list for a SubtitleFileError, so the caller cannot tell a failed load from cues
// that the delay removed. Other exceptions pass through.
std::vector<Cue> parseSubtitleFile(const std::string& path, double delay) {
    try {
        return loadSubtitleFile(path, delay).cues;
    } catch (const SubtitleFileError&) {
        return {};
    }
}

std::string normalizedSubtitleContent(std::string_view text) {
    static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r') {
            result += c;
            continue;
        }
        result += '\n';
        // Skips the second half of "\r\n" so that it makes one line break; two would look like the
        // blank line that ends a cue.
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    return result;
}

// Works in three passes, each on the result of the one before: written-out breaks, alignment
// overrides, then bold and italic tags. "{\an8}<i>Hi</i>\Nyou" becomes "Hi", a line break and
// "you". Tags are matched exactly, so "<u>" and "<B>" stay in the text.
std::string sanitizeCueText(std::string_view line) {
    std::string result;
    result.reserve(line.size());
    std::size_t i = 0;
    while (i < line.size()) {
        const std::string_view rest = line.substr(i);
        if (rest.size() >= 2 && rest[0] == '\\' && (rest[1] == 'N' || rest[1] == 'n')) {
            result += '\n';
            i += 2;
        } else {
            result += line[i];
            ++i;
        }
    }
    // Alignment overrides {\an0}…{\an9} carry no text of their own.
    std::string withoutAlignment;
    withoutAlignment.reserve(result.size());
    for (i = 0; i < result.size();) {
        const std::string_view rest = std::string_view(result).substr(i);
        // The length test comes first because positions 4 and 5 are read directly.
        if (rest.size() >= 6 && rest.starts_with("{\\an") && isDigit(rest[4]) && rest[5] == '}') {
            i += 6;
        } else {
            withoutAlignment += result[i++];
        }
    }
    std::string withoutTags;
    withoutTags.reserve(withoutAlignment.size());
    for (i = 0; i < withoutAlignment.size();) {
        const std::string_view rest = std::string_view(withoutAlignment).substr(i);
        if (rest.starts_with("<b>") || rest.starts_with("<i>")) {
            i += 3;
        } else if (rest.starts_with("</b>") || rest.starts_with("</i>")) {
            i += 4;
        } else {
            withoutTags += withoutAlignment[i++];
        }
    }
    return std::string(trimHorizontalSpace(withoutTags));
}

std::string convertTimestampLine(std::string_view line) { return replaceAll(line, ',', '.'); }

std::string convertSRTContentToVTT(std::string_view srt) {
    const std::string normalized = normalizedSubtitleContent(srt);
    // The lines are views into `normalized`, which has to live until the loop ends.
    const std::vector<std::string_view> lines = splitAt(normalized, "\n");
    std::string output = "WEBVTT\n";  // the header and the empty element after it
    output.reserve(normalized.size() + 16);
    // The break goes before each element, so an empty element closes a cue and the next one starts
    // after a blank line. "1", "00:00:01,000 --> 00:00:02,500", "Hi" comes out as the header, a
    // blank line, "00:00:01.000 --> 00:00:02.500" and "Hi".
    auto emit = [&output](std::string_view element) {
        output += '\n';
        output += element;
    };
    std::string text;
    std::size_t i = 0;
    while (i < lines.size()) {
        const std::string_view trimmed = trimHorizontalSpace(lines[i]);
        std::size_t from;
        bool numbered = false;
        if (trimmed.empty()) {
            ++i;
            continue;
        }
        if (TextScan::isAllNumeric(trimmed)) {
            // A number without a timing line right after it starts no cue and is passed over.
            if (i + 1 >= lines.size() || !contains(lines[i + 1], "-->")) {
                ++i;
                continue;
            }
            emit(convertTimestampLine(lines[i + 1]));
            from = i + 2;
            numbered = true;
        } else if (contains(trimmed, "-->")) {
            emit(convertTimestampLine(lines[i]));
            from = i + 1;
        } else {
            ++i;
            continue;
        }
        // Only a numbered cue's text ends at a numeric line: there it is
        // the next cue's number; after a bare timing line it is text.
        text.clear();
        const std::size_t next = collectSRTText(lines, from, numbered, text);
        if (next > from) emit(text);
        emit("");
        // Gathering stops on the line that ended the text, so a next cue's number is read again
        // here as the start of that cue. `next` is always past the old `i`, so the loop advances.
        i = next;
    }
    return output;
}

std::vector<Cue> parseVTTContent(std::string_view vtt) {
    const std::string normalized = normalizedSubtitleContent(vtt);
    std::vector<Cue> cues;
    std::vector<std::string_view> lines;
    for (const std::string_view block : splitAt(normalized, "\n\n")) {
        lines.clear();
        for (const std::string_view line : splitAt(block, "\n")) {
            // Three line breaks in a row leave a block starting with an empty line; dropping it
            // puts the timing back among the first two lines, where it is looked for.
            if (!line.empty()) lines.push_back(line);
        }
        if (lines.empty()) continue;
        std::size_t timing;
        // The timing may follow one identifier line. Blocks with no arrow in their first two
        // lines, such as the bare header, are skipped.
        if (contains(lines[0], "-->")) {
            timing = 0;
        } else if (lines.size() > 1 && contains(lines[1], "-->")) {
            timing = 1;
        } else {
            continue;
        }
        const TimingLine times = parseTimestampLine(lines[timing]);
        if (!times.start || !times.end) continue;
        const double start = *times.start;
        const double end = *times.end;
        // A start below a finite end is finite as well, so this bounds both.
        if (!(start >= 0 && start < end) || !std::isfinite(end)) continue;
        std::string text;
        for (std::size_t k = timing + 1; k < lines.size(); ++k) {
            if (k > timing + 1) text += '\n';
            text += sanitizeCueText(lines[k]);
        }
        if (text.empty()) continue;
        cues.push_back({start, end, std::move(text)});
    }
    // Cues with equal starts keep their file order, which decides the one activeCue() returns.
    std::stable_sort(cues.begin(), cues.end(),
                     [](const Cue& a, const Cue& b) { return a.start < b.start; });
    return cues;
}

TimingLine parseTimestampLine(std::string_view line) {
    const std::string dotted = replaceAll(line, ',', '.');
    const std::vector<std::string_view> parts = splitAt(dotted, "-->");
    if (parts.size() != 2) return {};
    return {parseVTTTimestamp(trimHorizontalSpace(parts[0])),
            parseVTTTimestamp(trimHorizontalSpace(parts[1]))};
}

// Each piece multiplies the total so far by 60: "01:02:03.5" goes 1, 62, 3723.5, and "02:03" gives
// 123. Seconds alone, as in "90", are refused.
std::optional<double> parseVTTTimestamp(std::string_view text) {
    const std::string dotted = replaceAll(trimHorizontalSpace(text), ',', '.');
    std::vector<std::string_view> pieces;
    for (const std::string_view piece : splitAt(dotted, ":")) {
        if (!piece.empty()) pieces.push_back(piece);
    }
    if (pieces.size() != 2 && pieces.size() != 3) return std::nullopt;
    double total = 0;
    for (const std::string_view piece : pieces) {
        const std::optional<double> value = parseStrictDecimal(piece);
        if (!value) return std::nullopt;
        total = total * 60 + *value;
    }
    return total;
}

// Checks the whole shape before converting, because from_chars alone would accept "inf" and "nan"
// and stop quietly at trailing text. ".5" and "1e3" pass; ".", "1e" and " 1" do not, nor does a
// value out of range such as "1e999".
std::optional<double> parseStrictDecimal(std::string_view text) {
    bool negative = false;
    std::string_view body = text;
    if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
        negative = body[0] == '-';
        body.remove_prefix(1);
    }
    std::size_t i = 0;
    std::size_t digits = 0;
    while (i < body.size() && isDigit(body[i])) ++i, ++digits;
    if (i < body.size() && body[i] == '.') {
        ++i;
        while (i < body.size() && isDigit(body[i])) ++i, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        ++i;
        if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
        const std::size_t exponentStart = i;
        while (i < body.size() && isDigit(body[i])) ++i;
        if (i == exponentStart) return std::nullopt;
    }
    if (i != body.size()) return std::nullopt;
    // from_chars takes no "+" sign, so the sign was read above.
    double value = 0;
    const auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value);
    if (error != std::errc() || end != body.data() + body.size()) return std::nullopt;
    return negative ? -value : value;
}

std::vector<Cue> applyDelay(const std::vector<Cue>& cues, double delay) {
    if (delay == 0) return cues;
    std::vector<Cue> shifted;
    shifted.reserve(cues.size());
    for (const Cue& cue : cues) {
        // Times are clamped at zero. With a delay of -2 a cue from 1 to 3 becomes 0 to 1; with -5
        // both ends become 0 and the cue is dropped.
        const double start = std::max(cue.start + delay, 0.0);
        const double end = std::max(cue.end + delay, start);
        if (start < end) shifted.push_back({start, end, cue.text});
    }
    return shifted;
}

const Cue* activeCue(const std::vector<Cue>& cues, double t) {
    for (const Cue& cue : cues) {
        // The end is exclusive, so where one cue ends as the next begins, the next is shown. Of
        // overlapping cues the first in the list wins.
        if (cue.start <= t && t < cue.end) return &cue;
    }
    return nullptr;
}

const Cue* activeLiveCaption(const std::vector<Cue>& cues, double t, double maxHoldDuration) {
    // Written as a comparison so that a NaN duration also falls back to 0.25.
    const double hold = maxHoldDuration >= 0.25 ? maxHoldDuration : 0.25;
    if (cues.empty()) return nullptr;
    // Searches from the back, so the latest cue in the list wins. With a hold of 4, a cue from 10
    // to 20 shows until 14. An older cue can still be found when a newer one has already ended.
    for (auto it = cues.rbegin(); it != cues.rend(); ++it) {
        if (it->start > t) continue;
        if (t < std::min(it->start + hold, it->end)) return &*it;
    }
    // With no other match, the last cue may outstay its own end: from 10 to 10.5 with a hold of 4,
    // it shows until 14.
    const Cue& last = cues.back();
    if (last.start <= t && t < last.start + hold) return &last;
    return nullptr;
}

std::string resumeConfigContent(double startSeconds) {
    if (!std::isfinite(startSeconds) || startSeconds < 0) startSeconds = 0;
    char buffer[64];
    // Gives the shortest text that reads back as the same number, which fits the buffer with room
    // to spare.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, startSeconds);
    std::string number(buffer, result.ptr);
    // Whole numbers get a fraction: 90 is written as "start=90.0".
    if (number.find_first_of(".e") == std::string::npos) number += ".0";
    return "start=" + number + "\n";
}

std::optional<double> parseResumeStartSeconds(std::string_view text) {
    const std::string_view trimmed = TextScan::trimWhitespaceAndNewlines(text);
    if (trimmed.empty()) return std::nullopt;
    for (const std::string_view rawLine : TextScan::splitAtLineBreaks(trimmed)) {
        const std::string_view line = trimHorizontalSpace(rawLine);
        if (!line.starts_with("start=")) continue;
        const std::optional<double> value = parseStrictDecimal(line.substr(6));
        if (value && *value >= 0) return value;
        // The first "start=" line decides: if its value is malformed or negative, later lines are
        // not tried.
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace mirl::SubtitleSupport
