#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace mirl {

// The played files in the desktop's list of recently used files (the
// freedesktop recently-used.xbel, entries this application registered,
// most recent first), behind the "Open Recent" menu. Nothing is noted or
// restored in privacy mode. With "enableRecentDocumentsWorkaround" a copy
// of the list is kept in the "recentDocuments" setting and put back at
// launch when the desktop's list has none of ours. Main thread.
class RecentDocuments {
  public:
    // The list in `bookmarkFile`; by default the user's
    // $XDG_DATA_HOME/recently-used.xbel.
    explicit RecentDocuments(std::filesystem::path bookmarkFile = defaultBookmarkFile());

    static std::filesystem::path defaultBookmarkFile();
    static constexpr const char* applicationName = "MirlPlay";

    // URLs this application registered, most recent first.
    std::vector<std::string> recentDocumentURLs() const;

    void noteNewRecentDocumentURL(const std::string& url);
    void saveRecentDocuments();
    void restoreRecentDocuments();
    // Removes this application's entries from the desktop's list and
    // empties the setting, in privacy mode too.
    void clearRecentDocuments();
    void clearPersistedRecentDocuments();

  private:
    // Adds or refreshes the entry; false when the file could not be
    // written (logged).
    bool note(const std::string& url);

    std::filesystem::path bookmarkFile_;
};

}  // namespace mirl
