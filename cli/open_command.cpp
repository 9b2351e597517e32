#include "cli/open_command.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "cli/cli_error.h"
#include "cli/mirl_cli.h"
#include "platform/launch/application_launcher.h"

namespace mirl::cli {

namespace {

bool pathExists(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

bool isSchemeCharacter(unsigned char c) {
    return std::isalnum(c) || c == '+' || c == '-' || c == '.';
}

// Characters a URL may carry unescaped; text with anything else (a blank,
// for example) is a file name, not a URL.
bool isURLCharacter(unsigned char c) {
    static constexpr std::string_view allowed = "-._~:/?#[]@!$&'()*+,;=%";
    return std::isalnum(c) || allowed.find(static_cast<char>(c)) != std::string_view::npos;
}

bool hasURLScheme(const std::string& text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    if (!std::isalpha(static_cast<unsigned char>(text[0]))) return false;
    const auto scheme = std::string_view(text).substr(0, colon);
    if (!std::all_of(scheme.begin(), scheme.end(),
                     [](char c) { return isSchemeCharacter(static_cast<unsigned char>(c)); }))
        return false;
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return isURLCharacter(static_cast<unsigned char>(c)); });
}

}  // namespace

OpenOptions parseOpenOptions(const std::vector<std::string>& arguments) {
    OpenOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--app") {
            if (i + 1 >= arguments.size())
                throw CLIError::invalidArguments("--app requires a path.");
            options.appPath = normalizedFileURL(arguments[++i]).string();
        } else if (argument == "--wait" || argument == "--keep-running") {
            options.wait = true;
        } else if (argument == "--separate-windows" || argument == "-w") {
            options.separateWindows = true;
        } else if (argument == "--stdin") {
            throw CLIError(CLIError::Case::unsupportedStdinPlayback);
        } else if (argument == "--no-stdin") {
        } else if (argument == "--music-mode") {
            throw CLIError::invalidArguments("--music-mode is not supported by mirl-cli.");
        } else if (argument == "--help" || argument == "-h") {
            throw HelpRequested{};
        } else if (!argument.empty() && argument.front() == '-') {
            throw CLIError::invalidArguments("Unknown option: " + argument);
        } else {
            options.targets.push_back(normalizeOpenTarget(argument));
        }
    }
    return options;
}

std::string normalizeOpenTarget(const std::string& text) {
    if (hasURLScheme(text)) return text;
    const std::filesystem::path path = normalizedFileURL(text);
    if (!pathExists(path)) throw CLIError::inputDoesNotExist(path.string());
    return path.string();
}

void openInMirlPlay(const OpenOptions& options) {
    if (options.separateWindows && options.targets.size() > 1) {
        for (const auto& target : options.targets) runOpenProcess(options, {target});
        return;
    }
    runOpenProcess(options, options.targets);
}

std::vector<std::string> openProcessArguments(const OpenOptions& options,
                                              const std::vector<std::string>& targets) {
    std::vector<std::string> arguments;
    if (options.wait) arguments.emplace_back("-W");
    if (options.separateWindows) arguments.emplace_back("-n");
    std::optional<std::string> application = options.appPath;
    if (!application) {
        if (auto bundled = bundledApplicationPath()) {
            application = bundled->string();
        } else if (auto installed = installedApplicationPath()) {
            application = installed->string();
        }
    }
    if (application) {
        if (!pathExists(*application))
            throw CLIError::invalidArguments("MirlPlay does not exist at: " + *application);
        arguments.emplace_back("-a");
        arguments.push_back(*application);
    } else {
        arguments.emplace_back("-b");
        arguments.emplace_back(applicationBundleIdentifier);
    }
    arguments.insert(arguments.end(), targets.begin(), targets.end());
    return arguments;
}

void runOpenProcess(const OpenOptions& options, const std::vector<std::string>& targets) {
    const int status = platform::launch::openApplication(openProcessArguments(options, targets));
    if (status != 0) throw CLIError::applicationLaunchFailed(status);
}

std::optional<std::filesystem::path> bundledApplicationPath() {
    return platform::launch::bundledApplicationPath();
}

std::optional<std::filesystem::path> installedApplicationPath() {
    return platform::launch::installedApplicationPath();
}

}  // namespace mirl::cli
