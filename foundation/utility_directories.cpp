#include "foundation/utility_directories.h"

#include <cstring>
#include <system_error>

#include "foundation/logger.h"
#include "platform/files/base_folders.h"
#include "platform/files/file_operations.h"

namespace mirl::Utility {

namespace fs = std::filesystem;
using platform::files::BaseFolders;

bool createDirIfNotExist(const fs::path& url) {
    std::error_code error;
    if (fs::symlink_status(url, error).type() != fs::file_type::not_found && !error) return true;
    try {
        platform::files::createFolders(url, 0755);
        return true;
    } catch (const std::system_error& failure) {
        Logger::log("Cannot create directory: " + Logger::privacySafeURL(url) + " (" +
                        std::strerror(failure.code().value()) + ")",
                    Logger::Level::error);
        return false;
    }
}

namespace {
const fs::path& created(const fs::path* path) {
    createDirIfNotExist(*path);
    return *path;
}
}  // namespace

const fs::path& appSupportDirUrl() {
    static const fs::path& url = created(new fs::path(BaseFolders::appDataFolder()));
    return url;
}

const fs::path& userInputConfDirURL() {
    static const fs::path& url = created(new fs::path(appSupportDirUrl() / "input_conf"));
    return url;
}

const fs::path& watchLaterURL() {
    static const fs::path& url = created(new fs::path(appSupportDirUrl() / "watch_later"));
    return url;
}

const fs::path& playbackHistoryURL() {
    static const fs::path& url = *new fs::path(appSupportDirUrl() / "history.plist");
    return url;
}

const fs::path& cacheURL() {
    static const fs::path& url = *new fs::path(BaseFolders::appCacheFolder());
    return url;
}

const fs::path& thumbnailCacheURL() {
    static const fs::path& url = created(new fs::path(cacheURL() / "thumb_cache"));
    return url;
}

}  // namespace mirl::Utility
