#pragma once

#include <exception>
#include <string>

namespace mirl {

// Why the local transport-stream loader cannot serve its file. The cases
// carry no texts of their own; description() is the generic system wording
// with the case number, which is all a log line needs.
class LocalMPEGTSResourceLoaderError : public std::exception {
  public:
    enum class Case {
        invalidFile,    // cannot be opened, not a regular file, or a negative size
        invalidRange,   // negative length, offset beyond the file or the 64-bit range
        truncatedFile,  // a read delivered no bytes
    };

    explicit LocalMPEGTSResourceLoaderError(Case kind);

    Case kind() const { return kind_; }
    std::string description() const;
    const char* what() const noexcept override { return text_.c_str(); }

    static constexpr const char* domain = "LocalMPEGTSResourceLoaderError";

    friend bool operator==(const LocalMPEGTSResourceLoaderError& a,
                           const LocalMPEGTSResourceLoaderError& b) {
        return a.kind_ == b.kind_;
    }

  private:
    Case kind_;
    std::string text_;
};

}  // namespace mirl
