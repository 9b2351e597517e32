#pragma once
// One level of a folder, without hidden entries (names beginning with a
// dot), in the order the file system returns them.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mirl::DirectoryListing {

struct Entry {
    std::string name;
    std::string path;  // folder + "/" + name
    // Whether the entry is (or links to) a folder; absent when unreadable.
    std::optional<bool> isDirectory;
};

// Absent when the folder cannot be listed. `withDirectoryFlag` reads each
// entry's kind (one stat per entry); otherwise isDirectory stays absent.
std::optional<std::vector<Entry>> visibleEntries(const std::string& folder, bool withDirectoryFlag);

// The user's home folder: $HOME, else the password database's entry.
std::string homeFolder();

// The local path a text stands for: a file URL's decoded path, a plain path
// as it is; absent for any other text with "://" in it, a URL or not.
std::optional<std::string> localPath(const std::string& pathOrURL);

// The home folder of the named user in the password database; absent for an
// unknown user.
std::optional<std::string> userHomeFolder(const std::string& user);

using UserHomeLookup = std::function<std::optional<std::string>(const std::string& user)>;

// `path` with a leading "~" replaced by the home folder and a leading
// "~name" by that user's home folder; unchanged when no such user is known.
std::string expandTilde(const std::string& path, const std::string& home,
                        const UserHomeLookup& userHome = userHomeFolder);

// A folder path made lexically normal ("a/./b/../c" → "a/c"), without a
// trailing slash.
std::string normalFolder(const std::string& path);

}  // namespace mirl::DirectoryListing
