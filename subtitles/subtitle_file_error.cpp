/*
 * Turns the reason a subtitle file was refused into one English sentence for the user, built once
 * at construction and kept for what().
 */
#include "subtitles/subtitle_file_error.h"

#include "subtitles/subtitle_support.h"

namespace mirl {

// message_ is declared last, so the other fields are already set when description() reads them
// here. Keep that order.
SubtitleFileError::SubtitleFileError(Kind kind, std::string detail, std::uint64_t size)
    : kind_(kind), detail_(std::move(detail)), size_(size), message_(description()) {}

std::string SubtitleFileError::description() const {
    switch (kind_) {
        case Kind::unreadable:
            return "The subtitle file cannot be read: " + detail_ + ".";
        case Kind::empty:
            return "The subtitle file is empty.";
        case Kind::tooLarge:
            // The limit is shown in whole megabytes, rounded down by the integer division.
            return "The subtitle file is too large (" + std::to_string(size_) + " bytes; at most " +
                   std::to_string(SubtitleSupport::kMaxSubtitleFileBytes / (1024 * 1024)) +
                   " MB are read).";
        case Kind::notText:
            return "The subtitle file is not text in any known encoding.";
        case Kind::unsupportedFormat:
            return "Subtitles of the kind \"" + detail_ +
                   "\" are not supported; use a SubRip (.srt) or WebVTT (.vtt) file.";
        case Kind::noCues:
            return "The subtitle file holds no valid cue.";
        case Kind::timedOut:
            return "Reading the subtitle file took too long.";
    }
    // Reached only by a value outside the enumerators; without a default label, compilers can warn
    // about a new kind left unhandled.
    return "The subtitle file cannot be used.";
}

}  // namespace mirl
