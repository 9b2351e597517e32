#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>

#include "platform/dispatch/cancel_token.h"
#include "platform/http/http_request.h"

namespace mirl {

// The body of a successful response for a save: a status of 400 or more,
// or a transport failure, throws StreamDownloadError::serverError; a
// cancellation throws StreamDownloadError::cancelled; a body beyond `cap`
// bytes throws `tooLarge`.
std::string fetchForSave(const std::string& url, const std::map<std::string, std::string>& headers,
                         const std::optional<platform::http::ByteRange>& range, std::size_t cap,
                         const platform::dispatch::CancelToken& cancel,
                         const std::exception_ptr& tooLarge, std::string* finalURL = nullptr);

// The same into `body`, whose capacity is kept from one call to the next.
// Returns whether the response came over a connection kept from an earlier
// exchange.
bool fetchForSaveInto(std::string& body, const std::string& url,
                      const std::map<std::string, std::string>& headers,
                      const std::optional<platform::http::ByteRange>& range, std::size_t cap,
                      const platform::dispatch::CancelToken& cancel,
                      const std::exception_ptr& tooLarge, std::string* finalURL = nullptr);

}  // namespace mirl
