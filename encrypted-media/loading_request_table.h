#pragma once

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "encrypted-media/encrypted_media_loading_context.h"
#include "foundation/lock.h"
#include "platform/dispatch/background_tasks.h"
#include "platform/media/media_error.h"
#include "platform/media/resource_loading_request.h"

namespace mirl {

// The request bookkeeping both resource loaders share: which requests are in
// flight, whether the loader was cancelled for good, and the fixed order in
// which one request is served. Only the loaders' byte sources differ.
class LoadingRequestTable {
  public:
    using Request = std::shared_ptr<platform::media::ResourceLoadingRequest>;
    using Context = std::shared_ptr<EncryptedMediaLoadingContext>;
    using ContentInformation = platform::media::ResourceLoadingRequest::ContentInformation;
    using DataRequest = platform::media::ResourceLoadingRequest::DataRequest;

    LoadingRequestTable() = default;
    LoadingRequestTable(const LoadingRequestTable&) = delete;
    LoadingRequestTable& operator=(const LoadingRequestTable&) = delete;

    // Files a context for the request (replacing one under the same
    // identity) and returns it; none once the loader is cancelled.
    Context accept(const Request& request);
    // Accepts the request and serves it on a worker with serve(owner,
    // context) while the owner lives; a context whose owner has gone is
    // cancelled instead. Returns whether the request was accepted.
    template <typename Owner, typename Serve>
    bool acceptOnWorker(const Request& request, std::weak_ptr<Owner> owner, Serve serve) {
        Context context = accept(request);
        if (!context) return false;
        platform::dispatch::BackgroundTasks::run(
            [owner = std::move(owner), context, serve = std::move(serve)] {
                if (auto self = owner.lock()) {
                    serve(*self, context);
                } else {
                    context->cancel();
                }
            });
        return true;
    }
    // The layer withdrew the request: its context stops answering. The entry
    // stays until the work item serving it unregisters it.
    void withdraw(const Request& request);
    bool isCancelled() const;
    // Throws CancellationError when the loader is cancelled or the context
    // can no longer answer.
    void ensureActive(const EncryptedMediaLoadingContext& context) const;
    // Removes the entry only if it is still this very context.
    void unregister(const Context& context);
    // Refuses everything from now on and stops the requests in flight.
    void cancel();
    std::size_t activeRequestCount() const;

    // Serves one request: content information, then data, then the finish.
    // A cancellation leaves the request unanswered; any other failure
    // finishes it with the error. Either way the context is unregistered.
    void process(const Context& context, const std::function<ContentInformation()>& information,
                 const std::function<void(const DataRequest&)>& data);

    // The allowed type list decides over what the loader would say itself.
    static std::string resolvedContentType(const std::string& inferred,
                                           const std::optional<std::vector<std::string>>& allowed);
    // A fresh random version-4 UUID, lower-case canonical text.
    static std::string makeRouteID();
    // How a failure reaches the media layer.
    static platform::media::MediaError mediaError(const std::exception_ptr& error);

    static constexpr const char* genericDataType = "public.data";

  private:
    mutable Lock stateLock_;
    bool cancelled_ = false;
    std::map<const platform::media::ResourceLoadingRequest*, Context> activeRequests_;
};

}  // namespace mirl
