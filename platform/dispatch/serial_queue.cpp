/*
 * Callers append closures under a mutex, and one worker thread takes them from the front and runs
 * them with the mutex released, so a running task may itself post more.
 */
#include "platform/dispatch/serial_queue.h"

#include <cstdio>
#include <exception>

namespace mirl::platform::dispatch {

SerialQueue::SerialQueue(std::string label) : label_(std::move(label)) {
    // Started in the body, once the members drain() uses have been constructed.
    thread_ = std::thread([this] { drain(); });
}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wakeUp_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void SerialQueue::async(Task task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wakeUp_.notify_one();
}

bool SerialQueue::isCurrent() const { return std::this_thread::get_id() == thread_.get_id(); }

void SerialQueue::drain() {
    while (true) {
        Task task;
        {
            std::unique_lock lock(mutex_);
            wakeUp_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            // An empty deque here implies stopping_, so tasks queued before shutdown still run
            // first.
            if (tasks_.empty()) return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        // An exception escaping the thread function would end the process; one thrown by sync()
        // work goes to its future instead.
        try {
            task();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s: a task failed: %s\n", label_.c_str(), error.what());
        } catch (...) {
            std::fprintf(stderr, "%s: a task failed with an unknown exception\n", label_.c_str());
        }
    }
}

}  // namespace mirl::platform::dispatch
