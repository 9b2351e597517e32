/*
 * Builds the text once at construction, because what() returns a pointer into it that must stay
 * valid after the call.
 */
#include "encrypted-media/local_mpegts_resource_loader_error.h"

namespace mirl {

LocalMPEGTSResourceLoaderError::LocalMPEGTSResourceLoaderError(Case kind) : kind_(kind) {
    text_ = description();
}

std::string LocalMPEGTSResourceLoaderError::description() const {
    return std::string("The operation couldn't be completed. (") + domain + " error " +
           std::to_string(static_cast<int>(kind_)) + ".)";
}

}  // namespace mirl
