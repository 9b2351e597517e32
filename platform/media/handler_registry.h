#pragma once
// Internal: a thread-safe list of handlers with removable registrations.
// Calls run outside the list's lock; a handler removed while a call is in
// flight on another thread is not called after invalidate() returns.
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "platform/media/observation.h"

namespace mirl::platform::media {

template <typename... Args>
class HandlerRegistry {
  public:
    using Handler = std::function<void(Args...)>;

    ObservationToken add(Handler handler) {
        std::lock_guard lock(state_->mutex);
        const int id = ++state_->nextId;
        state_->handlers[id] = std::make_shared<Handler>(std::move(handler));
        std::weak_ptr<State> weak = state_;
        return std::make_shared<Observation>([weak, id] {
            if (auto state = weak.lock()) {
                std::lock_guard callLock(state->callMutex);
                std::lock_guard lock(state->mutex);
                state->handlers.erase(id);
            }
        });
    }

    void call(Args... args) const {
        std::lock_guard callLock(state_->callMutex);
        std::map<int, std::shared_ptr<Handler>> handlers;
        {
            std::lock_guard lock(state_->mutex);
            handlers = state_->handlers;
        }
        for (auto& [id, handler] : handlers) (*handler)(args...);
    }

    bool empty() const {
        std::lock_guard lock(state_->mutex);
        return state_->handlers.empty();
    }

  private:
    struct State {
        std::recursive_mutex callMutex;
        std::mutex mutex;
        int nextId = 0;
        std::map<int, std::shared_ptr<Handler>> handlers;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace mirl::platform::media
