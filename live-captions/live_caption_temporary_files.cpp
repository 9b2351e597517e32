/*
 * Chooses the folder for live-caption audio files, makes unique paths in it and clears leftovers
 * from it. `location` and `folder` both take the path from `baseFolder`, but only `folder`, and
 * `makePath` through it, touches the disk. `removeOwnedFiles` works on the folder it is given and
 * creates nothing.
 */
#include "live-captions/live_caption_temporary_files.h"

#include <sys/stat.h>

#include "foundation/string_extensions.h"
#include "live-captions/live_caption_text.h"
#include "platform/files/base_folders.h"
#include "platform/files/random_uuid.h"

namespace mirl {

namespace fs = std::filesystem;

namespace {

fs::path baseFolder() {
    using platform::files::BaseFolders;
    if (const auto runtime = BaseFolders::runtimeHome()) {
        return *runtime / (std::string(BaseFolders::appFolderName) + ".live-captions");
    }
    return BaseFolders::appCacheFolder() / "live-captions";
}

}  // namespace

fs::path LiveCaptionTemporaryFiles::location() { return baseFolder(); }

fs::path LiveCaptionTemporaryFiles::folder() {
    const auto path = baseFolder();
    // A failure to create the folder is not reported here; the path is returned either way.
    std::error_code ignored;
    fs::create_directories(path, ignored);
    // The audio of what the user watches is nobody else's business.
    ::chmod(path.c_str(), 0700);
    return path;
}

// Makes only the path, not the file. `removeOwnedFiles` finds the file later only if `namePrefix`
// begins with `prefix` and the extension is .wav or .ts.
fs::path LiveCaptionTemporaryFiles::makePath(const std::string& namePrefix,
                                             const std::string& extension) {
    return folder() / (namePrefix + platform::files::randomUuidText(true) + extension);
}

int LiveCaptionTemporaryFiles::removeOwnedFiles(const fs::path& folder) {
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error) return 0;
    int removed = 0;
    for (const auto& entry : entries) {
        const auto name = entry.path().filename().string();
        if (name.starts_with(".") || !name.starts_with(prefix)) continue;
        const auto extension = lowercased(entry.path().extension().string());
        if (extension != ".wav" && extension != ".ts") continue;
        std::error_code kindError;
        // `is_regular_file` follows links, so a link to a regular file passes it; the separate
        // `is_symlink` test keeps links out.
        if (!entry.is_regular_file(kindError) || kindError || entry.is_symlink(kindError)) continue;
        std::error_code removeError;
        if (fs::remove(entry.path(), removeError) && !removeError) ++removed;
    }
    return removed;
}

}  // namespace mirl
