/*
 * Answers the media layer's loading requests for an encrypted container with plaintext decrypted
 * on demand. Construction sniffs the first bytes once, and that one result steers the URL
 * extension, the MIME override and the reported content type, so the three agree. makeAsset links
 * an asset to this object by a weak pointer and the delegate queue. Requests then go through
 * requests_, which calls back into process, where fillContentInformation describes the plaintext
 * and fillData sends the bytes.
 */
#include "encrypted-media/encrypted_media_resource_loader.h"

#include <algorithm>
#include <limits>

#include "encrypted-media/encrypted_media_error.h"
#include "encrypted-media/encrypted_media_reader.h"
#include "foundation/platform_files.h"
#include "platform/dispatch/background_tasks.h"

namespace mirl {

namespace {

using platform::dispatch::BackgroundTasks;
using platform::dispatch::SerialQueue;
using platform::media::Asset;
using platform::media::AssetOptions;
using platform::media::ResourceLoadingRequest;

constexpr std::uint64_t kPacketSize = 188;
constexpr std::uint64_t kSniffLength = kPacketSize * 6;
// Three packets are 564 bytes, the least that can show three sync bytes at each possible phase: a
// run starting at 187 has its third at 563, the last index.
constexpr std::uint64_t kMinimumSniffLength = kPacketSize * 3;
constexpr std::uint8_t kSyncByte = 0x47;
constexpr const char* kTransportStreamType = "public.mpeg-2-transport-stream";

bool isURLExtension(const std::string& extension) {
    return extension.size() <= 15 && std::all_of(extension.begin(), extension.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z');
           });
}

}  // namespace

// The reader must not be null, since the sniff reads through it here. That read also leaves the
// first plaintext decrypted before any request arrives.
EncryptedMediaResourceLoader::EncryptedMediaResourceLoader(
    std::shared_ptr<EncryptedMediaReader> reader)
    : reader_(std::move(reader)),
      delegateQueue_(std::make_shared<SerialQueue>(delegateQueueLabel)),
      routeID_(LoadingRequestTable::makeRouteID()) {
    presentsAsMPEGTS_ = readerLooksLikeMPEGTS(*reader_);
}

EncryptedMediaResourceLoader::~EncryptedMediaResourceLoader() {
    // The last owner may let go inside a delegate call, on the delegate
    // queue's own thread, which cannot join itself: let a worker release it.
    if (delegateQueue_ && delegateQueue_->isCurrent())
        BackgroundTasks::run([queue = std::move(delegateQueue_)] {});
}

bool EncryptedMediaResourceLoader::readerLooksLikeMPEGTS(EncryptedMediaReader& reader) {
    if (reader.originalLength() < kMinimumSniffLength) return false;
    std::vector<std::uint8_t> bytes;
    try {
        bytes = reader.readPlaintext(
            0, static_cast<std::int64_t>(std::min(reader.originalLength(), kSniffLength)));
    } catch (...) {
        // A failed read only means "not a transport stream", so damage at the start does not make
        // construction throw.
        return false;
    }
    const std::size_t n = bytes.size();
    // The first sync byte must lie within the first 188 bytes. A start of 5 checks 5, 193 and 381,
    // and stops at the first gap.
    for (std::size_t start = 0; start < std::min<std::size_t>(n, kPacketSize); ++start) {
        int run = 0;
        for (std::size_t at = start; at < n && bytes[at] == kSyncByte; at += kPacketSize) ++run;
        if (run >= 3) return true;
    }
    return false;
}

std::optional<std::string> EncryptedMediaResourceLoader::virtualAssetURL() const {
    std::string extension = "bin";
    if (presentsAsMPEGTS_) {
        extension = "ts";
    } else if (!reader_->originalExtension().empty()) {
        extension = reader_->originalExtension();
    }
    // The header check keeps the stored extension to URL-safe characters;
    // anything else would not make a valid URL.
    if (!isURLExtension(extension)) return std::nullopt;
    return std::string(scheme) + "://asset/" + routeID_ + "/media." + extension;
}

// Needs shared_ptr ownership, because weak_from_this is empty without it. The asset does not keep
// the loader alive, but the lambda holds its own share of the queue.
std::shared_ptr<Asset> EncryptedMediaResourceLoader::makeAsset(AssetOptions options) {
    auto url = virtualAssetURL();
    if (!url) return nullptr;
    if (presentsAsMPEGTS_) options.overrideMIMEType = "video/mp2t";
    auto queue = delegateQueue_;
    return Asset::makeWithResourceLoader(
        *url, std::move(options), weak_from_this(),
        [queue](std::function<void()> call) { queue->async(std::move(call)); });
}

