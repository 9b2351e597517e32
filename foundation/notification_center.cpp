#include "foundation/notification_center.h"

#include <algorithm>

namespace mirl {

std::shared_ptr<NotificationCenter> NotificationCenter::defaultCenter() {
    static auto* center = new std::shared_ptr<NotificationCenter>(new NotificationCenter());
    return *center;
}

NotificationCenter::ObserverId NotificationCenter::addObserver(const NotificationName& name,
                                                               Block block, Executor executor) {
    return lock_.withLock([&] {
        ObserverId id = nextId_++;
        observers_.push_back(Observer{id, name, std::make_shared<Block>(std::move(block)),
                                      std::move(executor), std::make_shared<Atomic<bool>>(true)});
        return id;
    });
}

void NotificationCenter::removeObserver(ObserverId observer) {
    lock_.withLock([&] {
        for (auto& entry : observers_) {
            if (entry.id == observer) entry.live->set(false);
        }
        std::erase_if(observers_, [&](const Observer& entry) { return entry.id == observer; });
    });
}

void NotificationCenter::post(const NotificationName& name, std::any object,
                              std::map<std::string, std::any> userInfo) {
    std::vector<Observer> targets = lock_.withLock([&] {
        std::vector<Observer> matching;
        for (const auto& entry : observers_) {
            if (entry.name == name) matching.push_back(entry);
        }
        return matching;
    });
    if (targets.empty()) return;
    auto notification = std::make_shared<const Notification>(
        Notification{name, std::move(object), std::move(userInfo)});
    for (const auto& target : targets) {
        auto deliver = [block = target.block, live = target.live, notification] {
            if (live->get()) (*block)(*notification);
        };
        if (target.executor) {
            target.executor(deliver);
        } else {
            deliver();
        }
    }
}

NotificationObserverToken::NotificationObserverToken(std::shared_ptr<NotificationCenter> center,
                                                     NotificationCenter::ObserverId token)
    : center_(std::move(center)), token_(token) {}

NotificationObserverToken::~NotificationObserverToken() {
    if (center_) center_->removeObserver(token_);
}

std::unique_ptr<NotificationObserverToken> NotificationObserverToken::observe(
    std::shared_ptr<NotificationCenter> center, const NotificationName& name,
    NotificationCenter::Block block, NotificationCenter::Executor executor) {
    auto id = center->addObserver(name, std::move(block), std::move(executor));
    return std::make_unique<NotificationObserverToken>(std::move(center), id);
}

}  // namespace mirl
