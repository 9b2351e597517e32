#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/lock.h"

namespace mirl {

// One application-wide notification name.
struct NotificationName {
    std::string rawValue;

    explicit NotificationName(std::string text) : rawValue(std::move(text)) {}
    bool operator==(const NotificationName&) const = default;
    auto operator<=>(const NotificationName&) const = default;
};

struct Notification {
    NotificationName name;
    std::any object;
    std::map<std::string, std::any> userInfo;
};

// Delivers posted notifications to the observers of their name. Any thread
// may observe, post or remove. Blocks run on the posting thread unless the
// observation names an executor (for example one that posts to the main
// queue); they run outside the centre's lock, so a block may post or remove.
class NotificationCenter {
  public:
    using Block = std::function<void(const Notification&)>;
    using Executor = std::function<void(std::function<void()>)>;
    using ObserverId = uint64_t;

    // The application's centre, shared by everything in the process.
    static std::shared_ptr<NotificationCenter> defaultCenter();

    ObserverId addObserver(const NotificationName& name, Block block, Executor executor = {});
    void removeObserver(ObserverId observer);
    void post(const NotificationName& name, std::any object = {},
              std::map<std::string, std::any> userInfo = {});

  private:
    struct Observer {
        ObserverId id;
        NotificationName name;
        std::shared_ptr<Block> block;
        Executor executor;
        // Cleared on removal, so a delivery queued before it is dropped.
        std::shared_ptr<Atomic<bool>> live;
    };

    Lock lock_;
    ObserverId nextId_ = 1;
    std::vector<Observer> observers_;
};

// Removes its observation from its centre when destroyed; keeps the centre
// alive until then.
class NotificationObserverToken {
  public:
    NotificationObserverToken(std::shared_ptr<NotificationCenter> center,
                              NotificationCenter::ObserverId token);
    ~NotificationObserverToken();
    NotificationObserverToken(const NotificationObserverToken&) = delete;
    NotificationObserverToken& operator=(const NotificationObserverToken&) = delete;

    // Observes the name on the centre and wraps the registration.
    static std::unique_ptr<NotificationObserverToken> observe(
        std::shared_ptr<NotificationCenter> center, const NotificationName& name,
        NotificationCenter::Block block, NotificationCenter::Executor executor = {});

    const std::shared_ptr<NotificationCenter>& center() const { return center_; }
    NotificationCenter::ObserverId token() const { return token_; }

  private:
    const std::shared_ptr<NotificationCenter> center_;
    const NotificationCenter::ObserverId token_;
};

}  // namespace mirl
