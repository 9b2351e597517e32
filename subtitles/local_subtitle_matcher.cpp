/*
 * Turns a video URL into an ordered list of subtitle paths. The URL is reduced to a local path,
 * then to a folder and a base name. One collector lists the video's folder first and the folders
 * expanded from the search path after it, keeping the supported files whose name contains the base
 * name. The collected paths, still in discovery order, pass last through the priority-word sort.
 * Nothing is kept between calls: the collector lives for one match, and the settings are read once
 * and passed along.
 */
#include "subtitles/local_subtitle_matcher.h"

#include <algorithm>
#include <climits>
#include <unordered_set>

#include "subtitles/directory_listing.h"
#include "subtitles/finder_name_order.h"
#include "subtitles/subtitle_support.h"
#include "subtitles/subtitle_text_scan.h"

namespace mirl::LocalSubtitleMatcher {

namespace {

std::string lastComponent(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string withoutLastExtension(const std::string& name) {
    const std::size_t dot = name.find_last_of('.');
    // A dot in first place belongs to the name, so ".hidden" stays whole while "Film.en.srt"
    // becomes "Film.en".
    if (dot == std::string::npos || dot == 0) return name;
    return name.substr(0, dot);
}

std::string parentFolder(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    // For "/Film.mkv" the general case below would give an empty string instead of the root.
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Non-overlapping occurrences of `word` in `text`, searched left to right.
std::size_t occurrenceCount(const std::string& word, const std::string& text) {
    // An empty word is found at every position and would never move the search forward, so the
    // loop below would not end.
    if (word.empty()) return 0;
    std::size_t count = 0;
    // Each search resumes after the whole previous hit: "aa" counts twice in "aaaa" and once in
    // "aaa".
    for (std::size_t at = text.find(word); at != std::string::npos;
         at = text.find(word, at + word.size())) {
        ++count;
    }
    return count;
}

class CandidateCollector {
  public:
    // The base name and each candidate are brought to the same Unicode form (NFC), so an accented
    // letter matches whether it is stored as one code point or as two.
    explicit CandidateCollector(std::string baseName) : baseName_(TextScan::nfc(baseName)) {}

    void considerFolder(const std::string& folder) {
        const auto entries = DirectoryListing::visibleEntries(folder, false);
        // A folder that gives no listing adds nothing, and the search goes on with the next one.
        if (!entries) return;
        for (const DirectoryListing::Entry& entry : *entries) consider(entry);
    }

    // Moves the list out, so it is called once, after the last folder.
    std::vector<std::string> take() { return std::move(result_); }

  private:
    void consider(const DirectoryListing::Entry& entry) {
        if (!SubtitleSupport::isSupportedExternalSubtitle(entry.name)) return;
        // Several search-path entries may lead to the same folder; a path already met is dropped
        // here, which keeps its earliest place in the order.
        if (!seen_.insert(entry.path).second) return;
        const std::string name = TextScan::nfc(withoutLastExtension(entry.name));
        // The base name may stand anywhere in the candidate's name, in the same letter case. The
        // path is stored as listed, not in its normalized form.
        if (name.find(baseName_) != std::string::npos) result_.push_back(entry.path);
    }

    std::string baseName_;
    std::unordered_set<std::string> seen_;
    std::vector<std::string> result_;
};

}  // namespace

Settings currentSettings() {
    // The values fill the Settings fields by position, so their order must follow the struct's
    // declaration.
    return {SubtitlePreferences::currentAutoLoadAction(),
            SubtitlePreferences::autoLoadPriorityString(),
            SubtitlePreferences::autoLoadSearchPath(),
            DirectoryListing::homeFolder(),
            DirectoryListing::userHomeFolder,
            SubtitlePreferences::privacyModeEnabled()};
}

std::vector<std::string> matchedSubtitles(const std::string& videoURL) {
    return matchedSubtitles(videoURL, currentSettings());
}

std::vector<std::string> matchedSubtitles(const std::string& videoURL, const Settings& settings) {
    const std::optional<std::string> local = DirectoryListing::localPath(videoURL);
    if (!local || local->empty()) return {};
    const std::string& videoPath = *local;
    if (settings.action == SubtitlePreferences::AutoLoadAction::disabled) return {};
    const std::string baseName = withoutLastExtension(lastComponent(videoPath));
    // A path ending in "/" has no last component, and an empty base name would be found in every
    // file name.
    if (baseName.empty()) return {};
    const std::string folder = DirectoryListing::normalFolder(parentFolder(videoPath));
    CandidateCollector collector(baseName);
    // The video's folder is searched even when the search path does not name it, and going first
    // puts its files ahead of the others in discovery order.
    collector.considerFolder(folder);
    for (const std::string& searchFolder : expandedSearchDirectories(folder, settings)) {
        collector.considerFolder(searchFolder);
    }
    return prioritize(collector.take(), settings.priorityString);
}

std::vector<std::string> expandedSearchDirectories(const std::string& folder,
                                                   const Settings& settings) {
    std::vector<std::string> folders;
    std::size_t begin = 0;
    const std::string& searchPath = settings.searchPath;
    // The bound includes the size so that the last entry is handled like the others; after it,
    // begin is size + 1 and the loop ends. An empty search path yields one empty entry, which is
    // skipped.
    while (begin <= searchPath.size()) {
        std::size_t end = searchPath.find(':', begin);
        if (end == std::string::npos) end = searchPath.size();
        const std::string entry = searchPath.substr(begin, end - begin);
        begin = end + 1;
        if (entry.empty()) continue;
        std::string result =
            DirectoryListing::expandTilde(entry, settings.homeFolder, settings.userHomeFolder);
        if (result.ends_with('/')) result.pop_back();
        const bool wildcard = entry.ends_with("/*");
        if (wildcard) result.resize(result.size() >= 2 ? result.size() - 2 : 0);
        std::string named;
        if (result == ".") {
            named = folder;
        } else if (result.starts_with('/')) {
            named = DirectoryListing::normalFolder(result);
        } else {
            // A "~name" entry that could not be expanded also arrives here, and is taken as a
            // folder of that literal name beside the video.
            named = DirectoryListing::normalFolder(folder + "/" + result);
        }
        // The named folder goes in before its children, and stays in even if it cannot be listed.
        folders.push_back(named);
        if (!wildcard) continue;
        const auto entries = DirectoryListing::visibleEntries(named, true);
        if (!entries) continue;
        for (const DirectoryListing::Entry& child : *entries) {
            if (child.isDirectory.value_or(false)) folders.push_back(child.path);
        }
    }
    return folders;
}

std::vector<std::string> priorityWords(const std::string& priorityString) {
    std::vector<std::string> words;
    std::size_t begin = 0;
    while (begin <= priorityString.size()) {
        std::size_t end = priorityString.find(',', begin);
        if (end == std::string::npos) end = priorityString.size();
        const std::string_view word = TextScan::trimWhitespaceAndNewlines(
            std::string_view(priorityString).substr(begin, end - begin));
        if (!word.empty()) words.emplace_back(word);
        begin = end + 1;
    }
    return words;
}

std::vector<std::string> prioritize(const std::vector<std::string>& files,
                                    const std::string& priorityString) {
    if (priorityString.empty() || files.empty()) return files;
    const std::vector<std::string> words = priorityWords(priorityString);
    // A text of only commas and blanks leaves no words and keeps the given order, like an empty
    // one.
    if (words.empty()) return files;
    struct Scored {
        std::string path;
        std::string name;
        std::size_t score;
    };
    std::vector<Scored> scored;
    std::size_t highest = 0;
    for (const std::string& path : files) {
        Scored entry{path, lastComponent(path), 0};
        // The score is the sum over all words, so with "chs, eng" the name "Film.chs.eng.srt"
        // scores 2 and "Film.eng.srt" 1. Only the file name is searched, not its folders.
        for (const std::string& word : words) entry.score += occurrenceCount(word, entry.name);
        highest = std::max(highest, entry.score);
        scored.push_back(std::move(entry));
    }
    // Without this return every file would tie at 0 and the sort would replace the discovery order
    // with name order.
    if (highest == 0) return files;
    // Stability matters for equal names in different folders: they keep discovery order, so the
    // copy in the video's folder stays ahead.
    std::stable_sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) {
        if (a.score != b.score) return a.score > b.score;
        return FinderNameOrder::less(a.name, b.name);
    });
    std::vector<std::string> ordered;
    for (Scored& entry : scored) ordered.push_back(std::move(entry.path));
    return ordered;
}

}  // namespace mirl::LocalSubtitleMatcher
