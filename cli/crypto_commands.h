#pragma once

#include <optional>
#include <string>
#include <vector>

namespace mirl::cli {

struct CryptoOptions {
    std::optional<std::string> inputPath;
    std::optional<std::string> outputPath;
    bool force = false;
    bool passwordFromStandardInput = false;
};

// Throws CLIError::invalidArguments; throws HelpRequested for "--help" / "-h".
CryptoOptions parseCryptoOptions(const std::vector<std::string>& arguments);

// The commands after their command word. On success they print the path of
// the file written on standard output; progress goes to standard error.
void runEncrypt(const std::vector<std::string>& arguments);
void runDecrypt(const std::vector<std::string>& arguments);

}  // namespace mirl::cli
