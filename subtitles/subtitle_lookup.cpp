/*
 * Builds two indexes over a list of subtitles and answers queries from them. The constructor marks
 * the first bytes of the names to be asked about, files subtitles under their episode key, and
 * gathers the filename suffixes that begin with a marked byte. Sorting those suffixes lets
 * containing() find its matches by binary search. They point into the filenames instead of copying
 * them, so a changed name would leave them dangling.
 */
#include "subtitles/subtitle_lookup.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>

namespace mirl {

namespace {

// A base-10 whole number with an optional sign and nothing else, within the
// signed 64-bit range.
std::optional<std::int64_t> wholeNumber(std::string_view digits) {
    bool negative = false;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
        negative = digits[0] == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return std::nullopt;
    // With digits alone left, from_chars can fail only on overflow; "+-5" and "1 " are refused
    // here.
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    std::uint64_t magnitude = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    constexpr std::uint64_t kLargest = std::numeric_limits<std::int64_t>::max();
    if (!negative) {
        if (magnitude > kLargest) return std::nullopt;
        return static_cast<std::int64_t>(magnitude);
    }
    // The negative side reaches one further: 2^63 is returned as the minimum directly, since it
    // does not fit the signed type to be negated.
    if (magnitude > kLargest + 1) return std::nullopt;
    return magnitude == kLargest + 1 ? std::numeric_limits<std::int64_t>::min()
                                     : -static_cast<std::int64_t>(magnitude);
}

}  // namespace

std::string SubtitleLookup::episodeKey(std::string_view episode) {
    // A text that reads as a number never equals another text that does not,
    // so numbers and texts can share one key space by their first byte.
    if (const std::optional<std::int64_t> number = wholeNumber(episode)) {
        // "01" and "+1" both become "#1", while "1a" becomes "$1a".
        return "#" + std::to_string(*number);
    }
    return "$" + std::string(episode);
}

SubtitleLookup::SubtitleLookup(const std::vector<FileInfoPtr>& subtitles,
                               const std::vector<FileInfoPtr>& names)
    : subtitles_(subtitles) {
    for (const FileInfoPtr& name : names) {
        // The bytes must all be marked before the suffixes are gathered below. Without the cast, a
        // byte above 127 could be a negative char and index far outside the bitset.
        if (!name->filename.empty()) firstBytes_.set(static_cast<unsigned char>(name->filename[0]));
    }
    for (std::size_t i = 0; i < subtitles.size(); ++i) {
        const FileInfo& sub = *subtitles[i];
        // Positions are added in rising order, which gives withEpisode() its list order without a
        // sort.
        if (sub.nameInSeries) byEpisode_[episodeKey(*sub.nameInSeries)].push_back(i);
        const std::string& name = sub.filename;
        for (std::size_t offset = 0; offset < name.size(); ++offset) {
            if (!firstBytes_.test(static_cast<unsigned char>(name[offset]))) continue;
            suffixes_.push_back({name.data() + offset,
                                 static_cast<std::uint32_t>(name.size() - offset),
                                 static_cast<std::uint32_t>(i)});
        }
    }
    std::sort(suffixes_.begin(), suffixes_.end(),
              [](const Suffix& a, const Suffix& b) { return a.text() < b.text(); });
}

const std::vector<std::size_t>& SubtitleLookup::withEpisode(const std::string& episode) const {
    // Shared by all misses, so that a reference can be returned for them too.
    static const std::vector<std::size_t> none;
    const auto found = byEpisode_.find(episodeKey(episode));
    return found == byEpisode_.end() ? none : found->second;
}

std::vector<std::size_t> SubtitleLookup::containing(std::string_view text) const {
    std::vector<std::size_t> found;
    if (text.empty() || !firstBytes_.test(static_cast<unsigned char>(text[0]))) {
        // Not indexed (the empty text is in every name).
        for (std::size_t i = 0; i < subtitles_.size(); ++i) {
            if (subtitles_[i]->filename.find(text) != std::string::npos) found.push_back(i);
        }
        return found;
    }
    auto suffix =
        std::lower_bound(suffixes_.begin(), suffixes_.end(), text,
                         [](const Suffix& a, std::string_view b) { return a.text() < b; });
    // For "ab", the name "abab.srt" is met twice, as "ab.srt" and "abab.srt", hence the removal of
    // duplicates; the sort before it restores list order, as the run is in text order.
    for (; suffix != suffixes_.end() && suffix->text().starts_with(text); ++suffix) {
        found.push_back(suffix->subtitle);
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

}  // namespace mirl
