#pragma once
// Media dragged onto a player: which drags to accept while they hover and
// what a drop opens. File names come first (folders expanded, Blu-ray
// folders whole, subtitles added to the playing item when nothing else
// opens), then a URL, then text that reads as a URL or an absolute path.
// Toolkit-free; main thread only.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mirl {

class PlayerCore;

// What a drag carries, each kind optional.
struct DropContent {
    std::optional<std::vector<std::string>> fileNames;
    std::optional<std::string> url;
    std::optional<std::string> text;
};

class PlayerDropTarget {
  public:
    // `showUnsupportedText` explains a dropped text that is neither a URL
    // nor an absolute path; it runs on a later turn of the main queue.
    PlayerDropTarget(PlayerCore& player, std::function<void()> showUnsupportedText);

    // Whether the drag may be dropped (shown as a copy); never from the
    // player's own window.
    bool accept(const DropContent& content, bool fromOwnWindow) const;
    // True when something was opened or loaded.
    bool open(const DropContent& content);

    // Media in the paths, looking into folders (hidden entries skipped; a
    // folder that cannot be read is skipped and logged).
    static bool hasPlayableFiles(const std::vector<std::string>& paths);
    // A path that is not a folder with a subtitle extension.
    static bool hasSubtitleFile(const std::vector<std::string>& paths);
    static bool isURLText(const std::string& text);
    static bool isAbsolutePathText(const std::string& text);

  private:
    bool acceptFiles(const std::vector<std::string>& paths) const;
    bool openFiles(const std::vector<std::string>& paths);

    PlayerCore& player_;
    std::function<void()> showUnsupportedText_;
};

}  // namespace mirl
