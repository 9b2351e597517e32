#include "app/mpris_artwork_file.h"

#include <unistd.h>

#include <string_view>

#include "app/remote_command_controller.h"
#include "foundation/url.h"
#include "platform/files/base_folders.h"
#include "platform/files/file_operations.h"

namespace mirl {

namespace fs = std::filesystem;

MprisArtworkFile::MprisArtworkFile() = default;

MprisArtworkFile::~MprisArtworkFile() { remove(); }

fs::path MprisArtworkFile::folder() {
    return platform::files::BaseFolders::runtimeHome().value_or(
        platform::files::BaseFolders::appCacheFolder());
}

void MprisArtworkFile::remove() {
    if (path_) {
        std::error_code ignored;
        fs::remove(*path_, ignored);
    }
    path_.reset();
    shown_.reset();
}

std::optional<std::string> MprisArtworkFile::show(
    const std::shared_ptr<const NowPlayingArtwork>& artwork) {
    if (artwork == shown_ && path_) return URL::fileURL(path_->string()).absoluteString();
    remove();
    if (!artwork || artwork->pngData().isEmpty()) return std::nullopt;
    const fs::path target = folder() / ("mirl-artwork-" + std::to_string(::getpid()) + "-" +
                                        std::to_string(++serial_) + ".png");
    try {
        // The runtime folder is the user's own already; a cache folder made
        // here is made so.
        std::error_code ignored;
        if (fs::create_directories(target.parent_path(), ignored)) {
            fs::permissions(target.parent_path(), fs::perms::owner_all, ignored);
        }
        const QByteArray& bytes = artwork->pngData();
        platform::files::writeFileAtomically(
            target, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } catch (const std::exception& error) {
        RemoteCommandController::log(
            std::string("Could not write the artwork for the media controls: ") + error.what(),
            Logger::Level::warning);
        return std::nullopt;
    }
    shown_ = artwork;
    path_ = target;
    return URL::fileURL(target.string()).absoluteString();
}

}  // namespace mirl
