#pragma once

#include <atomic>
#include <memory>

namespace mirl::platform::dispatch {

// A flag shared between whoever started long work and the work itself. The
// work polls isCancelled() between steps and stops early; copies share one
// flag. Cancelling is a request: the continuation must still check its
// generation, since the work may have finished just before the request.
class CancelToken {
  public:
    CancelToken() : flag_(std::make_shared<std::atomic<bool>>(false)) {}

    void cancel() const { flag_->store(true); }
    bool isCancelled() const { return flag_->load(); }

  private:
    std::shared_ptr<std::atomic<bool>> flag_;
};

}  // namespace mirl::platform::dispatch
