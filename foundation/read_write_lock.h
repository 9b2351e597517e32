#pragma once

#include <mutex>
#include <shared_mutex>
#include <utility>

namespace mirl {

// A read-write lock used in exclusive (write) mode only. Not recursive.
class ReadWriteLock {
  public:
    ReadWriteLock() = default;
    ReadWriteLock(const ReadWriteLock&) = delete;
    ReadWriteLock& operator=(const ReadWriteLock&) = delete;

    template <class F>
    decltype(auto) write(F&& body) {
        std::unique_lock guard(mutex_);
        return std::forward<F>(body)();
    }

  private:
    std::shared_mutex mutex_;
};

// One value behind its own ReadWriteLock, reached only in write mode.
template <class T>
class ReadWriteAtomic {
  public:
    ReadWriteAtomic() = default;
    explicit ReadWriteAtomic(T initial) : value_(std::move(initial)) {}
    ReadWriteAtomic(const ReadWriteAtomic&) = delete;
    ReadWriteAtomic& operator=(const ReadWriteAtomic&) = delete;

    template <class F>
    decltype(auto) withWriteLock(F&& body) {
        return lock_.write([&]() -> decltype(auto) { return std::forward<F>(body)(value_); });
    }

  private:
    ReadWriteLock lock_;
    T value_{};
};

}  // namespace mirl
