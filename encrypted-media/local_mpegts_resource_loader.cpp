/*
 * Opens one regular file, keeps its descriptor and length for the loader's lifetime, and answers
 * the media layer's range requests from it. makeAsset() hands the asset a weak reference to the
 * loader and the serial queue for delegate calls. Each request the table accepts runs on a worker
 * through process(), which supplies the content information and then lets fillData() send the
 * bytes in pieces read by readFileData(). Failures are thrown as exceptions for the table to turn
 * into the request's outcome.
 */
#include "encrypted-media/local_mpegts_resource_loader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "encrypted-media/local_mpegts_resource_loader_error.h"
#include "platform/dispatch/background_tasks.h"

namespace mirl {

namespace {

using platform::dispatch::BackgroundTasks;
using platform::dispatch::SerialQueue;
using platform::media::Asset;
using platform::media::AssetOptions;
using platform::media::ResourceLoadingRequest;
using Error = LocalMPEGTSResourceLoaderError;

constexpr const char* kTransportStreamType = "public.mpeg-2-transport-stream";

}  // namespace

LocalMPEGTSResourceLoader::LocalMPEGTSResourceLoader(const std::filesystem::path& fileURL)
    : delegateQueue_(std::make_shared<SerialQueue>(delegateQueueLabel)),
      routeID_(LoadingRequestTable::makeRouteID()) {
    // Non-blocking so that a FIFO or a device cannot hold the open up; the
    // flag changes nothing for the regular files that pass the check below.
    const int descriptor = ::open(fileURL.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) throw Error(Error::Case::invalidFile);
    struct stat status {};
    // The destructor does not run when a constructor throws, so a refused descriptor is closed
    // here; the member is set only once the checks have passed.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0) {
        ::close(descriptor);
        throw Error(Error::Case::invalidFile);
    }
    fileDescriptor_ = descriptor;
    fileLength_ = static_cast<std::uint64_t>(status.st_size);
}

// Closing cannot cut off a read made for a request, because the worker holds a shared pointer to
// the loader while it serves.
LocalMPEGTSResourceLoader::~LocalMPEGTSResourceLoader() {
    if (fileDescriptor_ >= 0) ::close(fileDescriptor_);
    // The last owner may let go inside a delegate call, on the delegate
    // queue's own thread, which cannot join itself: let a worker release it.
    if (delegateQueue_ && delegateQueue_->isCurrent())
        BackgroundTasks::run([queue = std::move(delegateQueue_)] {});
}

std::string LocalMPEGTSResourceLoader::virtualAssetURL() const {
    return std::string(scheme) + "://asset/" + routeID_ + "/media.ts";
}

// The loader must already be owned by a shared_ptr. Otherwise weak_from_this() is empty, and
// accepted requests are cancelled on the worker instead of served.
std::shared_ptr<Asset> LocalMPEGTSResourceLoader::makeAsset(AssetOptions options) {
    options.overrideMIMEType = "video/mp2t";
    // The callback captures the queue rather than the loader, so the asset does not keep the
    // loader alive through it.
    auto queue = delegateQueue_;
    return Asset::makeWithResourceLoader(
        virtualAssetURL(), std::move(options), weak_from_this(),
        [queue](std::function<void()> call) { queue->async(std::move(call)); });
}

void LocalMPEGTSResourceLoader::cancel() { requests_.cancel(); }

bool LocalMPEGTSResourceLoader::shouldWaitForLoadingOfRequestedResource(
    std::shared_ptr<ResourceLoadingRequest> request) {
    return requests_.acceptOnWorker(
        request, weak_from_this(),
        [](LocalMPEGTSResourceLoader& self, const Context& context) { self.process(context); });
}

void LocalMPEGTSResourceLoader::didCancelLoadingRequest(
    std::shared_ptr<ResourceLoadingRequest> request) {
    requests_.withdraw(request);
}

std::string LocalMPEGTSResourceLoader::resolvedContentType(
    const std::optional<std::vector<std::string>>& allowedContentTypes) const {
    return LoadingRequestTable::resolvedContentType(kTransportStreamType, allowedContentTypes);
}

void LocalMPEGTSResourceLoader::process(const Context& context) {
    requests_.process(
        context,
        [&] {
            LoadingRequestTable::ContentInformation information;
            information.contentLength = static_cast<std::int64_t>(fileLength_);
            information.byteRangeAccessSupported = true;
            information.entireLengthAvailableOnDemand = true;
            information.contentType =
                resolvedContentType(context->request()->allowedContentTypes());
            return information;
        },
        [&](const LoadingRequestTable::DataRequest& data) { fillData(data, context); });
}

void LocalMPEGTSResourceLoader::fillData(const LoadingRequestTable::DataRequest& data,
                                         const Context& context) {
    const auto& request = context->request();
    // fstat reported the size as a non-negative off_t, so it is a position.
    const auto length = static_cast<std::int64_t>(fileLength_);
    const std::int64_t start = std::max<std::int64_t>(data.requestedOffset, 0);
    // Starts at the request's current offset when that is past the start, so bytes already
    // delivered are not sent twice.
    std::int64_t position = std::max(request->currentOffset(), start);
    if (length < position) throw Error(Error::Case::invalidRange);
    std::int64_t end = length;
    if (!data.requestsAllDataToEndOfResource) {
        const std::int64_t wanted = std::max<std::int64_t>(data.requestedLength, 0);
        // Comparing with the remaining length keeps start + wanted from overflowing. With length
        // 1000, start 900 and wanted 200, 200 exceeds 100, so the end is 1000.
        end = wanted > length - start ? length : start + wanted;
    }
    while (position < end) {
        requests_.ensureActive(*context);
        const auto bytes = readFileData(static_cast<std::uint64_t>(position),
                                        std::min(end - position, maximumPieceLength));
        // Checked again because a cancellation may arrive during the read, and its bytes must then
        // not be delivered.
        requests_.ensureActive(*context);
        request->respond(bytes.data(), bytes.size());
        // Advances by what was read, not what was asked, so a short read continues on the next
        // turn. An empty result cannot stall the loop, since readFileData() throws when bytes were
        // due and none came.
        position += static_cast<std::int64_t>(bytes.size());
    }
}

std::vector<std::uint8_t> LocalMPEGTSResourceLoader::readFileData(std::uint64_t offset,
                                                                  std::int64_t length) const {
    if (length < 0 || fileLength_ < offset) throw Error(Error::Case::invalidRange);
    // The check above must come first: with an offset beyond the file this unsigned subtraction
    // would wrap to a huge count.
    const std::uint64_t count = std::min(fileLength_ - offset, static_cast<std::uint64_t>(length));
    if (count == 0) return {};
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
        throw Error(Error::Case::invalidRange);
    std::vector<std::uint8_t> buffer(count, 0);
    ssize_t got;
    do {
        got = ::pread(fileDescriptor_, buffer.data(), buffer.size(), static_cast<off_t>(offset));
    } while (got < 0 && errno == EINTR);
    // Both end of file (0) and a read error (-1) end up here, as the file no longer yields bytes
    // its recorded length promised.
    if (got < 1) throw Error(Error::Case::truncatedFile);
    buffer.resize(static_cast<std::size_t>(got));
    return buffer;
}

}  // namespace mirl
