#include "cli/password_prompt.h"

#include <bsd/readpassphrase.h>
#include <string.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>

#include "cli/cli_error.h"

namespace mirl::cli {

namespace {

// The terminal's line editor keeps at most 4,095 bytes of a line and drops
// the rest without a word, and readpassphrase cuts at its buffer: a line
// that fills either may have lost its end, so it is refused, never used cut
// (the same password given whole to --password-stdin would not match it).
constexpr std::size_t promptBufferSize = 4096;
constexpr std::size_t longestWholeLine = promptBufferSize - 2;

}  // namespace

Password readPasswordFromTerminal(const char* prompt) {
    std::array<char, promptBufferSize> buffer{};
    // Only the terminal: without one, readpassphrase would read standard
    // input, taking a piped password the user never marked as one.
    const char* result =
        ::readpassphrase(prompt, buffer.data(), buffer.size(), RPP_ECHO_OFF | RPP_REQUIRE_TTY);
    const int failure = errno;
    const std::size_t length = result ? ::strnlen(buffer.data(), buffer.size()) : 0;
    Password password;
    if (result && length <= longestWholeLine) password.append({buffer.data(), length});
    ::explicit_bzero(buffer.data(), buffer.size());
    if (!result && (failure == ENOTTY || failure == ENXIO))
        throw CLIError(CLIError::Case::passwordTerminalUnavailable);
    if (!result) throw CLIError(CLIError::Case::passwordUnavailable);
    if (length > longestWholeLine)
        throw CLIError::passwordTooLongForTerminal(static_cast<std::int32_t>(longestWholeLine));
    return password;
}

Password readPasswordFromStandardInput(int descriptor) {
    if (::isatty(descriptor)) throw CLIError(CLIError::Case::passwordStandardInputIsTerminal);
    // Byte by byte, so nothing after the line is taken from a shared input.
    Password line;
    bool sawAnything = false;
    char c = 0;
    while (true) {
        const ssize_t got = ::read(descriptor, &c, 1);
        if (got < 0) {
            if (errno == EINTR) continue;
            ::explicit_bzero(&c, 1);
            throw CLIError(CLIError::Case::passwordUnavailable);
        }
        if (got == 0) break;
        sawAnything = true;
        if (c == '\n') break;
        line.append(c);
    }
    ::explicit_bzero(&c, 1);
    if (!sawAnything) throw CLIError(CLIError::Case::passwordUnavailable);
    if (!line.empty() && line.text().back() == '\r') line.removeLast();
    return line;
}

}  // namespace mirl::cli
