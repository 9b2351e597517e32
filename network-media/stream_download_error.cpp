/*
 * Turns the reason a save failed into localized text for the user. The constructor stores that
 * text, so what() can return a pointer that stays valid as long as the exception does.
 */
#include "network-media/stream_download_error.h"

#include "foundation/localization.h"

namespace mirl {

// description() reads kind_ and status_, so both must stay declared ahead of message_ in the
// class.
StreamDownloadError::StreamDownloadError(Kind kind, long status)
    : kind_(kind), status_(status), message_(description()) {}

std::string StreamDownloadError::description() const {
    switch (kind_) {
        case Kind::serverError:
            // No HTTP answer has status 0, so it selects the connection message, while 404 is put
            // into the text below.
            if (status_ == 0) {
                return Localization::string("save.error.connection",
                                            "The connection to the server failed.");
            }
            return Localization::format(
                Localization::string("save.error.server", "The server answered with status %@."),
                {std::to_string(status_)});
        case Kind::insufficientDiskSpace:
            return Localization::string("save.error.disk_full",
                                        "There is not enough space on the disk.");
        case Kind::notHTTP:
            return Localization::string("save.error.not_http",
                                        "Only HTTP and HTTPS streams can be saved.");
        case Kind::lengthUnknownForEncryption:
            return Localization::string(
                "save.error.length_unknown",
                "The server does not tell the size of the stream, so it cannot be encrypted.");
        case Kind::cancelled:
            return Localization::string("save.error.cancelled", "The save was cancelled.");
    }
    // Reached only for a value outside the enumerators.
    return {};
}

}  // namespace mirl
