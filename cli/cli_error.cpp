/*
 * Builds the command-line tool's errors and their texts. The factories store a detail as either
 * text or number, and the private constructor turns the case and that detail into the finished
 * message once, at construction.
 */
#include "cli/cli_error.h"

#include <utility>

namespace mirl::cli {

// Delegates with an empty text and a zero number, for cases whose message uses neither.
CLIError::CLIError(Case kind) : CLIError(kind, {}, 0) {}

// The message is made last because errorDescription() reads the members, not the parameters; by
// then `text` has been moved from.
CLIError::CLIError(Case kind, std::string text, std::int32_t number)
    : kind_(kind), text_(std::move(text)), number_(number), description_(errorDescription()) {}

CLIError CLIError::invalidArguments(std::string message) {
    return CLIError(Case::invalidArguments, std::move(message), 0);
}

CLIError CLIError::inputDoesNotExist(std::string path) {
    return CLIError(Case::inputDoesNotExist, std::move(path), 0);
}

CLIError CLIError::encryptedOutputRequiresMirlExtension(std::string path) {
    return CLIError(Case::encryptedOutputRequiresMirlExtension, std::move(path), 0);
}

CLIError CLIError::applicationLaunchFailed(std::int32_t status) {
    return CLIError(Case::applicationLaunchFailed, {}, status);
}

CLIError CLIError::operationInterrupted(std::int32_t signal) {
    return CLIError(Case::operationInterrupted, {}, signal);
}

CLIError CLIError::passwordTooLongForTerminal(std::int32_t longest) {
    return CLIError(Case::passwordTooLongForTerminal, {}, longest);
}

// There is no default branch: each enumerator returns from its own case, so a new one needs its
// own text here.
std::string CLIError::errorDescription() const {
    switch (kind_) {
        case Case::invalidArguments:
            // The caller's message is used whole, with no prefix, so it must read as a full
            // sentence, such as "-o requires a path."
            return text_;
        case Case::inputDoesNotExist:
            return "Input file does not exist: " + text_;
        case Case::encryptedOutputRequiresMirlExtension:
            return "Encrypted output must use the .mirl extension so MirlPlay can open it: " +
                   text_;
        case Case::applicationLaunchFailed:
            return "Could not launch MirlPlay (status " + std::to_string(number_) + ").";
        case Case::operationInterrupted:
            return "Operation interrupted by signal " + std::to_string(number_) + ".";
        case Case::missingInput:
            return "A file path is required.";
        case Case::passwordUnavailable:
            return "Could not read a password.";
        case Case::passwordStandardInputIsTerminal:
            return "--password-stdin requires redirected or piped input. Omit it to use the "
                   "hidden terminal prompt.";
        case Case::passwordsDoNotMatch:
            return "Passwords do not match.";
        case Case::unsupportedStdinPlayback:
            return "Piped media playback is not supported by mirl-cli. Open a file or URL "
                   "instead.";
        case Case::passwordTerminalUnavailable:
            return "No terminal to ask for the password on. Use --password-stdin to read it from "
                   "redirected or piped input.";
        // The limit comes from the caller: 4094 gives "(at most 4094 bytes)".
        case Case::passwordTooLongForTerminal:
            return "The password is longer than the terminal prompt can read (at most " +
                   std::to_string(number_) + " bytes). Use --password-stdin for a longer password.";
    }
    // Reached only if kind_ holds a value outside the enumerators.
    return {};
}

}  // namespace mirl::cli
