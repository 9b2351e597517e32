#pragma once

#include "cli/password.h"

namespace mirl::cli {

// Reads a password without echo from the controlling terminal; the buffer it
// passes through is wiped. Throws passwordUnavailable.
Password readPasswordFromTerminal(const char* prompt);

// One line of standard input without its line terminator. Throws
// passwordStandardInputIsTerminal when standard input is a terminal and
// passwordUnavailable at end of input before any line.
Password readPasswordFromStandardInput(int descriptor = 0);

}  // namespace mirl::cli
