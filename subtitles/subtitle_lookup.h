#pragma once
// The subtitle files of one matching run, indexed once so that finding a
// video's subtitles does not compare the video with every subtitle: by
// episode for series matching, by the text their names contain for name
// containment. Positions are indices into the list the lookup was made from.
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "subtitles/file_info.h"

namespace mirl {

class SubtitleLookup {
  public:
    // Reads each subtitle's filename and episode part (name in series) now;
    // the list must outlive the lookup and its names must not change.
    // `names` are the texts containing() will mostly be asked about (the
    // videos' filenames): only the places where one of them could begin are
    // indexed, and any other text is searched for name by name.
    SubtitleLookup(const std::vector<FileInfoPtr>& subtitles,
                   const std::vector<FileInfoPtr>& names);

    // The subtitles whose episode part names the same episode as `episode`,
    // in list order; subtitles without an episode part are never among them.
    const std::vector<std::size_t>& withEpisode(const std::string& episode) const;

    // The subtitles whose filename contains `text` (bytes, case-sensitive,
    // as std::string::find), each once, in list order.
    std::vector<std::size_t> containing(std::string_view text) const;

    // Equal for two episode parts exactly when they name the same episode:
    // as whole numbers when both are (so "01" and "1" agree), else as texts.
    static std::string episodeKey(std::string_view episode);

  private:
    // One suffix of one subtitle's filename.
    struct Suffix {
        const char* data;
        std::uint32_t length;
        std::uint32_t subtitle;
        std::string_view text() const { return {data, length}; }
    };

    const std::vector<FileInfoPtr>& subtitles_;
    // The first bytes of the names asked about: a text can only occur where
    // its first byte does.
    std::bitset<256> firstBytes_;
    std::unordered_map<std::string, std::vector<std::size_t>> byEpisode_;
    // Every suffix of every filename, sorted: the names holding a text are
    // the suffixes that begin with it, one run of this list.
    std::vector<Suffix> suffixes_;
};

}  // namespace mirl
