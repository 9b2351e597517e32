#pragma once
// Reading SubRip and WebVTT files into timed cues, and the lookups the
// overlay makes on every refresh. SubRip text is rewritten into WebVTT text
// first, so both kinds share one parser and every parsing rule.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "subtitles/subtitle_file_error.h"

namespace mirl::SubtitleSupport {

// One subtitle or caption cue. Cues made by the parser always satisfy
// 0 <= start < end and hold non-empty text; the type itself checks nothing.
struct Cue {
    double start = 0;
    double end = 0;
    std::string text;  // lines separated by '\n'

    bool operator==(const Cue&) const = default;
};

// Files above this size are refused before they are read: a real subtitle
// file is a few megabytes at most, and a huge one would stall the reader.
inline constexpr std::size_t kMaxSubtitleFileBytes = 64 * 1024 * 1024;

// The text of a subtitle file together with the encoding it was read in.
struct DecodedText {
    std::string text;      // UTF-8
    std::string encoding;  // for example "UTF-8", "UTF-16LE", "SHIFT_JIS"
};

// A parsed file: its cues (delay applied) and the encoding its text was in.
struct LoadedSubtitles {
    std::vector<Cue> cues;
    std::string encoding;
};

// Extension tests; the extension is the text after the last dot of the last
// path component, compared after lower-casing.
bool isSupportedExternalSubtitle(std::string_view path);
bool isRejectedAssFormat(std::string_view path);

// Decodes the bytes of a subtitle file: a byte-order mark first, then strict
// UTF-8, then byte-order-mark-less UTF-16 when its NUL-byte pattern is
// plausible, then the detector's guess, then Latin-1. Throws
// SubtitleFileError (empty, notText) when no text can be had.
// A byte-order mark aside, a chosen `encoding` (not empty, not "auto") is
// tried before any of that.
DecodedText decodeSubtitleBytes(std::string_view bytes, std::string_view encoding = {});

// Reads and decodes the whole file at `path`: a file path, a file:// URL, or
// an http(s) URL that is fetched in full (only off the main thread; on it
// such a URL is unreadable). Throws SubtitleFileError for an unreadable,
// empty, oversized or binary file, and for an HTTP error status.
DecodedText readSubtitleFile(const std::string& path, std::string_view encoding = {});

// Like readSubtitleFile, but absent instead of an error.
std::optional<std::string> readSubtitleText(const std::string& path);

// Reads, parses and shifts the cues of a subtitle file. Throws
// SubtitleFileError for everything readSubtitleFile refuses, for the refused
// "ass"/"ssa" kinds and when the file holds no valid cue.
LoadedSubtitles loadSubtitleFile(const std::string& path, double delay,
                                 std::string_view encoding = {});

// Like loadSubtitleFile, but an empty list on any failure.
std::vector<Cue> parseSubtitleFile(const std::string& path, double delay);

std::string convertSRTContentToVTT(std::string_view srt);
// The cues of WebVTT text, sorted by start (stable: equal starts keep their
// file order).
std::vector<Cue> parseVTTContent(std::string_view vtt);

// Shifts every cue by `delay` seconds (positive shows them later); a cue
// pushed before 0 is cut to begin at 0 and one pushed wholly before 0 goes.
std::vector<Cue> applyDelay(const std::vector<Cue>& cues, double delay);

// The first cue in list order with start <= t < end.
const Cue* activeCue(const std::vector<Cue>& cues, double t);

// The caption showing at t when no caption stays on screen longer than
// `maxHoldDuration` seconds (at least 0.25) after its start; among
// overlapping captions the one latest in the list wins.
const Cue* activeLiveCaption(const std::vector<Cue>& cues, double t, double maxHoldDuration);

// The per-file resume record: "start=<seconds>\n".
std::string resumeConfigContent(double startSeconds);
std::optional<double> parseResumeStartSeconds(std::string_view text);

// Steps with names of their own, exposed for their table tests.
std::string normalizedSubtitleContent(std::string_view text);
std::string sanitizeCueText(std::string_view line);
std::string convertTimestampLine(std::string_view line);
struct TimingLine {
    std::optional<double> start;
    std::optional<double> end;
};
TimingLine parseTimestampLine(std::string_view line);
std::optional<double> parseVTTTimestamp(std::string_view text);
// A complete number in strict decimal notation: optional sign, digits,
// optional fraction and exponent, nothing around it.
std::optional<double> parseStrictDecimal(std::string_view text);

}  // namespace mirl::SubtitleSupport
