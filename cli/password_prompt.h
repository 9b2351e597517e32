#pragma once

#include "cli/password.h"

namespace mirl::cli {

// Reads a password without echo from the controlling terminal, never from
// standard input; the buffer it passes through is wiped. Throws
// passwordTerminalUnavailable without a controlling terminal,
// passwordTooLongForTerminal for a line the prompt may have cut, and
// passwordUnavailable when the terminal cannot be read.
Password readPasswordFromTerminal(const char* prompt);

// One line of standard input without its line terminator. Throws
// passwordStandardInputIsTerminal when standard input is a terminal and
// passwordUnavailable at end of input before any line.
Password readPasswordFromStandardInput(int descriptor = 0);

}  // namespace mirl::cli
