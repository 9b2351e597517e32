#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "live-captions/live_caption_service_transport.h"

namespace mirl {

// A client's network sessions, one per prepared provider session.
// Thread-safe.
class LiveCaptionSessionTable {
  public:
    // A new session under the ID; an older one is invalidated.
    void prepare(const std::string& id);
    // None when the ID is not prepared.
    std::shared_ptr<LiveCaptionNetworkSession> find(const std::string& id) const;
    // Cancels the ID's transfers; the session stays.
    void cancel(const std::string& id);
    // Removes the ID, ending its transfers.
    void finish(const std::string& id);

  private:
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<LiveCaptionNetworkSession>> sessions_;
};

}  // namespace mirl
