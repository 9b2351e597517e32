#pragma once

#include <memory>
#include <optional>

#include "foundation/lock.h"
#include "platform/media/media_error.h"
#include "platform/media/resource_loading_request.h"

namespace mirl {

// One loading request a resource loader accepted and has not finished yet.
// Shared by the work item that serves it and by the loader's request table,
// so that a cancel from either side and the final answer can never both
// reach the request: whichever comes first wins, and the other does nothing.
class EncryptedMediaLoadingContext {
  public:
    explicit EncryptedMediaLoadingContext(
        std::shared_ptr<platform::media::ResourceLoadingRequest> request);
    EncryptedMediaLoadingContext(const EncryptedMediaLoadingContext&) = delete;
    EncryptedMediaLoadingContext& operator=(const EncryptedMediaLoadingContext&) = delete;

    const std::shared_ptr<platform::media::ResourceLoadingRequest>& request() const {
        return request_;
    }
    // The request's object identity, the key of the request table.
    const platform::media::ResourceLoadingRequest* id() const { return id_; }

    // Marks the context cancelled unless it finished already. Never answers
    // the request: a withdrawn request must not hear from us again.
    void cancel();
    // Finishes the request, with the error when one is given, unless the
    // context or the request itself is cancelled or finished already.
    void finish(const std::optional<platform::media::MediaError>& error = std::nullopt);
    bool isActive() const;

  private:
    const std::shared_ptr<platform::media::ResourceLoadingRequest> request_;
    const platform::media::ResourceLoadingRequest* const id_;
    mutable Lock lock_;
    bool cancelled_ = false;
    bool finished_ = false;
};

}  // namespace mirl
