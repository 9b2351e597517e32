// mirl-probe match VIDEO: what the folder matcher finds around VIDEO, one
// "video<TAB>subtitle" line per pair, paths relative to VIDEO's folder, in
// the order the player would load them. A summary goes to stderr.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "subtitles/folder_match_run.h"
#include "tools/probe/probe_command.h"

namespace {

namespace fs = std::filesystem;

// Works on the path text alone, without touching the disk, so both paths need the same absolute
// form. For example /films/subs/a.srt against /films gives subs/a.srt.
std::string relative(const std::string& path, const fs::path& folder) {
    return fs::path(path).lexically_relative(folder).string();
}

int runMatch(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: mirl-probe match VIDEO\n");
        return 2;
    }
    std::error_code error;
    // Made absolute first because a bare name such as a.mkv has an empty parent path, which would
    // leave no folder to print against.
    const fs::path video = fs::absolute(args[0], error).lexically_normal();
    if (error || !fs::exists(video, error)) {
        std::fprintf(stderr, "mirl-probe match: %s: no such file\n", args[0].c_str());
        return 1;
    }
    const fs::path folder = video.parent_path();
    const mirl::FolderMatchResult result = mirl::runFolderMatch(video.string());
    if (!result.finished) {
        std::fprintf(stderr, "mirl-probe match: the matching was abandoned\n");
        return 1;
    }
    std::size_t pairs = 0;
    for (const mirl::MatchedFileInfo& info : result.videos) {
        // The list of videos sets the order and the table is only looked up. A video without an
        // entry prints nothing, yet still counts in the summary.
        const auto entry = result.table.find(info.path);
        if (entry == result.table.end()) continue;
        // Drops repeated subtitles of one video, keeping the first position. The views point into
        // strings owned by result, which is const and outlives the set.
        std::unordered_set<std::string_view> seen;
        for (const std::string& sub : entry->second) {
            if (!seen.insert(sub).second) continue;
            std::printf("%s\t%s\n", relative(info.path, folder).c_str(),
                        relative(sub, folder).c_str());
            ++pairs;
        }
    }
    std::fprintf(stderr, "%zu videos, %zu subtitles, %zu pairs\n", result.videos.size(),
                 result.subs.size(), pairs);
    // Finding no pairs is still a success.
    return 0;
}

const mirl::probe::Registration registration{"match", "match VIDEO", runMatch};

}  // namespace