void EncryptedMediaResourceLoader::cancel() {
    // Requests stop before the cache is cleared; the other way round, one still being served could
    // go on refilling it.
    requests_.cancel();
    reader_->clearCache();
}

bool EncryptedMediaResourceLoader::shouldWaitForLoadingOfRequestedResource(
    std::shared_ptr<ResourceLoadingRequest> request) {
    return requests_.acceptOnWorker(
        request, weak_from_this(),
        [](EncryptedMediaResourceLoader& self, const Context& context) { self.process(context); });
}

void EncryptedMediaResourceLoader::didCancelLoadingRequest(
    std::shared_ptr<ResourceLoadingRequest> request) {
    requests_.withdraw(request);
}

std::string EncryptedMediaResourceLoader::inferredContentTypeIdentifier() const {
    if (presentsAsMPEGTS_) return kTransportStreamType;
    const auto& extension = reader_->originalExtension();
    if (extension.empty()) return LoadingRequestTable::genericDataType;
    // Every media type the registry knows is a kind of data.
    if (auto type = PlatformFiles::contentType(extension)) return type->identifier;
    return LoadingRequestTable::genericDataType;
}

std::string EncryptedMediaResourceLoader::resolvedContentType(
    const std::optional<std::vector<std::string>>& allowedContentTypes) const {
    return LoadingRequestTable::resolvedContentType(inferredContentTypeIdentifier(),
                                                    allowedContentTypes);
}

void EncryptedMediaResourceLoader::process(const Context& context) {
    requests_.process(
        context, [&] { return fillContentInformation(context); },
        [&](const LoadingRequestTable::DataRequest& data) { fillData(data, context); });
}

LoadingRequestTable::ContentInformation EncryptedMediaResourceLoader::fillContentInformation(
    const Context& context) const {
    // A length above the signed maximum would turn negative in the cast below, so the request
    // fails instead.
    if (reader_->originalLength() >
        static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        throw EncryptedMediaError(EncryptedMediaError::Case::invalidHeader);
    LoadingRequestTable::ContentInformation information;
    information.contentLength = static_cast<std::int64_t>(reader_->originalLength());
    information.byteRangeAccessSupported = true;
    information.entireLengthAvailableOnDemand = true;
    information.contentType = resolvedContentType(context->request()->allowedContentTypes());
    return information;
}

void EncryptedMediaResourceLoader::fillData(const LoadingRequestTable::DataRequest& data,
                                            const Context& context) {
    const auto& request = context->request();
    // Beyond the signed range the length cannot be a position; treat it as
    // the largest one, so every request past it is simply out of range.
    const std::int64_t length = static_cast<std::int64_t>(std::min<std::uint64_t>(
        reader_->originalLength(),
        static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())));
    // The wanted length counts from the clamped start: offset -5 with length 300 gives bytes 0 to
    // 300.
    const std::int64_t start = std::max<std::int64_t>(data.requestedOffset, 0);
    // A request that already holds some bytes resumes at its current offset, while the end is
    // still worked out from start, so just the rest is sent.
    std::int64_t position = std::max(request->currentOffset(), start);
    // A position equal to the length passes: the loop below then runs zero times and the request
    // ends empty, without an error.
    if (length < position) throw EncryptedMediaError(EncryptedMediaError::Case::invalidRange);
    std::int64_t end = length;
    if (!data.requestsAllDataToEndOfResource) {
        const std::int64_t wanted = std::max<std::int64_t>(data.requestedLength, 0);
        // start + wanted cannot overflow past the length it is clipped to.
        end = wanted > length - start ? length : start + wanted;
    }
    // This caps a piece but does not align it. With 65536, a request for 65556 bytes at 65529 is
    // sent as 65536 bytes and then 20.
    const std::int64_t chunkSize = reader_->chunkSize();
    while (position < end) {
        requests_.ensureActive(*context);
        const auto bytes = reader_->readPlaintext(static_cast<std::uint64_t>(position),
                                                  std::min(end - position, chunkSize));
        // The request may have been stopped during decryption. Checking before the empty test
        // keeps a stopped request from being reported as a truncated file.
        requests_.ensureActive(*context);
        // An empty piece would leave position where it is and the loop would never end.
        if (bytes.empty()) throw EncryptedMediaError(EncryptedMediaError::Case::truncatedFile);
        requests_.ensureActive(*context);
        request->respond(bytes.data(), bytes.size());
        position += static_cast<std::int64_t>(bytes.size());
    }
}

}  // namespace mirl
