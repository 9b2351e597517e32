#pragma once
// A resource-loader delegate for tests: serves the bytes of a file on its
// own worker threads, in slices, and records what it was asked. Options
// make it misbehave the ways real loaders do (refuse, fail mid-way, stall,
// no byte ranges).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/media/resource_loader_delegate.h"

namespace mirl::platform::media::testing {

class FileResourceLoader : public ResourceLoaderDelegate {
  public:
    struct Options {
        std::string contentType = "public.mpeg-4";
        bool byteRangeAccessSupported = true;
        bool refuseRequests = false;
        // Fails data requests that reach this offset (−1: never).
        int64_t failAtOffset = -1;
        // Fails the data request that reaches this range (−1: never).
        int64_t failRangeStart = -1;
        int64_t failRangeEnd = -1;
        // Answers nothing at all (a stalled loader).
        bool stall = false;
        size_t sliceBytes = 64 * 1024;
        // Pause after each slice (a slow source keeps requests outstanding).
        std::chrono::microseconds sliceDelay{0};
    };
    struct Record {
        bool contentInformation = false;
        int64_t offset = 0;
        int64_t length = 0;
        bool toEnd = false;
        bool cancelled = false;  // the layer withdrew it
    };

    FileResourceLoader(std::string path, Options options);
    ~FileResourceLoader() override;

    bool shouldWaitForLoadingOfRequestedResource(
        std::shared_ptr<ResourceLoadingRequest> request) override;
    void didCancelLoadingRequest(std::shared_ptr<ResourceLoadingRequest> request) override;

    std::vector<Record> records() const;
    int cancelledCount() const;
    int activeThreads() const { return active_.load(); }

  private:
    void serve(std::shared_ptr<ResourceLoadingRequest> request, size_t index);

    std::string path_;
    Options options_;
    mutable std::mutex mutex_;
    std::vector<Record> records_;
    std::vector<std::pair<std::weak_ptr<ResourceLoadingRequest>, size_t>> index_;
    std::vector<std::thread> workers_;
    std::atomic<int> active_{0};
    std::atomic<bool> stopping_{false};
};

}  // namespace mirl::platform::media::testing
