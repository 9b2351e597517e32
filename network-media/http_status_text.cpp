/*
 * Picks one localized sentence for an HTTP status, testing single codes first, then the range 500
 * to 599, with a general refusal as the fallback. It keeps no state.
 */
#include "network-media/http_status_text.h"

#include "foundation/localization.h"

namespace mirl {

std::string HttpStatusText::reason(int status) {
    if (status == 401 || status == 407) {
        return Localization::string("network.http_login_required",
                                    "The server asks for a user name and password.");
    }
    if (status == 403) {
        return Localization::string("network.http_forbidden",
                                    "The server does not allow access to this media.");
    }
    if (status == 404 || status == 410) {
        return Localization::string("network.http_not_found",
                                    "The media is not on the server: the address may be wrong, "
                                    "or the media was moved or removed.");
    }
    if (status >= 500 && status <= 599) {
        return Localization::string("network.http_server_error",
                                    "The server failed to answer: the fault is on the server.");
    }
    // Reached by any code not matched above: 400 and 429 end here, and so would 200 or 0, since
    // the caller decides what counts as a refusal.
    return Localization::string("network.http_refused", "The server refused the request.");
}

}  // namespace mirl
