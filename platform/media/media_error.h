#pragma once
// The failure of an asset, a load, an item or a resource request. Carries
// what the engine logs: a domain, a numeric code, an English description,
// an optional underlying error and, for HTTP failures, the status code.
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

namespace mirl::platform::media {

class MediaError : public std::exception {
  public:
    enum class Kind {
        cancelled,           // the operation was withdrawn; never a failure to report
        unsupportedURL,      // a scheme or URL the layer refuses to open
        fileNotFound,        // a local file that cannot be opened
        networkFailure,      // connection refused, host unreachable, timed out
        httpStatus,          // the server answered with an HTTP error
        resourceLoader,      // the resource-loader delegate failed the request
        unrecognizedFormat,  // no demuxer understands the bytes
        noPlayableStreams,   // no audio or video stream
        corruptData,         // damaged or truncated media
        decoderUnavailable,  // the codec is not supported
        outputUnavailable,   // no audio or video output could be opened
        unseekableSource,    // the data is behind the reader and the source cannot go back
        outOfResources,      // no memory or thread could be had for the work
        playlistLoop,        // an HLS playlist leads back to itself
        playlistTooDeep,     // HLS playlists lead on to more playlists without end
    };

    MediaError(Kind kind, std::string description, int code = 0);
    // An error raised by FFmpeg (code is its AVERROR value).
    static MediaError fromFFmpeg(int averror, const std::string& what);
    // A thread that could not be started (what names the work).
    static MediaError threadUnavailable(const std::system_error& error, const std::string& what);

    Kind kind() const { return kind_; }
    // "mirl.media" for the layer's own failures, "NSPOSIXErrorDomain" for a
    // failing system call (code errno), "ffmpeg" for library codes.
    const std::string& domain() const { return domain_; }
    int code() const { return code_; }
    const std::string& description() const { return description_; }
    // What a user can make of the kind, without the library's details.
    std::string reason() const { return reason(kind_); }
    static std::string reason(Kind kind);
    const char* what() const noexcept override { return description_.c_str(); }
    std::optional<int> httpStatus() const { return httpStatus_; }
    const MediaError* underlying() const { return underlying_.get(); }

    MediaError& withDomain(std::string domain);
    MediaError& withHTTPStatus(int status);
    MediaError& withUnderlying(const MediaError& underlying);

    bool isCancellation() const { return kind_ == Kind::cancelled; }
    bool operator==(const MediaError& other) const {
        return kind_ == other.kind_ && code_ == other.code_ && domain_ == other.domain_;
    }

  private:
    Kind kind_;
    std::string domain_ = "mirl.media";
    int code_ = 0;
    std::string description_;
    std::optional<int> httpStatus_;
    std::shared_ptr<const MediaError> underlying_;
};

}  // namespace mirl::platform::media
