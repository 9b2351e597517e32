#include "cli/password_prompt.h"

#include <bsd/readpassphrase.h>
#include <string.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "cli/cli_error.h"

namespace mirl::cli {

Password readPasswordFromTerminal(const char* prompt) {
    std::array<char, 4096> buffer{};
    const char* result = ::readpassphrase(prompt, buffer.data(), buffer.size(), RPP_ECHO_OFF);
    Password password;
    if (result) password.append({buffer.data(), ::strnlen(buffer.data(), buffer.size())});
    ::explicit_bzero(buffer.data(), buffer.size());
    if (!result) throw CLIError(CLIError::Case::passwordUnavailable);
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
