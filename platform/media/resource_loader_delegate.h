#pragma once
// Serves the bytes of a custom-scheme asset. The layer calls it through the
// executor given with the asset (serially), or, without one, from its own
// reading threads under one lock per asset.
#include <memory>

#include "platform/media/resource_loading_request.h"

namespace mirl::platform::media {

class ResourceLoaderDelegate {
  public:
    virtual ~ResourceLoaderDelegate() = default;
    // True: the delegate takes the request and answers it later from any
    // thread. False: it never will, and the read fails.
    virtual bool shouldWaitForLoadingOfRequestedResource(
        std::shared_ptr<ResourceLoadingRequest> request) = 0;
    // The layer withdrew an accepted request (a seek moved elsewhere, the
    // item was replaced); the request now reports itself cancelled.
    virtual void didCancelLoadingRequest(std::shared_ptr<ResourceLoadingRequest> request) = 0;
};

}  // namespace mirl::platform::media
