#pragma once

// The two privacy-centre values read from disk, off the main thread:
// how many entries the resume-position folder holds, and how large the
// thumbnail cache is. A cancelled count gives "—"; a folder that cannot be
// listed gives "0" or "0 MB" and is logged, never reported to the user.

#include <filesystem>
#include <string>

#include "platform/dispatch/cancel_token.h"

namespace mirl::PrivacyDiskCounts {

struct Snapshot {
    std::string resume;
    std::string thumbnails;
    bool operator==(const Snapshot&) const = default;
};

// Every entry of the folder counts, not only resume-position files.
std::string fileCountText(const std::filesystem::path& folder,
                          const platform::dispatch::CancelToken& cancel);
// The direct entries' sizes added up, as "%.1f MB" of 1,048,576 bytes.
std::string directorySizeText(const std::filesystem::path& folder,
                              const platform::dispatch::CancelToken& cancel);
Snapshot load(const std::filesystem::path& resumeFolder,
              const std::filesystem::path& thumbnailFolder,
              const platform::dispatch::CancelToken& cancel);

}  // namespace mirl::PrivacyDiskCounts
