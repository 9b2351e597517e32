#pragma once

// Why a keyed archive could not be read.

#include <string>

namespace mirl {

class KeyedArchiveError {
  public:
    enum class Code {
        notAPropertyList,  // the bytes are not a binary property list
        notAKeyedArchive,  // no "$archiver", "$objects" or "$top" of the expected kinds
        missingRoot,       // "$top" holds no "root" reference
        badReference,      // a reference points outside "$objects"
    };

    explicit KeyedArchiveError(Code code) : code_(code) {}

    Code code() const { return code_; }
    // The error's domain and code, as the history store logs them.
    static constexpr const char* domain = "KeyedArchiveError";
    int numericCode() const { return static_cast<int>(code_) + 1; }
    std::string description() const;

    bool operator==(const KeyedArchiveError&) const = default;

  private:
    Code code_;
};

}  // namespace mirl
