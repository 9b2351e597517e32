#pragma once
// Finds the subtitle files on disk that belong to a local video: files in its
// folder and in the search-path folders whose name contains the video's
// name, ordered by the user's priority words.
#include <string>
#include <vector>

#include "subtitles/directory_listing.h"
#include "subtitles/subtitle_preferences.h"

namespace mirl::LocalSubtitleMatcher {

struct Settings {
    SubtitlePreferences::AutoLoadAction action = SubtitlePreferences::AutoLoadAction::mirl;
    std::string priorityString;
    std::string searchPath = "./*";
    std::string homeFolder;
    // Where "~name" entries of the search path lead.
    DirectoryListing::UserHomeLookup userHomeFolder = DirectoryListing::userHomeFolder;
    // Privacy mode: the log names no file.
    bool privacyMode = false;
};

// The settings as stored, with the user's home folder.
Settings currentSettings();

// The matching subtitle files of the video at `videoURL` (a path or a
// file:// URL), best first; empty for a network URL or with matching off.
std::vector<std::string> matchedSubtitles(const std::string& videoURL);
std::vector<std::string> matchedSubtitles(const std::string& videoURL, const Settings& settings);

// The folders the search path names, relative to `folder`: "." is the folder
// itself, "/x" absolute, "~/x" in the home folder, "~name/x" in that user's
// (relative when there is no such user), others relative; "x/*"
// adds x and every visible folder directly inside it.
std::vector<std::string> expandedSearchDirectories(const std::string& folder,
                                                   const Settings& settings);

// The files reordered by how often the priority words occur in their names
// (most first, ties in file-browser name order); unchanged when no word
// occurs in any name.
std::vector<std::string> prioritize(const std::vector<std::string>& files,
                                    const std::string& priorityString);

// The comma-separated words of a priority text, trimmed, empty ones dropped.
std::vector<std::string> priorityWords(const std::string& priorityString);

}  // namespace mirl::LocalSubtitleMatcher
