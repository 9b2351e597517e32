#include "cli/password_prompt.h"

#include <bsd/readpassphrase.h>
#include <string.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "cli/cli_error.h"

namespace mirl::cli {

void wipePassword(std::string& password) {
    if (!password.empty()) ::explicit_bzero(password.data(), password.size());
    password.clear();
}

std::string readPasswordFromTerminal(const char* prompt) {
    std::array<char, 4096> buffer{};
    const char* result = ::readpassphrase(prompt, buffer.data(), buffer.size(), RPP_ECHO_OFF);
    std::string password;
    if (result) password.assign(buffer.data(), ::strnlen(buffer.data(), buffer.size()));
    ::explicit_bzero(buffer.data(), buffer.size());
    if (!result) throw CLIError(CLIError::Case::passwordUnavailable);
    return password;
}

std::string readPasswordFromStandardInput(int descriptor) {
    if (::isatty(descriptor)) throw CLIError(CLIError::Case::passwordStandardInputIsTerminal);
    // Byte by byte, so nothing after the line is taken from a shared input.
    std::string line;
    bool sawAnything = false;
    while (true) {
        char c = 0;
        const ssize_t got = ::read(descriptor, &c, 1);
        if (got < 0) {
            if (errno == EINTR) continue;
            wipePassword(line);
            throw CLIError(CLIError::Case::passwordUnavailable);
        }
        if (got == 0) break;
        sawAnything = true;
        if (c == '\n') break;
        line.push_back(c);
    }
    if (!sawAnything) throw CLIError(CLIError::Case::passwordUnavailable);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace mirl::cli
