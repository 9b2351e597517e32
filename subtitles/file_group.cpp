/*
 * Builds a tree of name prefixes. The root starts with the empty prefix over all files, and each
 * node lengthens its prefix one character at a time while its names agree. Where they part, the
 * node either stays a leaf and writes its prefix into its files, or hands them to one child per
 * differing character, which repeats the process. The file records are shared with the caller, so
 * the prefixes show up in the caller's own list even if the tree is dropped.
 */
#include "subtitles/file_group.h"

#include <unordered_map>

#include "subtitles/subtitle_log.h"

namespace mirl {

namespace {

// Applied twice: a node with fewer files is never scanned, and a split needs at least one child of
// this size.
constexpr std::size_t kMinimumGroupSize = 3;

SubtitleLog& groupLog() {
    static SubtitleLog log("fgroup");
    return log;
}

std::string describe(const std::vector<std::pair<std::string, std::string>>& characters) {
    std::string text = "[";
    for (std::size_t i = 0; i < characters.size(); ++i) {
        if (i > 0) text += ", ";
        text += "(\"" + characters[i].first + "\", \"" + characters[i].second + "\")";
    }
    return text + "]";
}

// The files of a node at one scan position, keyed by the prefix each would
// continue with; keys keep the order they were first met.
struct Scan {
    std::vector<std::string> keys;
    std::unordered_map<std::string, std::vector<FileInfoPtr>> files;
    // Pairs of differing character and key, as stopGrouping() takes them. A character is listed
    // once, but "/" is added for each name that has ended; no file name can contain "/", so it
    // cannot be mistaken for a real character.
    std::vector<std::pair<std::string, std::string>> characters;
    std::string lastKey;

    void add(const std::string& key, const FileInfoPtr& file) {
        auto [entry, inserted] = files.try_emplace(key);
        if (inserted) keys.push_back(key);
        entry->second.push_back(file);
    }
};

Scan scanAt(const std::string& prefix, std::size_t position,
            const std::vector<FileInfoPtr>& contents) {
    Scan scan;
    scan.lastKey = prefix;
    for (const FileInfoPtr& file : contents) {
        if (file->characters.size() > position) {
            const std::string& character = file->characters[position];
            std::string key = prefix + character;
            // This test has to precede add(), which inserts the key and would make each character
            // look already listed.
            if (!scan.files.contains(key)) scan.characters.emplace_back(character, key);
            scan.add(key, file);
            scan.lastKey = std::move(key);
        } else {
            // An ended name keeps the bare prefix as its key, which differs from the key of any
            // name that goes on, since those are longer.
            scan.add(prefix, file);
            scan.characters.emplace_back("/", prefix);
        }
    }
    return scan;
}

}  // namespace

FileGroup::FileGroup(std::string prefix, std::vector<FileInfoPtr> contents)
    : prefix_(std::move(prefix)), contents_(std::move(contents)) {}

const std::vector<std::string>& FileGroup::chineseNumbers() {
    static const std::vector<std::string> numbers{"零", "一", "二", "三", "四", "五",
                                                  "六", "七", "八", "九", "十"};
    return numbers;
}

std::unique_ptr<FileGroup> FileGroup::group(std::vector<FileInfoPtr> files) {
    groupLog().debug([&] { return "Start grouping " + std::to_string(files.size()) + " files"; });
    auto root = std::make_unique<FileGroup>("", std::move(files));
    root->tryGroupFiles();
    return root;
}

void FileGroup::tryGroupFiles() {
    groupLog().verbose([&] {
        return "Try group files, prefix=" + prefix_ + ", count=" + std::to_string(contents_.size());
    });
    if (contents_.size() < kMinimumGroupSize) {
        groupLog().verbose([] { return std::string("Contents count < 3, skipped"); });
        return;
    }
    // The prefix is a run of whole characters of every name, so its length in
    // characters is the first position still to compare.
    std::size_t position = 0;
    const std::vector<std::string>& first = contents_.front()->characters;
    // Counts characters by adding up their bytes: the prefix "第" has three bytes but is one
    // character, so the scan starts at position 1.
    for (std::size_t bytes = 0; position < first.size() && bytes < prefix_.size(); ++position) {
        bytes += first[position].size();
    }
    Scan scan = scanAt(prefix_, position, contents_);
    while (scan.keys.size() == 1) {
        if (scan.keys.front() == prefix_) {
            // Every name ended here (names that differ only by extension):
            // nothing can split them, so the group stops as it is.
            assignPrefixToContents();
            return;
        }
        // With a single key, lastKey is that key. "Show 01", "Show 02" and "Show 03" come through
        // here until the prefix is "Show 0"; the next scan finds three keys and ends the loop.
        prefix_ = scan.lastKey;
        ++position;
        scan = scanAt(prefix_, position, contents_);
    }
    std::size_t largest = 0;
    for (const auto& [key, files] : scan.files) largest = std::max(largest, files.size());
    // Numbering ends the split however large the children would be. Without numbering, the node
    // still stays whole when no child would reach three files.
    if (stopGrouping(scan.characters) || largest < kMinimumGroupSize) {
        groupLog().verbose([&] { return "Stop grouping, maxSubGroup=" + std::to_string(largest); });
        assignPrefixToContents();
        return;
    }
    groupLog().verbose([&] {
        return "Continue grouping, groups=" + std::to_string(scan.keys.size()) +
               ", chars=" + describe(scan.characters);
    });
    // Walks keys rather than the unordered map, so that children keep the order in which their
    // files were met.
    for (const std::string& key : scan.keys) {
        groups_.push_back(std::make_unique<FileGroup>(key, std::move(scan.files[key])));
    }
    for (const auto& group : groups_) group->tryGroupFiles();
}

void FileGroup::assignPrefixToContents() {
    for (const FileInfoPtr& file : contents_) file->setPrefix(prefix_);
}

bool FileGroup::stopGrouping(const std::vector<std::pair<std::string, std::string>>& characters) {
    int chineseNumerals = 0;
    for (const auto& [character, key] : characters) {
        if (character.size() == 1 && character[0] >= '0' && character[0] <= '9') return true;
        for (const std::string& numeral : chineseNumbers()) {
            // Counts entries, not distinct numerals; scanAt() lists a character once, so three
            // hits there mean three different numerals.
            if (character == numeral && ++chineseNumerals >= 3) return true;
        }
    }
    return false;
}

std::map<std::string, std::vector<FileInfoPtr>> FileGroup::flatten() const {
    std::map<std::string, std::vector<FileInfoPtr>> leaves;
    flattenInto(leaves);
    return leaves;
}

void FileGroup::flattenInto(std::map<std::string, std::vector<FileInfoPtr>>& leaves) const {
    if (groups_.empty()) {
        // Nodes too small to scan are leaves too and appear under their prefix, although their
        // files were never given it.
        leaves.emplace(prefix_, contents_);
        return;
    }
    for (const auto& group : groups_) group->flattenInto(leaves);
}

}  // namespace mirl
