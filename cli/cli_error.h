/*
 * Declares one exception type for the tool's failures, told apart by a case. A case with a detail
 * is made by its factory, which fills the text or the number; the others go through the public
 * constructor.
 */
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace mirl::cli {

// Failures of mirl-cli itself; their texts are printed after "error: ".
class CLIError : public std::exception {
  public:
    enum class Case {
        invalidArguments,
        inputDoesNotExist,
        encryptedOutputRequiresMirlExtension,
        applicationLaunchFailed,
        operationInterrupted,
        missingInput,
        passwordUnavailable,
        passwordStandardInputIsTerminal,
        passwordsDoNotMatch,
        unsupportedStdinPlayback,
        passwordTerminalUnavailable,
        passwordTooLongForTerminal,
    };

    // Meant for cases without a detail, such as missingInput.
    explicit CLIError(Case kind);
    static CLIError invalidArguments(std::string message);
    static CLIError inputDoesNotExist(std::string path);
    static CLIError encryptedOutputRequiresMirlExtension(std::string path);
    static CLIError applicationLaunchFailed(std::int32_t status);
    static CLIError operationInterrupted(std::int32_t signal);
    // `longest`: the most bytes the prompt takes whole.
    static CLIError passwordTooLongForTerminal(std::int32_t longest);

    Case kind() const { return kind_; }
    const std::string& text() const { return text_; }
    std::int32_t number() const { return number_; }

    std::string errorDescription() const;
    // Returns a pointer into the stored message, valid while the object lives, so nothing has to
    // be allocated in a noexcept function.
    const char* what() const noexcept override { return description_.c_str(); }

    // The message is not compared, since it follows from the other three fields.
    friend bool operator==(const CLIError& a, const CLIError& b) {
        return a.kind_ == b.kind_ && a.text_ == b.text_ && a.number_ == b.number_;
    }

  private:
    CLIError(Case kind, std::string text, std::int32_t number);

    Case kind_;
    std::string text_;
    std::int32_t number_ = 0;
    // Must stay declared after the fields above: members are initialised in declaration order, and
    // this one is computed from them.
    std::string description_;
};

}  // namespace mirl::cli
