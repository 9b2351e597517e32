#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "encrypted-media/loading_request_table.h"
#include "platform/dispatch/serial_queue.h"
#include "platform/media/asset.h"
#include "platform/media/asset_options.h"
#include "platform/media/resource_loader_delegate.h"

namespace mirl {

// Serves a plain local file as an MPEG-2 transport stream, for files that
// hold one under another type's name: the asset lives on a private
// "mirl-local-mpegts" URL ending ".ts", and the bytes come straight from the
// file with positioned reads. Same request handling and lifetime rules as
// EncryptedMediaResourceLoader: own it through a shared_ptr, keep it while
// its asset may read, cancel() it before dropping the asset.
class LocalMPEGTSResourceLoader : public platform::media::ResourceLoaderDelegate,
                                  public std::enable_shared_from_this<LocalMPEGTSResourceLoader> {
  public:
    // Throws LocalMPEGTSResourceLoaderError::invalidFile when the path is
    // not a readable regular file.
    explicit LocalMPEGTSResourceLoader(const std::filesystem::path& fileURL);
    ~LocalMPEGTSResourceLoader() override;
    LocalMPEGTSResourceLoader(const LocalMPEGTSResourceLoader&) = delete;
    LocalMPEGTSResourceLoader& operator=(const LocalMPEGTSResourceLoader&) = delete;

    std::shared_ptr<platform::media::Asset> makeAsset(platform::media::AssetOptions options = {});
    // Refuses new requests and stops the ones in flight; the file stays open
    // until the loader is destroyed. Any thread.
    void cancel();

    bool shouldWaitForLoadingOfRequestedResource(
        std::shared_ptr<platform::media::ResourceLoadingRequest> request) override;
    void didCancelLoadingRequest(
        std::shared_ptr<platform::media::ResourceLoadingRequest> request) override;

    std::string virtualAssetURL() const;
    std::string resolvedContentType(
        const std::optional<std::vector<std::string>>& allowedContentTypes) const;
    // At most `length` bytes at `offset`; fewer after a short read, which is
    // not an error. Throws LocalMPEGTSResourceLoaderError.
    std::vector<std::uint8_t> readFileData(std::uint64_t offset, std::int64_t length) const;

    std::uint64_t fileLength() const { return fileLength_; }
    const std::string& routeID() const { return routeID_; }
    bool isCancelled() const { return requests_.isCancelled(); }
    std::size_t activeRequestCount() const { return requests_.activeRequestCount(); }

    static constexpr const char* scheme = "mirl-local-mpegts";
    static constexpr const char* delegateQueueLabel = "com.quorvant.mirl.local-mpegts-loader";
    static constexpr std::int64_t maximumPieceLength = 262144;

  private:
    using Context = LoadingRequestTable::Context;
    void process(const Context& context);
    void fillData(const LoadingRequestTable::DataRequest& data, const Context& context);

    int fileDescriptor_ = -1;
    std::uint64_t fileLength_ = 0;
    std::shared_ptr<platform::dispatch::SerialQueue> delegateQueue_;
    LoadingRequestTable requests_;
    std::string routeID_;
};

}  // namespace mirl
