#pragma once
// Runs the folder matcher for one video outside a player, for the developer
// probe and the benchmarks: the matcher works on a worker thread while the
// calling (main) thread turns the main queue for its hops.
#include <string>
#include <vector>

#include "subtitles/auto_file_matcher.h"
#include "subtitles/matched_file_info.h"
#include "subtitles/matched_subs.h"

namespace mirl {

struct FolderMatchResult {
    std::vector<MatchedFileInfo> videos;  // the folder's videos, in file-browser order
    std::vector<MatchedFileInfo> subs;    // every subtitle file found
    MatchedSubs::Table table;             // video path → subtitle files to load
    bool finished = false;                // false when the run was abandoned
};

// Main thread only.
FolderMatchResult runFolderMatch(
    const std::string& videoPath,
    AutoFileMatcher::SettingsSource settings = &LocalSubtitleMatcher::currentSettings);

}  // namespace mirl
