/*
 * Lists the visible entries of a folder and turns the ways a folder can be written, such as a file
 * URL, "~", "~user" or a path with extra slashes, into plain paths. The functions keep no state of
 * their own; a failed lookup gives an empty optional or a fallback path instead of an exception.
 */
#include "subtitles/directory_listing.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "foundation/url.h"

namespace mirl::DirectoryListing {

// An empty optional means the folder could not be opened, an empty list that it shows nothing. The
// order is the file system's own.
std::optional<std::vector<Entry>> visibleEntries(const std::string& folder,
                                                 bool withDirectoryFlag) {
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr) return std::nullopt;
    std::vector<Entry> entries;
    const std::string base = folder.ends_with('/') ? folder : folder + "/";
    while (const dirent* item = ::readdir(directory)) {
        if (item->d_name[0] == '.') continue;
        Entry entry{item->d_name, base + item->d_name, std::nullopt};
        if (withDirectoryFlag) {
            // The listing names most entries' type already; only a link
            // (followed, as stat does) or an unknown type costs a lookup.
            if (item->d_type != DT_UNKNOWN && item->d_type != DT_LNK) {
                entry.isDirectory = item->d_type == DT_DIR;
            } else if (struct stat status{}; ::stat(entry.path.c_str(), &status) == 0) {
                // If stat fails, as for a link whose target is gone, the flag stays empty.
                entry.isDirectory = S_ISDIR(status.st_mode);
            }
        }
        entries.push_back(std::move(entry));
    }
    ::closedir(directory);
    return entries;
}

std::optional<std::string> localPath(const std::string& pathOrURL) {
    if (pathOrURL.find("://") == std::string::npos) return pathOrURL;
    const auto url = URL::parse(pathOrURL);
    if (!url || !url->isFileURL()) return std::nullopt;
    return url->path();
}

std::string homeFolder() {
    // An empty HOME counts as unset.
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') return home;
    if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir != nullptr) {
        return user->pw_dir;
    }
    return "/";
}

std::optional<std::string> userHomeFolder(const std::string& user) {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // An unknown user is no error to getpwnam_r: it returns 0 and leaves found null.
    if (::getpwnam_r(user.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || found->pw_dir == nullptr) {
        return std::nullopt;
    }
    // Copied because pw_dir points into the local buffer.
    return std::string(found->pw_dir);
}

std::string expandTilde(const std::string& path, const std::string& home,
                        const UserHomeLookup& userHome) {
    if (path.empty() || path[0] != '~') return path;
    // For "~alice/Subs" the slash is at 6, giving user "alice" and rest "/Subs".
    const std::size_t slash = std::min(path.find('/'), path.size());
    if (slash == 1) return home + path.substr(1);
    const std::optional<std::string> folder = userHome(path.substr(1, slash - 1));
    return folder ? *folder + path.substr(slash) : path;
}

std::string normalFolder(const std::string& path) {
    // Works on the text alone, without resolving links: "/a/./b/../c/" becomes "/a/c", while "/"
    // keeps its slash.
    std::string normal = std::filesystem::path(path).lexically_normal().string();
    while (normal.size() > 1 && normal.ends_with('/')) normal.pop_back();
    return normal;
}

}  // namespace mirl::DirectoryListing
