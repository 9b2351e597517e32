#pragma once

#include <string>

namespace mirl::cli {

// Reads a password without echo from the controlling terminal; the buffer it
// passes through is wiped. Throws passwordUnavailable.
std::string readPasswordFromTerminal(const char* prompt);

// One line of standard input without its line terminator. Throws
// passwordStandardInputIsTerminal when standard input is a terminal and
// passwordUnavailable at end of input before any line.
std::string readPasswordFromStandardInput(int descriptor = 0);

// Overwrites and empties a password held in memory.
void wipePassword(std::string& password);

}  // namespace mirl::cli
