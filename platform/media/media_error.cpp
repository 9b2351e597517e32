#include "platform/media/media_error.h"

extern "C" {
#include <libavutil/error.h>
}

#include <cerrno>

namespace mirl::platform::media {

MediaError::MediaError(Kind kind, std::string description, int code)
    : kind_(kind), code_(code), description_(std::move(description)) {}

MediaError MediaError::fromFFmpeg(int averror, const std::string& what) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(averror, text, sizeof text);
    const std::string detail = what + ": " + text;
    Kind kind = Kind::corruptData;
    switch (averror) {
        case AVERROR_EXIT:
            kind = Kind::cancelled;
            break;
        case AVERROR_INVALIDDATA:
            kind = Kind::unrecognizedFormat;
            break;
        case AVERROR_DECODER_NOT_FOUND:
            kind = Kind::decoderUnavailable;
            break;
        case AVERROR_PROTOCOL_NOT_FOUND:
            kind = Kind::unsupportedURL;
            break;
        case AVERROR_STREAM_NOT_FOUND:
            kind = Kind::noPlayableStreams;
            break;
        case AVERROR_HTTP_BAD_REQUEST:
        case AVERROR_HTTP_UNAUTHORIZED:
        case AVERROR_HTTP_FORBIDDEN:
        case AVERROR_HTTP_NOT_FOUND:
        case AVERROR_HTTP_OTHER_4XX:
        case AVERROR_HTTP_SERVER_ERROR: {
            MediaError error(Kind::httpStatus, detail, averror);
            error.domain_ = "ffmpeg";
            const int status = averror == AVERROR_HTTP_BAD_REQUEST    ? 400
                               : averror == AVERROR_HTTP_UNAUTHORIZED ? 401
                               : averror == AVERROR_HTTP_FORBIDDEN    ? 403
                               : averror == AVERROR_HTTP_NOT_FOUND    ? 404
                               : averror == AVERROR_HTTP_OTHER_4XX    ? 400
                                                                      : 500;
            error.httpStatus_ = status;
            return error;
        }
        default:
            if (averror < 0 && averror > -4096) {
                const int err = -averror;
                MediaError error(err == ENOENT ? Kind::fileNotFound
                                 : (err == ECONNREFUSED || err == ETIMEDOUT ||
                                    err == EHOSTUNREACH || err == ENETUNREACH || err == ECONNRESET)
                                     ? Kind::networkFailure
                                     : Kind::corruptData,
                                 detail, err);
                error.domain_ = "NSPOSIXErrorDomain";
                return error;
            }
    }
    MediaError error(kind, detail, averror);
    error.domain_ = "ffmpeg";
    return error;
}

MediaError& MediaError::withDomain(std::string domain) {
    domain_ = std::move(domain);
    return *this;
}

MediaError& MediaError::withHTTPStatus(int status) {
    httpStatus_ = status;
    return *this;
}

MediaError& MediaError::withUnderlying(const MediaError& underlying) {
    underlying_ = std::make_shared<const MediaError>(underlying);
    return *this;
}

}  // namespace mirl::platform::media
