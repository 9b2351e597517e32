/*
 * Carries out the encrypt and decrypt commands on top of the container format's calls. Both settle
 * things in one order: options, input file, output path, and only then the password, so a mistake
 * in the arguments is reported before anyone is asked to type. The container call then runs with a
 * progress printer and an interrupt monitor that exist just for its duration. The output path is
 * printed after that call has returned, so a path on standard output means the file was written.
 * Failures leave as exceptions for the entry point to report.
 */
#include "cli/crypto_commands.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <system_error>

#include "cli/cli_error.h"
#include "cli/interrupt_monitor.h"
#include "cli/mirl_cli.h"
#include "cli/password.h"
#include "cli/password_prompt.h"
#include "cli/progress_printer.h"
#include "encrypted-media/cancellation_error.h"
#include "encrypted-media/encrypted_media_format.h"
#include "foundation/string_extensions.h"

namespace mirl::cli {

namespace {

namespace format = EncryptedMediaFormat;

std::filesystem::path existingInput(const CryptoOptions& options) {
    if (!options.inputPath) throw CLIError(CLIError::Case::missingInput);
    const std::filesystem::path input = normalizedFileURL(*options.inputPath);
    std::error_code error;
    // With the error_code form, a path that cannot be examined counts as missing instead of
    // throwing a filesystem_error.
    if (!std::filesystem::exists(input, error)) throw CLIError::inputDoesNotExist(input.string());
    return input;
}

Password readPassword(const CryptoOptions& options, bool confirm) {
    // Standard input is read once even when confirm is set.
    if (options.passwordFromStandardInput) return readPasswordFromStandardInput();
    Password first = readPasswordFromTerminal("Password: ");
    if (confirm) {
        const Password second = readPasswordFromTerminal("Confirm password: ");
        if (!(first == second)) throw CLIError(CLIError::Case::passwordsDoNotMatch);
    }
    return first;
}

// Runs the container call under an interrupt monitor; a cancellation it
// caused becomes operationInterrupted with the signal received.
void runInterruptible(
    const std::function<void(EncryptedMediaCancellation&, ProgressPrinter&)>& operation) {
    ProgressPrinter printer;
    InterruptMonitor monitor;
    try {
        operation(monitor.cancellation(), printer);
    } catch (const CancellationError&) {
        // The monitor records the signal before it cancels, so the value is normally there. The
        // fallback 2 is SIGINT, which ends as status 130.
        throw CLIError::operationInterrupted(monitor.observedSignal().value_or(2));
    }
}

void printWritten(const std::filesystem::path& output) {
    std::fprintf(stdout, "%s\n", output.c_str());
    std::fflush(stdout);
}

}  // namespace

CryptoOptions parseCryptoOptions(const std::vector<std::string>& arguments) {
    CryptoOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "-o" || argument == "--output") {
            // Whatever follows is taken as the path, dash or not: "-o --force" sets the output
            // path to "--force" and leaves force off.
            if (i + 1 >= arguments.size())
                throw CLIError::invalidArguments(argument + " requires a path.");
            options.outputPath = arguments[++i];
        } else if (argument == "--force") {
            options.force = true;
        } else if (argument == "--password-stdin") {
            options.passwordFromStandardInput = true;
        } else if (argument == "--help" || argument == "-h") {
            throw HelpRequested{};
        } else if (!argument.empty() && argument.front() == '-') {
            // A lone "-" is refused here as well, while an empty argument falls through and
            // becomes the input path.
            throw CLIError::invalidArguments("Unknown option: " + argument);
        } else {
            if (options.inputPath)
                throw CLIError::invalidArguments("Encrypt/decrypt accepts exactly one input file.");
            options.inputPath = argument;
        }
    }
    return options;
}

void runEncrypt(const std::vector<std::string>& arguments) {
    const CryptoOptions options = parseCryptoOptions(arguments);
    const std::filesystem::path input = existingInput(options);
    const std::filesystem::path output = options.outputPath ? normalizedFileURL(*options.outputPath)
                                                            : format::defaultEncryptedURL(input);
    // Only the last extension counts, in either case: "b.MIRL" passes, "out.mirl.bak" has the
    // extension ".bak" and is refused.
    if (lowercased(output.extension().string()) != "." + std::string(format::fileExtension))
        throw CLIError::encryptedOutputRequiresMirlExtension(output.string());
    const Password password = readPassword(options, true);
    runInterruptible([&](EncryptedMediaCancellation& cancellation, ProgressPrinter& printer) {
        format::encrypt(input, output, password.text(), options.force, format::defaultChunkSize,
                        format::defaultPBKDFRounds, &cancellation,
                        [&](const EncryptedMediaProgress& progress) { printer.update(progress); });
    });
    printWritten(output);
}

void runDecrypt(const std::vector<std::string>& arguments) {
    const CryptoOptions options = parseCryptoOptions(arguments);
    const std::filesystem::path input = existingInput(options);
    // Reading the header first refuses a file of another kind before the password prompt, and
    // supplies the extension for the default output name.
    const EncryptedMediaHeader header = format::inspect(input);
    const std::filesystem::path output =
        options.outputPath ? normalizedFileURL(*options.outputPath)
                           : format::defaultDecryptedURL(input, header.originalExtension);
    // No confirmation: a mistyped password fails to open the file and can be entered again.
    const Password password = readPassword(options, false);
    runInterruptible([&](EncryptedMediaCancellation& cancellation, ProgressPrinter& printer) {
        format::decrypt(input, output, password.text(), options.force, &cancellation,
                        [&](const EncryptedMediaProgress& progress) { printer.update(progress); });
    });
    printWritten(output);
}

}  // namespace mirl::cli
