#pragma once

#include <filesystem>

// The application's folders, each resolved once per process.
namespace mirl::Utility {

// Creates the folder with its missing parents unless something exists at
// the path. A failure is logged ("Cannot create directory: ") and reported
// as false; the caller goes on, and later writes into the folder fail and
// are reported to their writers.
bool createDirIfNotExist(const std::filesystem::path& url);

// $XDG_DATA_HOME/com.quorvant.mirl, created on first access.
const std::filesystem::path& appSupportDirUrl();
// appSupportDirUrl() + "input_conf", created on first access.
const std::filesystem::path& userInputConfDirURL();
// appSupportDirUrl() + "watch_later", created on first access.
const std::filesystem::path& watchLaterURL();
// appSupportDirUrl() + "history.plist" (written by the history store).
const std::filesystem::path& playbackHistoryURL();
// $XDG_CACHE_HOME/com.quorvant.mirl (not created here).
const std::filesystem::path& cacheURL();
// cacheURL() + "thumb_cache", created on first access.
const std::filesystem::path& thumbnailCacheURL();

}  // namespace mirl::Utility
