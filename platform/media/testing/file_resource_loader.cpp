/*
 * Answers each accepted request on a worker thread of its own, which reads the file in slices and
 * checks for cancellation and shutdown between them. The mutex guards the records, the request
 * index and the worker list; serve() takes no lock and shares only atomics and options that stay
 * fixed after construction. The destructor stops and joins the workers.
 */
#include "platform/media/testing/file_resource_loader.h"

#include <chrono>
#include <fstream>

namespace mirl::platform::media::testing {

FileResourceLoader::FileResourceLoader(std::string path, Options options)
    : path_(std::move(path)), options_(std::move(options)) {}

FileResourceLoader::~FileResourceLoader() {
    // Set before the joins, so that slice loops and stalled workers end; the workers use this
    // object's members and must be gone before those are destroyed.
    stopping_ = true;
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(mutex_);
        workers.swap(workers_);
    }
    for (auto& worker : workers) worker.join();
}

bool FileResourceLoader::shouldWaitForLoadingOfRequestedResource(
    std::shared_ptr<ResourceLoadingRequest> request) {
    Record record;
    record.contentInformation = request->hasContentInformationRequest();
    if (const auto& data = request->dataRequest()) {
        record.offset = data->requestedOffset;
        record.length = data->requestedLength;
        record.toEnd = data->requestsAllDataToEndOfResource;
    }
    std::lock_guard lock(mutex_);
    // Recorded before the refusal check, so refused requests show up in records() too.
    records_.push_back(record);
    if (options_.refuseRequests) return false;
    // records_ only grows, so the position stays valid for marking a later cancellation.
    const size_t index = records_.size() - 1;
    // Held weakly, so the index does not keep a request alive once its other owners let go.
    index_.emplace_back(request, index);
    workers_.emplace_back([this, request, index] { serve(request, index); });
    return true;
}

void FileResourceLoader::didCancelLoadingRequest(std::shared_ptr<ResourceLoadingRequest> request) {
    std::lock_guard lock(mutex_);
    for (auto& [weak, index] : index_) {
        if (weak.lock() == request) records_[index].cancelled = true;
    }
}

void FileResourceLoader::serve(std::shared_ptr<ResourceLoadingRequest> request, size_t) {
    ++active_;
    // Lowers the active count on every way out of serve(), early returns included.
    struct Done {
        std::atomic<int>& n;
        ~Done() { --n; }
    } done{active_};
    if (options_.stall) {
        // A stalled request is never answered; its worker leaves only on cancellation or shutdown.
        while (!stopping_ && !request->isCancelled())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return;
    }
    std::ifstream file(path_, std::ios::binary);
    file.seekg(0, std::ios::end);
    const int64_t length = file.tellg();
    if (request->hasContentInformationRequest()) {
        ResourceLoadingRequest::ContentInformation info;
        info.contentLength = length;
        info.byteRangeAccessSupported = options_.byteRangeAccessSupported;
        info.entireLengthAvailableOnDemand = true;
        info.contentType = options_.contentType;
        request->setContentInformation(info);
    }
    if (const auto& data = request->dataRequest()) {
        int64_t offset = data->requestedOffset;
        // Clipped to the file: for 1000 bytes, a request for 200 from offset 900 ends at 1000 and
        // gets 100.
        const int64_t end = data->requestsAllDataToEndOfResource
                                ? length
                                : std::min(length, offset + data->requestedLength);
        std::vector<char> slice(options_.sliceBytes);
        file.seekg(offset);
        while (offset < end && !stopping_) {
            if (request->isCancelled()) return;
            // Tested before the slice is read, so earlier slices are still delivered. With slices
            // of 65,536 bytes and a failure offset of 100,000, a request from 0 gets one slice and
            // then the error.
            if (options_.failAtOffset >= 0 &&
                offset + static_cast<int64_t>(slice.size()) > options_.failAtOffset) {
                request->finishLoading(
                    MediaError(MediaError::Kind::resourceLoader, "test loader failure", 5));
                return;
            }
            // The range excludes its end: a request starting at failRangeEnd or later is served,
            // so a loader can fail in the middle and recover beyond it.
            if (options_.failRangeStart >= 0 &&
                offset + static_cast<int64_t>(slice.size()) > options_.failRangeStart &&
                offset < options_.failRangeEnd) {
                request->finishLoading(
                    MediaError(MediaError::Kind::resourceLoader, "test loader failure", 5));
                return;
            }
            const auto n = static_cast<std::streamsize>(
                std::min<int64_t>(static_cast<int64_t>(slice.size()), end - offset));
            file.read(slice.data(), n);
            request->respond(reinterpret_cast<const uint8_t*>(slice.data()),
                             static_cast<size_t>(n));
            offset += n;
            if (options_.sliceDelay.count() > 0) std::this_thread::sleep_for(options_.sliceDelay);
        }
    }
    // Also reached with no bytes sent, when only information was asked for or the offset is at or
    // past the end of the file.
    request->finishLoading();
}

std::vector<FileResourceLoader::Record> FileResourceLoader::records() const {
    std::lock_guard lock(mutex_);
    return records_;
}

int FileResourceLoader::cancelledCount() const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const auto& record : records_) n += record.cancelled ? 1 : 0;
    return n;
}

}  // namespace mirl::platform::media::testing
