/*
 * Turns two folders into ready-to-show texts, using the error-code forms of the filesystem calls
 * so that an unreadable folder gives a text and a log entry instead of an exception. load() runs
 * the two counts one after the other with the same cancel token.
 */
#include "welcome-privacy-history/ui/privacy_disk_counts.h"

#include <cstdio>
#include <system_error>

#include "foundation/logger.h"

namespace mirl::PrivacyDiskCounts {
namespace {

constexpr const char* cancelledText = "—";

void logUnlisted(const std::filesystem::path& folder, const std::error_code& error) {
    Logger::log("Privacy Center cannot list " + Logger::privacySafeURL(folder.string()) + ": " +
                    error.message(),
                Logger::Level::warning);
}

}  // namespace

std::string fileCountText(const std::filesystem::path& folder,
                          const platform::dispatch::CancelToken& cancel) {
    if (cancel.isCancelled()) return cancelledText;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    long count = 0;
    // The error is tested before the iterator, so a folder that fails to open is never stepped
    // through.
    for (const std::filesystem::directory_iterator end; !error && it != end; it.increment(error)) {
        ++count;
    }
    // A failure midway discards the partial count: after 7 entries the result is still "0".
    if (error) {
        logUnlisted(folder, error);
        return "0";
    }
    return std::to_string(count);
}

std::string directorySizeText(const std::filesystem::path& folder,
                              const platform::dispatch::CancelToken& cancel) {
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    if (error) {
        logUnlisted(folder, error);
        return "0 MB";
    }
    std::uintmax_t total = 0;
    for (const std::filesystem::directory_iterator end; it != end; it.increment(error)) {
        if (cancel.isCancelled()) return cancelledText;
        std::error_code sizeError;
        // Subfolders and other non-regular entries add 0. A failed file_size() returns the largest
        // possible value, so the total grows only when no error was set.
        const std::uintmax_t size = it->is_regular_file(sizeError) ? it->file_size(sizeError) : 0;
        if (!sizeError) total += size;
    }
    char text[32];
    // 1,572,864 bytes become "1.5 MB", and 50,000 bytes round down to "0.0 MB".
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(total) / 1048576.0);
    return text;
}

Snapshot load(const std::filesystem::path& resumeFolder,
              const std::filesystem::path& thumbnailFolder,
              const platform::dispatch::CancelToken& cancel) {
    if (cancel.isCancelled()) return {cancelledText, cancelledText};
    return {fileCountText(resumeFolder, cancel), directorySizeText(thumbnailFolder, cancel)};
}

}  // namespace mirl::PrivacyDiskCounts
