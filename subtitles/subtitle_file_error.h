#pragma once
// Why a subtitle file gave no cues. The parser itself drops bad blocks
// silently; this error is for callers that must explain a file that yields
// nothing at all (the developer probe, the engine's add-subtitle command).
#include <cstdint>
#include <stdexcept>
#include <string>

namespace mirl {

class SubtitleFileError : public std::exception {
  public:
    enum class Kind {
        unreadable,         // detail: the system's reason
        empty,              // the file has no bytes
        tooLarge,           // size: the file's size in bytes
        notText,            // binary data in no text encoding
        unsupportedFormat,  // detail: the refused extension ("ass", "ssa")
        noCues,             // text, but not a single valid cue
        timedOut,           // the read took longer than its time limit
    };

    SubtitleFileError(Kind kind, std::string detail = {}, std::uint64_t size = 0);

    Kind kind() const { return kind_; }
    const std::string& detail() const { return detail_; }
    std::uint64_t size() const { return size_; }

    std::string description() const;
    const char* what() const noexcept override { return message_.c_str(); }

    bool operator==(const SubtitleFileError& other) const {
        return kind_ == other.kind_ && detail_ == other.detail_ && size_ == other.size_;
    }

  private:
    Kind kind_;
    std::string detail_;
    std::uint64_t size_;
    std::string message_;
};

}  // namespace mirl
