#pragma once
// A removable registration (property observation, notification, time
// observer, output handler). invalidate() removes it; after it returns the
// handler is never called again. Destroying the token also removes it.
#include <functional>
#include <memory>
#include <mutex>

namespace mirl::platform::media {

class Observation {
  public:
    explicit Observation(std::function<void()> remove);
    ~Observation();
    Observation(const Observation&) = delete;
    Observation& operator=(const Observation&) = delete;
    void invalidate();

  private:
    std::mutex mutex_;
    std::function<void()> remove_;
};

using ObservationToken = std::shared_ptr<Observation>;

}  // namespace mirl::platform::media
