#include "subtitles/directory_listing.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace mirl::DirectoryListing {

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
            struct stat status {};
            if (::stat(entry.path.c_str(), &status) == 0)
                entry.isDirectory = S_ISDIR(status.st_mode);
        }
        entries.push_back(std::move(entry));
    }
    ::closedir(directory);
    return entries;
}

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::string> localPath(const std::string& pathOrURL) {
    static constexpr std::string_view kFileScheme = "file://";
    std::string_view text = pathOrURL;
    if (!text.starts_with(kFileScheme)) {
        if (text.find("://") != std::string_view::npos) return std::nullopt;
        return pathOrURL;
    }
    text.remove_prefix(kFileScheme.size());
    if (text.starts_with("localhost/")) text.remove_prefix(9);
    std::string path;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '?' || text[i] == '#') break;
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
            hexValue(text[i + 2]) >= 0) {
            path += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            path += text[i];
        }
    }
    return path;
}

std::string homeFolder() {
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
    if (::getpwnam_r(user.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || found->pw_dir == nullptr) {
        return std::nullopt;
    }
    return std::string(found->pw_dir);
}

std::string expandTilde(const std::string& path, const std::string& home,
                        const UserHomeLookup& userHome) {
    if (path.empty() || path[0] != '~') return path;
    const std::size_t slash = std::min(path.find('/'), path.size());
    if (slash == 1) return home + path.substr(1);
    const std::optional<std::string> folder = userHome(path.substr(1, slash - 1));
    return folder ? *folder + path.substr(slash) : path;
}

std::string normalFolder(const std::string& path) {
    std::string normal = std::filesystem::path(path).lexically_normal().string();
    while (normal.size() > 1 && normal.ends_with('/')) normal.pop_back();
    return normal;
}

}  // namespace mirl::DirectoryListing
