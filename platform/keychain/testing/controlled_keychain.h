#pragma once

// A keychain for tests: items in memory, matched as the Secret Service
// matches them, and calls that wait or fail when the test says so, as a
// keyring that prompts, hangs or refuses would.

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/keychain/keychain_store.h"

namespace mirl::platform::keychain::testing {

class ControlledKeychain final : public KeychainStore {
  public:
    // Made on the test's own (main) thread.
    ControlledKeychain() : testThread_(std::this_thread::get_id()) {}

    std::optional<KeychainPassword> find(const KeychainQuery& query) const override {
        std::unique_lock lock(mutex_);
        finds_.push_back(query);
        answerWhenReleased(lock);
        for (const KeychainPassword& saved : items_) {
            if (matches(saved.item, query)) return saved;
        }
        return std::nullopt;
    }

    void add(const KeychainItem& item, std::string_view password) const override {
        std::unique_lock lock(mutex_);
        ++saves_;
        answerWhenReleased(lock);
        for (const KeychainPassword& saved : items_) {
            if (saved.item == item) throw KeychainError(KeychainError::Code::duplicateItem);
        }
        items_.push_back({item, std::string(password)});
    }

    bool update(const KeychainItem& item, std::string_view password) const override {
        std::unique_lock lock(mutex_);
        ++saves_;
        answerWhenReleased(lock);
        bool updated = false;
        for (KeychainPassword& saved : items_) {
            if (saved.item == item) {
                saved.password = password;
                updated = true;
            }
        }
        return updated;
    }

    // From now on calls wait until release(). A call on the test's thread
    // never waits (it would stop the loop that is to release it): it is
    // counted by callsOnTheTestThread() and answered at once.
    void hold() {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    void release() {
        std::lock_guard lock(mutex_);
        held_ = false;
        changed_.notify_all();
    }
    // Every call from now on fails with `error`; none: they answer again.
    void failWith(std::optional<KeychainError> error) {
        std::lock_guard lock(mutex_);
        failure_ = std::move(error);
    }

    // An item saved before the test begins.
    void put(KeychainItem item, std::string password) {
        std::lock_guard lock(mutex_);
        items_.push_back({std::move(item), std::move(password)});
    }

    // Calls waiting in hold() now.
    std::size_t waitingCalls() const {
        std::lock_guard lock(mutex_);
        return waiting_;
    }

    std::vector<KeychainQuery> finds() const {
        std::lock_guard lock(mutex_);
        return finds_;
    }
    std::size_t saves() const {
        std::lock_guard lock(mutex_);
        return saves_;
    }
    std::size_t callsOnTheTestThread() const {
        std::lock_guard lock(mutex_);
        return callsOnTheTestThread_;
    }

  private:
    static bool matches(const KeychainItem& item, const KeychainQuery& query) {
        return item.service == query.service &&
               item.isInternetPassword() == query.isInternetPassword() &&
               (!query.account || item.account == *query.account) &&
               (!query.server || item.server == query.server) &&
               (!query.port || item.port == query.port) &&
               (!query.protocol || item.protocol == query.protocol);
    }

    void answerWhenReleased(std::unique_lock<std::mutex>& lock) const {
        if (std::this_thread::get_id() == testThread_) {
            ++callsOnTheTestThread_;
        } else if (held_) {
            ++waiting_;
            changed_.notify_all();
            changed_.wait(lock, [&] { return !held_; });
            --waiting_;
        }
        if (failure_) throw *failure_;
    }

    const std::thread::id testThread_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    mutable std::vector<KeychainPassword> items_;
    mutable std::vector<KeychainQuery> finds_;
    mutable std::size_t saves_ = 0;
    mutable std::size_t waiting_ = 0;
    mutable std::size_t callsOnTheTestThread_ = 0;
    bool held_ = false;
    std::optional<KeychainError> failure_;
};

}  // namespace mirl::platform::keychain::testing
