#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "encrypted-media/loading_request_table.h"
#include "platform/dispatch/cancel_token.h"
#include "platform/dispatch/clock.h"
#include "platform/media/asset.h"
#include "platform/media/asset_options.h"
#include "platform/media/resource_loader_delegate.h"

namespace mirl {

// Serves one hand-off target to the media layer from a private
// "mirl-handoff" URL, fetching the bytes it asks for upstream with a web
// page's headers, and measures how fast they arrive. Own it through a
// shared_ptr for as long as its asset may read; cancelAllRequests() before
// dropping the asset.
class HandoffHTTPResourceLoader : public platform::media::ResourceLoaderDelegate,
                                  public std::enable_shared_from_this<HandoffHTTPResourceLoader> {
  public:
    using Headers = std::map<std::string, std::string>;

    HandoffHTTPResourceLoader(std::string targetURL, Headers headers,
                              std::shared_ptr<const platform::dispatch::Clock> clock =
                                  platform::dispatch::SystemClock::shared());
    HandoffHTTPResourceLoader(const HandoffHTTPResourceLoader&) = delete;
    HandoffHTTPResourceLoader& operator=(const HandoffHTTPResourceLoader&) = delete;

    // An asset on the loader's own URL, which keeps the target's extension
    // so the demuxer recognises the format.
    std::shared_ptr<platform::media::Asset> makeAsset(platform::media::AssetOptions options = {});
    // Cancels every upstream transfer and finishes every pending request
    // with a cancellation; later requests are refused. Any thread.
    void cancelAllRequests();
    // The bytes received during the last whole measuring period (one
    // second); 0 once a whole period passed without any.
    std::int64_t downloadSpeed() const;

    bool shouldWaitForLoadingOfRequestedResource(
        std::shared_ptr<platform::media::ResourceLoadingRequest> request) override;
    void didCancelLoadingRequest(
        std::shared_ptr<platform::media::ResourceLoadingRequest> request) override;

    std::string assetURL() const;

    static constexpr const char* scheme = "mirl-handoff";

  private:
    using Context = LoadingRequestTable::Context;
    void process(const Context& context);
    LoadingRequestTable::ContentInformation fetchContentInformation(const Context& context);
    void fetchData(const LoadingRequestTable::DataRequest& data, const Context& context);
    void count(std::int64_t bytes);
    // Moves the measuring window to now; the caller holds speedMutex_.
    void rollPeriod() const;

    const std::string target_;
    const Headers headers_;
    const std::shared_ptr<const platform::dispatch::Clock> clock_;
    const std::string routeID_;
    LoadingRequestTable requests_;
    platform::dispatch::CancelToken cancel_;

    mutable std::mutex speedMutex_;
    mutable platform::dispatch::Clock::TimePoint periodStart_;
    mutable std::int64_t periodBytes_ = 0;
    mutable std::int64_t lastPeriodBytes_ = 0;
};

}  // namespace mirl
