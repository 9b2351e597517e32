#pragma once

#include <mutex>
#include <type_traits>
#include <utility>

namespace mirl {

// A non-recursive mutex. The closure runs synchronously on the calling
// thread; the lock is released when it returns or throws. A closure must not
// take the same lock again.
class Lock {
  public:
    Lock() = default;
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    template <class F>
    decltype(auto) withLock(F&& body) {
        std::lock_guard guard(mutex_);
        return std::forward<F>(body)();
    }

  private:
    std::mutex mutex_;
};

// One value behind its own Lock. Holders that must share the value share the
// wrapper (by reference or pointer); the wrapper is neither copied nor moved.
// A read followed by a write is two sections: an update that depends on the
// current value goes through withLock().
template <class T>
class Atomic {
  public:
    Atomic() = default;
    explicit Atomic(T initial) : value_(std::move(initial)) {}
    Atomic(const Atomic&) = delete;
    Atomic& operator=(const Atomic&) = delete;

    // A copy of the value taken under the lock.
    T get() const {
        return lock_.withLock([&] { return value_; });
    }

    void set(T newValue) {
        lock_.withLock([&] { value_ = std::move(newValue); });
    }

    // Runs body(T&) holding the lock and returns its result; errors thrown by
    // the body pass through after the lock has been released.
    template <class F>
    decltype(auto) withLock(F&& body) {
        return lock_.withLock([&]() -> decltype(auto) { return std::forward<F>(body)(value_); });
    }

  private:
    mutable Lock lock_;
    T value_{};
};

}  // namespace mirl
