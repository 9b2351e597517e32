/*
 * Keeps the media requests being served and takes each from acceptance to its end. accept enters a
 * request, process answers it and removes it, and withdraw or cancel stops it from outside while
 * process may be running. stateLock_ guards the map and the cancelled flag; contexts are cancelled
 * after it is released. Failures are turned into the player's error type on the way out.
 */
#include "encrypted-media/loading_request_table.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "encrypted-media/cancellation_error.h"
#include "encrypted-media/encrypted_media_error.h"
#include "encrypted-media/local_mpegts_resource_loader_error.h"
#include "platform/crypto/crypto.h"

namespace mirl {

using platform::media::MediaError;

// Gives null once the table is cancelled. Flag and insertion share one lock, so a request is
// either refused or in the map that cancel() takes; none slips in between.
LoadingRequestTable::Context LoadingRequestTable::accept(const Request& request) {
    auto context = std::make_shared<EncryptedMediaLoadingContext>(request);
    const bool accepted = stateLock_.withLock([&] {
        if (cancelled_) return false;
        activeRequests_[context->id()] = context;
        return true;
    });
    return accepted ? context : nullptr;
}

void LoadingRequestTable::withdraw(const Request& request) {
    // The copied pointer keeps the context alive outside the lock, even if process unregisters it
    // meanwhile. Cancelling there means a call back into the table meets no held lock. The entry
    // itself stays until it is unregistered.
    Context context = stateLock_.withLock([&]() -> Context {
        auto found = activeRequests_.find(request.get());
        return found == activeRequests_.end() ? nullptr : found->second;
    });
    if (context) context->cancel();
}

bool LoadingRequestTable::isCancelled() const {
    return stateLock_.withLock([&] { return cancelled_; });
}

// Throws so that process leaves through its cancellation branch from whichever step it has
// reached.
void LoadingRequestTable::ensureActive(const EncryptedMediaLoadingContext& context) const {
    if (isCancelled() || !context.isActive()) throw CancellationError();
}

void LoadingRequestTable::unregister(const Context& context) {
    stateLock_.withLock([&] {
        auto found = activeRequests_.find(context->id());
        // Compares the context as well as the key, so a late call cannot remove a newer context
        // entered under the same id.
        if (found != activeRequests_.end() && found->second == context)
            activeRequests_.erase(found);
    });
}

void LoadingRequestTable::cancel() {
    std::map<const platform::media::ResourceLoadingRequest*, Context> taken;
    stateLock_.withLock([&] {
        cancelled_ = true;
        // The swap empties the map in one step, and a second cancel() finds nothing left to
        // cancel.
        taken.swap(activeRequests_);
    });
    for (auto& [id, context] : taken) context->cancel();
}

std::size_t LoadingRequestTable::activeRequestCount() const {
    return stateLock_.withLock([&] { return activeRequests_.size(); });
}

void LoadingRequestTable::process(const Context& context,
                                  const std::function<ContentInformation()>& information,
                                  const std::function<void(const DataRequest&)>& data) {
    const auto& request = context->request();
    try {
        // Checked before, between and after the callbacks, since a cancellation may arrive while
        // either runs; a cancelled request is then not finished as a success.
        ensureActive(*context);
        if (request->hasContentInformationRequest()) request->setContentInformation(information());
        ensureActive(*context);
        if (const auto& dataRequest = request->dataRequest()) data(*dataRequest);
        ensureActive(*context);
        context->finish();
    } catch (const CancellationError&) {
        context->cancel();
    } catch (...) {
        context->finish(mediaError(std::current_exception()));
    }
    // Success, cancellation and failure all lead here, as the handlers above do not rethrow.
    unregister(context);
}

std::string LoadingRequestTable::resolvedContentType(
    const std::string& inferred, const std::optional<std::vector<std::string>>& allowed) {
    // No list, or an empty one, means no restriction. Otherwise the inferred type wins if listed,
    // then the generic one, then the first entry: for a list of A and B, an inferred C gives A
    // when the generic type is missing too.
    if (!allowed || allowed->empty()) return inferred;
    auto contains = [&](const std::string& type) {
        return std::find(allowed->begin(), allowed->end(), type) != allowed->end();
    };
    if (contains(inferred)) return inferred;
    if (contains(genericDataType)) return genericDataType;
    return allowed->front();
}

std::string LoadingRequestTable::makeRouteID() {
    auto bytes = platform::crypto::randomBytes(16);
    // Sets the version 4 and variant bits of a random UUID: 0xAB in byte 6 becomes 0x4B, 0xFF in
    // byte 8 becomes 0xBF.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    std::string text;
    char digits[3];
    for (std::size_t i = 0; i < 16; ++i) {
        // Dashes after bytes 4, 6, 8 and 10 give the 8-4-4-4-12 grouping, 36 characters in all.
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        std::snprintf(digits, sizeof digits, "%02x", bytes[i]);
        text += digits;
    }
    return text;
}

MediaError LoadingRequestTable::mediaError(const std::exception_ptr& error) {
    // Rethrowing lets the handlers sort by type. std::system_error derives from std::exception, so
    // its handler has to come first or the code would be lost.
    try {
        std::rethrow_exception(error);
    } catch (const EncryptedMediaError& failure) {
        // The reader opened with its password, so a chunk that does not
        // authenticate is damage, not a wrong password.
        const bool damaged = failure.kind() == EncryptedMediaError::Case::chunkAuthenticationFailed;
        return MediaError(MediaError::Kind::resourceLoader,
                          damaged ? "The encrypted file is damaged." : failure.description(),
                          static_cast<int>(failure.kind()))
            .withDomain("EncryptedMediaError");
    } catch (const LocalMPEGTSResourceLoaderError& failure) {
        return MediaError(MediaError::Kind::resourceLoader, failure.description(),
                          static_cast<int>(failure.kind()))
            .withDomain(LocalMPEGTSResourceLoaderError::domain);
    } catch (const std::system_error& failure) {
        MediaError converted(MediaError::Kind::resourceLoader, failure.what(),
                             failure.code().value());
        // Only these categories carry errno values on POSIX systems; a code from another category
        // keeps its number without this domain.
        if (failure.code().category() == std::generic_category() ||
            failure.code().category() == std::system_category())
            converted.withDomain("NSPOSIXErrorDomain");
        return converted;
    } catch (const std::exception& failure) {
        return MediaError(MediaError::Kind::resourceLoader, failure.what());
    } catch (...) {
        return MediaError(MediaError::Kind::resourceLoader, "The resource loader failed.");
    }
}

}  // namespace mirl
