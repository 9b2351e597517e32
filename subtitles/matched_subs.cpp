/*
 * Keeps the subtitle URLs of each video path in one locked table. Every method does its whole work
 * inside a single withLock call, so no thread sees a half-made change, and readers receive copies
 * they can use after the lock is released.
 */
#include "subtitles/matched_subs.h"

#include <algorithm>

namespace mirl {

void MatchedSubs::record(const std::string& videoPath, const std::string& subtitleURL) {
    // The first URL for a path also creates its list.
    table_.withLock([&](Table& table) { table[videoPath].push_back(subtitleURL); });
}

void MatchedSubs::moveToFront(const std::string& videoPath, const std::vector<std::string>& urls) {
    table_.withLock([&](Table& table) {
        const auto entry = table.find(videoPath);
        if (entry == table.end()) return;
        std::vector<std::string>& list = entry->second;
        for (const std::string& url : urls) {
            const auto found = std::find(list.begin(), list.end(), url);
            // A URL the list lacks is skipped, not added.
            if (found == list.end()) continue;
            // Shifts the entries before the found one back by one and keeps their order. With a,
            // b, c and the URLs c, b, the list becomes c, a, b and then b, c, a.
            std::rotate(list.begin(), found, found + 1);
        }
    });
}

std::optional<std::vector<std::string>> MatchedSubs::get(const std::string& videoPath) {
    return table_.withLock([&](Table& table) -> std::optional<std::vector<std::string>> {
        const auto entry = table.find(videoPath);
        if (entry == table.end()) return std::nullopt;
        return entry->second;
    });
}

void MatchedSubs::clear() {
    table_.withLock([](Table& table) { table.clear(); });
}

MatchedSubs::Table MatchedSubs::snapshot() {
    return table_.withLock([](Table& table) { return table; });
}

}  // namespace mirl
