#pragma once

#include <stdexcept>
#include <string>

namespace mirl {

// Why an HLS playlist cannot be saved.
class HLSError : public std::exception {
  public:
    enum class Kind {
        // method: the EXT-X-KEY method that is not AES-128.
        unsupportedEncryption,
        notAPlaylist,
        emptyPlaylist,
        liveStream,
        // The playlist names itself, or one that led to it, as its variant
        // or as media.
        playlistLoop,
        // Variants lead through more playlists than a stream has.
        playlistTooDeep,
        // A segment's bytes are a playlist or a web page, not media.
        segmentIsPlaylist,
        segmentIsPage,
    };

    explicit HLSError(Kind kind, std::string method = {});

    Kind kind() const { return kind_; }
    const std::string& method() const { return method_; }
    std::string description() const;
    const char* what() const noexcept override { return message_.c_str(); }
    bool operator==(const HLSError& other) const {
        return kind_ == other.kind_ && method_ == other.method_;
    }

  private:
    Kind kind_;
    std::string method_;
    std::string message_;
};

}  // namespace mirl
