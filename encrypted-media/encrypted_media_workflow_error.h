#pragma once

#include <exception>
#include <string>

namespace mirl {

// What the protect and restore errors share: the path or message a case
// carries, and the text the player shows, looked up by key with its English
// default and "%@" replaced by the carried text (a case without a key shows
// the carried text itself).
class EncryptedMediaWorkflowError : public std::exception {
  public:
    struct Text {
        const char* key;
        const char* english;
    };

    // The path or message the case carries; empty for the others.
    const std::string& text() const { return text_; }
    std::string errorDescription() const;
    const char* what() const noexcept override { return description_.c_str(); }

  protected:
    EncryptedMediaWorkflowError(Text text, std::string carried);

  private:
    Text localized_;
    std::string text_;
    std::string description_;
};

}  // namespace mirl
