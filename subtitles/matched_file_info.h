#pragma once
// The immutable copy of a folder matcher result that the player keeps: a
// file with, for a video, its related subtitles (one level deep).
#include <string>
#include <vector>

#include "subtitles/file_info.h"

namespace mirl {

struct MatchedFileInfo {
    std::string url;
    std::string path;
    std::string filename;
    std::string ext;
    std::string prefix;
    std::vector<MatchedFileInfo> relatedSubs;

    MatchedFileInfo(const FileInfo& info, bool includeRelatedSubs);

    bool operator==(const MatchedFileInfo&) const = default;
};

}  // namespace mirl
