#pragma once
// One request of a custom-scheme asset for bytes (and, for the first one,
// for content information). The layer creates it; a resource-loader
// delegate answers it from any thread, as often as it likes, then finishes
// it. A withdrawn request reports itself cancelled and its answers are
// ignored.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/media_error.h"

namespace mirl::platform::media {

class ResourceLoadingRequest {
  public:
    struct ContentInformation {
        int64_t contentLength = -1;
        bool byteRangeAccessSupported = false;
        bool entireLengthAvailableOnDemand = false;
        // A MIME type or a type identifier ("video/mp2t", "public.mpeg-4").
        std::string contentType;
    };
    struct DataRequest {
        int64_t requestedOffset = 0;
        int64_t requestedLength = 0;
        bool requestsAllDataToEndOfResource = false;
    };

    ResourceLoadingRequest(bool wantsContentInformation, std::optional<DataRequest> data);
    ResourceLoadingRequest(const ResourceLoadingRequest&) = delete;
    ResourceLoadingRequest& operator=(const ResourceLoadingRequest&) = delete;

    // Which parts the request asks for; either may be absent.
    bool hasContentInformationRequest() const { return wantsInformation_; }
    const std::optional<DataRequest>& dataRequest() const { return data_; }
    // Type identifiers the layer accepts; absent means any.
    const std::optional<std::vector<std::string>>& allowedContentTypes() const {
        return allowedTypes_;
    }

    // Set before finishing; ignored after.
    void setContentInformation(const ContentInformation& info);
    // The data request's current offset: requestedOffset plus the bytes
    // responded so far.
    int64_t currentOffset() const;
    // Appends bytes at the current offset.
    void respond(const uint8_t* bytes, size_t count);
    void finishLoading();
    void finishLoading(const MediaError& error);

    bool isCancelled() const;
    bool isFinished() const;

    // Layer side.
    void cancel();
    std::optional<ContentInformation> contentInformation() const;
    std::optional<MediaError> error() const;
    // Moves up to count bytes at absolute offset out of the buffer, waiting
    // until they arrive, the request ends, or wakeUp() is called. Returns the
    // byte count (0 at the request's end or when woken with nothing).
    size_t take(int64_t offset, uint8_t* out, size_t count, std::chrono::milliseconds wait);
    // Bytes received but not yet taken, and whether more can come.
    bool covers(int64_t offset) const;
    void wakeUp();

  private:
    const bool wantsInformation_;
    const std::optional<DataRequest> data_;
    std::optional<std::vector<std::string>> allowedTypes_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<ContentInformation> information_;
    std::vector<uint8_t> buffer_;  // bytes from bufferStart_ on, not yet taken
    int64_t bufferStart_ = 0;
    int64_t received_ = 0;
    bool finished_ = false;
    bool cancelled_ = false;
    std::optional<MediaError> error_;
};

}  // namespace mirl::platform::media
