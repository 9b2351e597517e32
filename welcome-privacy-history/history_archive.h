#pragma once

// The content of "history.plist": a keyed archive whose root is an array of
// PlaybackHistory records, newest first.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "welcome-privacy-history/playback_history.h"

namespace mirl {

class HistoryArchiveError {
  public:
    enum class Code {
        rootIsNotAList,  // the root object is absent or no array of records
    };
    explicit HistoryArchiveError(Code code) : code_(code) {}
    Code code() const { return code_; }
    std::string description() const;
    bool operator==(const HistoryArchiveError&) const = default;

  private:
    Code code_;
};

class HistoryArchive {
  public:
    struct Decoded {
        std::vector<PlaybackHistory> records;
        // Positions (from 0) of the array elements that did not decode.
        std::vector<std::size_t> skippedPositions;
    };

    HistoryArchive() = delete;

    static std::string encode(const std::vector<PlaybackHistory>& records);

    // Throws KeyedArchiveError when the bytes are no keyed archive and
    // HistoryArchiveError when its root is no array. Elements that are not
    // complete records are left out and listed in `skippedPositions`.
    static Decoded decode(std::string_view bytes,
                          const PlaybackHistory::ResumeProgressLookup& lookup);
};

}  // namespace mirl
