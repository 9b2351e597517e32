/*
 * Builds media errors from FFmpeg codes and thread-start failures, and attaches extra details to
 * existing ones. A failure code is first sorted into a kind; the kind picks a plain sentence, and
 * the technical text is appended in brackets. The domain is set afterwards and tells how to read
 * the numeric code. The with-methods change the error in place.
 */
#include "platform/media/media_error.h"

extern "C" {
#include <libavutil/error.h>
}

#include <cerrno>

namespace mirl::platform::media {

// The description is stored as given, with no summary added, and the domain stays at its default
// until a factory or withDomain replaces it.
MediaError::MediaError(Kind kind, std::string description, int code)
    : kind_(kind), code_(code), description_(std::move(description)) {}

namespace {

// What a user can make of each kind; FFmpeg's own text follows in brackets.
const char* summary(MediaError::Kind kind) {
    // There is no default label, so a compiler can warn when a new kind lacks a sentence; the
    // return after the switch covers values outside the enumerators.
    switch (kind) {
        case MediaError::Kind::cancelled:
            return "The operation was cancelled.";
        case MediaError::Kind::unsupportedURL:
            return "This kind of address cannot be played.";
        case MediaError::Kind::fileNotFound:
            return "The file does not exist.";
        case MediaError::Kind::networkFailure:
            return "The server could not be reached.";
        case MediaError::Kind::httpStatus:
            return "The server refused the request.";
        case MediaError::Kind::resourceLoader:
            return "The media could not be read.";
        case MediaError::Kind::unrecognizedFormat:
            return "The file is damaged or is not a format that can be played.";
        case MediaError::Kind::noPlayableStreams:
            return "The media has no audio or video that can be played.";
        case MediaError::Kind::corruptData:
            return "The media data is damaged or could not be read.";
        case MediaError::Kind::decoderUnavailable:
            return "The media uses a codec that cannot be decoded.";
        case MediaError::Kind::outputUnavailable:
            return "No audio or video output is available.";
        case MediaError::Kind::outOfResources:
            return "There is not enough memory, or no thread could be started, to play the "
                   "media.";
        case MediaError::Kind::playlistLoop:
            return "The stream's playlist leads back to itself instead of to its media.";
        case MediaError::Kind::playlistTooDeep:
            return "The stream's playlists lead on to more playlists without reaching the media.";
        case MediaError::Kind::unseekableSource:
            return "The media cannot be played from where it is read: its index comes after its "
                   "data, and the source cannot go back to the data (the server does not offer "
                   "byte ranges).";
    }
    return "The media could not be played.";
}

}  // namespace

std::string MediaError::reason(Kind kind) { return summary(kind); }

MediaError MediaError::fromFFmpeg(int averror, const std::string& what) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(averror, text, sizeof text);
    const std::string context = " (" + what + ": " + text + ")";
    // This kind stays for codes that match no case below and lie outside the errno range, such as
    // AVERROR_EOF.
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
            MediaError error(Kind::httpStatus, summary(Kind::httpStatus) + context, averror);
            error.domain_ = "ffmpeg";
            // FFmpeg folds the remaining 4xx answers into one code and the 5xx answers into
            // another, so the exact status is lost: a 410 is reported as 400 and a 503 as 500. The
            // code itself stays the AVERROR value.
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
            // FFmpeg passes system errors as negated errno values, which are small, while its own
            // tags are large negative numbers. This range separates the two.
            if (averror < 0 && averror > -4096) {
                const int err = -averror;
                // EAGAIN counts as a lack of resources because that is what a failed thread start
                // reports. An errno not named here, such as EIO, ends as corruptData.
                const Kind posixKind =
                    err == ENOENT                      ? Kind::fileNotFound
                    : (err == ENOMEM || err == EAGAIN) ? Kind::outOfResources
                    : (err == ECONNREFUSED || err == ETIMEDOUT || err == EHOSTUNREACH ||
                       err == ENETUNREACH || err == ECONNRESET)
                        ? Kind::networkFailure
                        : Kind::corruptData;
                // The code kept is the positive errno, unlike the other branches, which keep the
                // negative AVERROR. On Linux, -2 becomes fileNotFound with code 2.
                MediaError error(posixKind, summary(posixKind) + context, err);
                error.domain_ = "NSPOSIXErrorDomain";
                return error;
            }
    }
    MediaError error(kind, summary(kind) + context, averror);
    error.domain_ = "ffmpeg";
    return error;
}

MediaError MediaError::threadUnavailable(const std::system_error& error, const std::string& what) {
    // The kind is the same whatever the system error says; its own value survives only in the code
    // and its text in the brackets.
    MediaError failure(
        Kind::outOfResources,
        std::string(summary(Kind::outOfResources)) + " (" + what + ": " + error.what() + ")",
        error.code().value());
    failure.domain_ = "NSPOSIXErrorDomain";
    return failure;
}

// Returns the same object so that calls can be chained; the reference is valid only as long as the
// error it was called on.
MediaError& MediaError::withDomain(std::string domain) {
    domain_ = std::move(domain);
    return *this;
}

// Only the status changes; kind and code stay as they were.
MediaError& MediaError::withHTTPStatus(int status) {
    httpStatus_ = status;
    return *this;
}

MediaError& MediaError::withUnderlying(const MediaError& underlying) {
    // Takes its own copy, so the caller's error may go away afterwards. Copies of this error share
    // that one immutable object, and a second call replaces it for this error alone.
    underlying_ = std::make_shared<const MediaError>(underlying);
    return *this;
}

}  // namespace mirl::platform::media
