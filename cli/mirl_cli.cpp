/*
 * Leads an argument list to its command and turns the outcome into an exit status. dispatch picks
 * the command from the first word; commands report failure by throwing, and runMirlCli catches
 * help requests and standard exceptions in one place, leaving the message and the status to fail.
 * Paths typed by the user go through normalizedFileURL, so messages and results show absolute
 * paths.
 */
#include "cli/mirl_cli.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "cli/cli_error.h"
#include "cli/crypto_commands.h"
#include "cli/open_command.h"
#include "foundation/string_extensions.h"

namespace mirl::cli {

namespace {

constexpr std::string_view help =
    "Usage:\n"
    "  mirl-cli [open] [options] [file-or-url ...]\n"
    "  mirl-cli play [options] <file-or-url ...>\n"
    "  mirl-cli encrypt [options] <file>\n"
    "  mirl-cli decrypt [options] <file.mirl>\n"
    "  mirl-cli launch [options]\n"
    "\n"
    "Open / play options:\n"
    "  --app <path>        Use a specific MirlPlay executable.\n"
    "  --wait              Wait until the opened application exits.\n"
    "  --separate-windows  Ask for a new app instance per target.\n"
    "  -w                  Alias for --separate-windows.\n"
    "\n"
    "Encrypt / decrypt options:\n"
    "  -o, --output <path> Write to a specific output path. Encrypted output must end in .mirl.\n"
    "  --force             Atomically replace an existing output file.\n"
    "  --password-stdin    Read one password line from redirected standard input.\n"
    "\n"
    "Passwords are never accepted as command-line arguments. Interactive use reads\n"
    "from the controlling terminal without echo. Encrypted playback asks for the\n"
    "password inside MirlPlay and does not create a decrypted media file.\n"
    "\n"
    "Default output names:\n"
    "  movie.mp4       -> movie.mp4.mirl\n"
    "  movie.mp4.mirl  -> movie.mp4";

// Handles "~" and "~/x" through HOME, or the user database when HOME is unset or empty, and
// "~name/x" through that user's entry. When no home is found the path comes back unchanged.
std::string expandingTilde(std::string_view path) {
    if (path.empty() || path.front() != '~') return std::string(path);
    const std::size_t slash = path.find('/');
    // For "~user/x" the slash is at 5, so this takes 4 characters, "user", and the rest is "/x".
    const std::string_view user =
        path.substr(1, slash == std::string_view::npos ? path.npos : slash - 1);
    const std::string_view rest = slash == std::string_view::npos ? "" : path.substr(slash);
    std::string home;
    if (user.empty()) {
        if (const char* variable = std::getenv("HOME"); variable && *variable) {
            home = variable;
        } else if (const passwd* entry = ::getpwuid(::getuid())) {
            home = entry->pw_dir;
        }
    } else if (const passwd* entry = ::getpwnam(std::string(user).c_str())) {
        home = entry->pw_dir;
    }
    if (home.empty()) return std::string(path);
    return home + std::string(rest);
}

std::string messageOf(const std::exception& error) {
    if (const auto* system = dynamic_cast<const std::system_error*>(&error)) {
        const std::string message = system->code().message();
        const std::string what = system->what();
        // system_error's text is "<context>: <message>"; show the message first.
        const std::string suffix = ": " + message;
        // "out.mirl: No such file or directory" becomes "No such file or directory: out.mirl".
        // Text of another shape, or with nothing before the suffix, gives the bare message.
        if (what.size() > suffix.size() && what.ends_with(suffix))
            return message + ": " + what.substr(0, what.size() - suffix.size());
        return message;
    }
    return error.what();
}

int dispatch(const std::vector<std::string>& arguments) {
    if (arguments.empty()) {
        runOpenProcess(OpenOptions{}, {});
        return 0;
    }
    // Only the command word ignores case; the options after it are compared as typed.
    const std::string word = lowercased(arguments.front());
    const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    if (word == "help" || word == "-h" || word == "--help") throw HelpRequested{};
    if (word == "encrypt") {
        runEncrypt(rest);
    } else if (word == "decrypt" || word == "recover") {
        runDecrypt(rest);
    } else if (word == "open" || word == "play") {
        openInMirlPlay(parseOpenOptions(rest));
    } else if (word == "launch") {
        OpenOptions options = parseOpenOptions(rest);
        // The targets are dropped after parsing, so a missing file named after "launch" is still
        // refused.
        options.targets.clear();
        openInMirlPlay(options);
    } else {
        // The first word is itself a target or an option here, so the whole list is parsed and not
        // just the rest.
        openInMirlPlay(parseOpenOptions(arguments));
    }
    return 0;
}

}  // namespace

std::string_view helpText() { return help; }

int fail(const std::exception& error, std::FILE* err) {
    std::fprintf(err, "error: %s\n", messageOf(error).c_str());
    std::fflush(err);
    // SIGTERM is 15, so an interruption by it ends with 143.
    if (const auto* cliError = dynamic_cast<const CLIError*>(&error);
        cliError && cliError->kind() == CLIError::Case::operationInterrupted)
        return 128 + cliError->number();
    return 1;
}

int runMirlCli(const std::vector<std::string>& arguments) {
    try {
        return dispatch(arguments);
    } catch (const HelpRequested&) {
        const std::string_view text = helpText();
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        return 0;
    } catch (const std::exception& error) {
        return fail(error);
    }
}

std::filesystem::path normalizedFileURL(std::string_view path) {
    std::filesystem::path expanded(expandingTilde(path));
    if (!expanded.is_absolute()) {
        std::error_code error;
        // If the working folder cannot be read, current_path gives an empty path and the result
        // stays relative.
        expanded = std::filesystem::current_path(error) / expanded;
    }
    // This works on the text alone: "bin/../a.mp4" loses "bin/.." without a look at the disk, so
    // the file need not exist and symbolic links are not followed.
    std::filesystem::path normal = expanded.lexically_normal();
    // Normalising keeps a trailing slash, so "/media/" is cut to "/media" below; the size check
    // keeps the root "/" whole.
    std::string text = normal.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

}  // namespace mirl::cli
