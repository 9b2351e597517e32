// How the engine turns a media URL into an asset (plainly, through the
// encrypted-media loader, or through the local MPEG-TS loader), the loaders
// it keeps for the current load, and the encrypted media it is handed or
// switches to while playing.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <exception>

#include "encrypted-media/encrypted_media_format.h"
#include "encrypted-media/encrypted_media_reader.h"
#include "encrypted-media/encrypted_media_resource_loader.h"
#include "encrypted-media/loading_request_table.h"
#include "encrypted-media/local_mpegts_resource_loader.h"
#include "engine/av_player_engine.h"
#include "engine/av_player_engine_support.h"
#include "engine/media_url_text.h"
#include "foundation/logger.h"
#include "foundation/media_url.h"
#include "foundation/string_extensions.h"
#include "foundation/url_character_set.h"

namespace mirl {

namespace media = platform::media;
using engine_support::engineLog;
using engine_support::pathOf;

namespace {

constexpr std::size_t kPacketSize = 188;
constexpr std::uint8_t kSyncByte = 0x47;
constexpr std::size_t kSniffLength = kPacketSize * 6;
constexpr std::size_t kMinimumSniffLength = kPacketSize * 3;
constexpr int kSyncRunNeeded = 3;

// What a URL fragment may hold, plus "#" and "%" so that fragment markers
// and escapes already in the text survive.
bool isFragmentAllowedOrMarker(unsigned char c) {
    if (std::isalnum(c)) return true;
    static constexpr std::string_view extra = "-._~!$&'()*+,;=:@/?#%";
    return extra.find(static_cast<char>(c)) != std::string_view::npos;
}

constexpr const char* kStandardInputURL = "stdin:-";

bool isEncryptedContainer(const MediaURL& url) {
    return isFileURL(url) && EncryptedMediaFormat::isEncryptedFileURL(url.path());
}

AVMediaSource fileMedia(const MediaURL& url) { return AVMediaSource{url.path(), url}; }

}  // namespace

// ---- URLs and media keys

std::optional<MediaURL> AVPlayerEngine::makeURL(const std::string& path) {
    // "-" is standard input, as on any command line; the media layer reads
    // the stdin URL from the process's standard input.
    if (path == "-" || path == kStandardInputURL) return MediaURL{kStandardInputURL};
    if (path.find("://") != std::string::npos) {
        if (auto url = urlFromString(path)) return url;
        return urlFromString(URLCharacterSet::percentEncode(path, isFragmentAllowedOrMarker));
    }
    std::string expanded = path;
    if (const char* home = std::getenv("HOME"); home && (path == "~" || path.starts_with("~/"))) {
        expanded = std::string(home) + path.substr(1);
    }
    if (expanded.empty()) return std::nullopt;
    std::error_code error;
    const auto absolute = std::filesystem::absolute(expanded, error);
    return MediaURL{media_url::fileURL(error ? expanded : absolute.string())};
}

std::string AVPlayerEngine::localMediaKey(const MediaURL& url) {
    if (!isFileURL(url)) return url.absoluteString();
    const std::filesystem::path path(pathOf(url));
    std::error_code error;
    const auto resolved = std::filesystem::weakly_canonical(path, error);
    return error ? path.lexically_normal().string() : resolved.string();
}

// ---- asset options

media::AssetOptions AVPlayerEngine::makeAssetOptions() const {
    // Page headers and a user agent reach the network through the hand-off
    // proxy; only an empty user agent is left for the asset to send.
    media::AssetOptions options;
    if (!needsHandoffResourceLoader() && userAgent_) options.userAgent = userAgent_;
    return options;
}

// ---- the transport-stream sniff

bool AVPlayerEngine::isMislabeledLocalMPEGTS(const MediaURL& url) {
    if (!isFileURL(url)) return false;
    const std::filesystem::path path(pathOf(url));
    auto extension = lowercased(path.extension().string());
    if (extension != ".mp4" && extension != ".m4v" && extension != ".mov") return false;
    return fileLooksLikeMPEGTS(path);
}

bool AVPlayerEngine::fileLooksLikeMPEGTS(const std::filesystem::path& path) {
    // Non-blocking, so that a FIFO under such a name cannot stall the main
    // thread here.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    std::array<std::uint8_t, kSniffLength> bytes{};
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (got < kMinimumSniffLength) return false;
    for (std::size_t start = 0; start < std::min(got, kPacketSize); ++start) {
        int run = 0;
        for (std::size_t at = start; at < got && bytes[at] == kSyncByte; at += kPacketSize) ++run;
        if (run >= kSyncRunNeeded) return true;
    }
    return false;
}

// ---- assets through the loaders

std::shared_ptr<EncryptedMediaReader> AVPlayerEngine::takeEncryptedMediaReader(
    const MediaURL& url) {
    const auto key = encryptedMediaKey(url);
    const std::string path = pathOf(url);
    std::shared_ptr<EncryptedMediaReader> reader;
    if (const auto prepared = preparedEncryptedMediaReaders_.find(key);
        prepared != preparedEncryptedMediaReaders_.end() && prepared->second->refersToFile(path)) {
        reader = prepared->second;
    }
    preparedEncryptedMediaReaders_.erase(key);
    if (reader || !currentEncryptedMediaReader_ ||
        !currentEncryptedMediaReader_->refersToFile(path)) {
        return reader;
    }
    // The file was unlocked for this load (a new load forgets the reader):
    // a reload or a second try within the load reads through a copy with its
    // own lock and cache, so the loader it replaces, once cancelled, empties
    // only the cache of the reader it had.
    try {
        return currentEncryptedMediaReader_->makeIndependentCopy();
    } catch (const std::exception& error) {
        engineLog(std::string("could not copy the encrypted media reader: ") + error.what(),
                  Logger::Level::warning);
        return nullptr;
    }
}

std::shared_ptr<media::Asset> AVPlayerEngine::makeEncryptedMediaAsset(const MediaURL& url) {
    auto reader = takeEncryptedMediaReader(url);
    if (!reader) {
        engineLog("encrypted media password was not provided before playback",
                  Logger::Level::warning);
        return nullptr;
    }
    currentEncryptedMediaReader_ = reader;
    auto loader = std::make_shared<EncryptedMediaResourceLoader>(reader);
    auto asset = loader->makeAsset();
    if (!asset) {
        loader->cancel();
        engineLog("could not create encrypted media asset", Logger::Level::warning);
        return nullptr;
    }
    // The item on the previous loader may play on for a while (a reload
    // builds its item first): that loader is cancelled when the next item
    // takes its place.
    if (encryptedMediaLoader_) replacedEncryptedMediaLoaders_.push_back(encryptedMediaLoader_);
    encryptedMediaLoader_ = std::move(loader);
    return asset;
}

std::shared_ptr<media::Asset> AVPlayerEngine::makeLocalMPEGTSAsset(const MediaURL& url,
                                                                   media::AssetOptions& options) {
    // The override also holds for the direct read should the loader fail.
    options.overrideMIMEType = "video/mp2t";
    const std::string safeURL = Logger::privacySafeURL(url.absoluteString());
    engineLog("overriding local MPEG-TS MIME type for " + safeURL, Logger::Level::debug);
    const auto key = localMediaKey(url);
    auto& loader = localMPEGTSLoaders_[key];
    if (!loader) {
        try {
            loader = std::make_shared<LocalMPEGTSResourceLoader>(pathOf(url));
        } catch (...) {
            localMPEGTSLoaders_.erase(key);
            const auto error = LoadingRequestTable::mediaError(std::current_exception());
            engineLog("local MPEG-TS resource loader failed domain=" + error.domain() + " code=" +
                          std::to_string(error.code()) + "; falling back to direct file access",
                      Logger::Level::warning);
            return nullptr;
        }
    }
    engineLog("presenting mislabeled local MPEG-TS through a .ts resource loader for " + safeURL,
              Logger::Level::debug);
    return loader->makeAsset(options);
}

void AVPlayerEngine::cancelMediaLoaders() {
    if (handoffLoader_) handoffLoader_->cancelAllRequests();
    handoffLoader_.reset();
    if (encryptedMediaLoader_) encryptedMediaLoader_->cancel();
    encryptedMediaLoader_.reset();
    currentEncryptedMediaReader_.reset();
    cancelReplacedEncryptedMediaLoaders();
    for (auto& [key, loader] : localMPEGTSLoaders_) loader->cancel();
    localMPEGTSLoaders_.clear();
}

// ---- reloading encrypted media

void AVPlayerEngine::cancelReplacedEncryptedMediaLoaders() {
    for (const auto& loader : replacedEncryptedMediaLoaders_) loader->cancel();
    replacedEncryptedMediaLoaders_.clear();
}

void AVPlayerEngine::dropEncryptedMediaOfNonEncryptedReload(const MediaURL& url) {
    if (isEncryptedContainer(url)) return;
    if (encryptedMediaLoader_) encryptedMediaLoader_->cancel();
    encryptedMediaLoader_.reset();
    currentEncryptedMediaReader_.reset();
}

bool AVPlayerEngine::reportDamagedEncryptedMedia(const ItemPtr& item,
                                                 const media::MediaError& error) {
    const auto asset = item->asset();
    if (!asset ||
        !asset->url().starts_with(std::string(EncryptedMediaResourceLoader::scheme) + ":")) {
        return false;
    }
    // A container that fails its checks part-way was damaged or altered;
    // ending early without a word would pass that off as the end of the file.
    if (auto d = delegate()) d->engineSubtitleStatus("Playback failed: " + error.description());
    return true;
}

// ---- encrypted media handed to the engine

void AVPlayerEngine::prepareEncryptedMedia(std::shared_ptr<EncryptedMediaReader> reader,
                                           const MediaURL& url) {
    if (!reader) return;
    preparedEncryptedMediaReaders_[encryptedMediaKey(url)] = std::move(reader);
}

bool AVPlayerEngine::hasPreparedEncryptedMedia(const MediaURL& url) {
    const auto found = preparedEncryptedMediaReaders_.find(encryptedMediaKey(url));
    if (found == preparedEncryptedMediaReaders_.end()) return false;
    if (found->second->refersToFile(pathOf(url))) return true;
    preparedEncryptedMediaReaders_.erase(found);
    return false;
}

std::shared_ptr<EncryptedMediaReader> AVPlayerEngine::authenticatedReaderForCurrentEncryptedMedia(
    const MediaURL& expectedURL) const {
    if (!currentAssetURL_ || !isEncryptedContainer(*currentAssetURL_)) return nullptr;
    if (encryptedMediaKey(*currentAssetURL_) != encryptedMediaKey(expectedURL)) return nullptr;
    if (!currentEncryptedMediaReader_ ||
        !currentEncryptedMediaReader_->refersToFile(pathOf(expectedURL))) {
        return nullptr;
    }
    return currentEncryptedMediaReader_;
}

bool AVPlayerEngine::canAdoptCurrentLocalMedia(const MediaURL& expectedSourceURL) const {
    return currentAssetURL_ && isFileURL(*currentAssetURL_) && currentItem_ &&
           currentItem_->status() == media::PlayerItemStatus::readyToPlay &&
           localMediaKey(*currentAssetURL_) == localMediaKey(expectedSourceURL);
}

namespace {

// The current media names this file (by its URL, or by its path when it was
// given as one).
bool currentMediaNames(const std::optional<AVMediaSource>& media, const MediaURL& expected) {
    if (!media) return false;
    const auto url = media->url ? media->url : AVPlayerEngine::makeURL(media->path);
    return url && isFileURL(*url) &&
           AVPlayerEngine::localMediaKey(*url) == AVPlayerEngine::localMediaKey(expected);
}

}  // namespace

bool AVPlayerEngine::adoptCurrentLocalMediaAsEncrypted(
    const MediaURL& expectedSourceURL, const MediaURL& encryptedURL,
    std::shared_ptr<EncryptedMediaReader> reader) {
    if (!reader || !canAdoptCurrentLocalMedia(expectedSourceURL) ||
        !currentMediaNames(currentMedia_, expectedSourceURL)) {
        return false;
    }
    // Live captions are not offered for encrypted media.
    stopLiveCaptions();
    currentEncryptedMediaReader_ = std::move(reader);
    preparedEncryptedMediaReaders_.erase(encryptedMediaKey(encryptedURL));
    // The plain item keeps playing; only the name of what plays changes.
    currentAssetURL_ = encryptedURL;
    currentMedia_ = fileMedia(encryptedURL);
    announce("path");
    return true;
}

std::optional<PlaybackEngine::CurrentEncryptedMediaRestorationToken>
AVPlayerEngine::stageCurrentEncryptedMediaRestoration(const MediaURL& expectedEncryptedURL,
                                                      const MediaURL& restoredURL) {
    if (!isEncryptedContainer(expectedEncryptedURL) ||
        !authenticatedReaderForCurrentEncryptedMedia(expectedEncryptedURL) ||
        !canAdoptCurrentLocalMedia(expectedEncryptedURL) ||
        !currentMediaNames(currentMedia_, expectedEncryptedURL)) {
        return std::nullopt;
    }
    CurrentEncryptedMediaRestorationToken token{expectedEncryptedURL, restoredURL, *currentMedia_};
    // The container keeps playing until the restoration is committed.
    currentMedia_ = fileMedia(restoredURL);
    currentAssetURL_ = restoredURL;
    return token;
}

bool AVPlayerEngine::rollbackCurrentEncryptedMediaRestoration(
    const CurrentEncryptedMediaRestorationToken& token) {
    if (!currentAssetURL_ || localMediaKey(*currentAssetURL_) != localMediaKey(token.restoredURL)) {
        return false;
    }
    currentAssetURL_ = token.encryptedURL;
    currentMedia_ = token.originalMedia;
    return true;
}

bool AVPlayerEngine::commitCurrentEncryptedMediaRestoration(
    const CurrentEncryptedMediaRestorationToken& token) {
    if (!currentAssetURL_ || localMediaKey(*currentAssetURL_) != localMediaKey(token.restoredURL)) {
        // The encrypted source is already gone: the engine must name the
        // restored file whatever happened in between.
        engineLog("repairing staged restoration state during non-failable commit",
                  Logger::Level::error);
    }
    currentAssetURL_ = token.restoredURL;
    currentMedia_ = fileMedia(token.restoredURL);
    preparedEncryptedMediaReaders_.erase(encryptedMediaKey(token.encryptedURL));
    announce("path");
    return true;
}

bool AVPlayerEngine::isEncryptedMediaLoaded() const {
    return currentAssetURL_ && isEncryptedContainer(*currentAssetURL_);
}

}  // namespace mirl
