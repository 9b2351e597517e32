#pragma once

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

class EncryptedMediaReader;

// Plays an unlocked container without a plain copy anywhere: the asset it
// makes lives on a private "mirl-encrypted" URL, and every byte the media
// layer asks for is decrypted in memory, one chunk-sized piece at a time.
// Own it through a shared_ptr and keep it for as long as its asset may read;
// cancel() it before dropping the asset.
class EncryptedMediaResourceLoader
    : public platform::media::ResourceLoaderDelegate,
      public std::enable_shared_from_this<EncryptedMediaResourceLoader> {
  public:
    explicit EncryptedMediaResourceLoader(std::shared_ptr<EncryptedMediaReader> reader);
    ~EncryptedMediaResourceLoader() override;
    EncryptedMediaResourceLoader(const EncryptedMediaResourceLoader&) = delete;
    EncryptedMediaResourceLoader& operator=(const EncryptedMediaResourceLoader&) = delete;

    // None when the virtual URL cannot be formed.
    std::shared_ptr<platform::media::Asset> makeAsset(platform::media::AssetOptions options = {});
    // Stops for good: refuses new requests, leaves the ones in flight
    // unanswered and drops the reader's decrypted chunks. Any thread.
    void cancel();

    bool shouldWaitForLoadingOfRequestedResource(
        std::shared_ptr<platform::media::ResourceLoadingRequest> request) override;
    void didCancelLoadingRequest(
        std::shared_ptr<platform::media::ResourceLoadingRequest> request) override;

    std::optional<std::string> virtualAssetURL() const;
    bool presentsAsMPEGTS() const { return presentsAsMPEGTS_; }
    const std::string& routeID() const { return routeID_; }
    const std::shared_ptr<EncryptedMediaReader>& reader() const { return reader_; }
    std::string inferredContentTypeIdentifier() const;
    std::string resolvedContentType(
        const std::optional<std::vector<std::string>>& allowedContentTypes) const;
    bool isCancelled() const { return requests_.isCancelled(); }
    // Requests accepted and not yet done.
    std::size_t activeRequestCount() const { return requests_.activeRequestCount(); }

    // The plaintext starts with at least three transport packets in a row.
    static bool readerLooksLikeMPEGTS(EncryptedMediaReader& reader);

    static constexpr const char* scheme = "mirl-encrypted";
    static constexpr const char* delegateQueueLabel = "com.quorvant.mirl.encrypted-media-loader";

  private:
    using Context = LoadingRequestTable::Context;
    void process(const Context& context);
    LoadingRequestTable::ContentInformation fillContentInformation(const Context& context) const;
    void fillData(const LoadingRequestTable::DataRequest& data, const Context& context);

    const std::shared_ptr<EncryptedMediaReader> reader_;
    bool presentsAsMPEGTS_ = false;
    std::shared_ptr<platform::dispatch::SerialQueue> delegateQueue_;
    LoadingRequestTable requests_;
    std::string routeID_;
};

}  // namespace mirl
