/*
 * Turns an "open"-style argument list into one started process and an exit status.
 * openApplication() parses the list, picks an executable from the given path or the identifier,
 * checks that it can be run, then spawns it with an edited copy of the environment and, if asked,
 * waits for it. Each stage that fails ends the run with its own status, so nothing is spawned
 * until all the checks have passed.
 */
#include "platform/launch/application_launcher.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace mirl::platform::launch {

namespace {

constexpr int badArguments = 2;
constexpr int cannotExecute = 126;
constexpr int notFound = 127;

struct Request {
    bool wait = false;
    bool newInstance = false;
    std::optional<std::string> applicationPath;
    std::optional<std::string> identifier;
    std::vector<std::string> targets;
};

// Options end at the first word that is not one of them, and everything from there on is a target:
// {"-a", "/x", "one", "-n"} gives the targets "one" and "-n" and leaves newInstance false. A
// repeated -a or -b keeps its last value.
std::optional<Request> parse(const std::vector<std::string>& arguments) {
    Request request;
    std::size_t i = 0;
    for (; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "-W") {
            request.wait = true;
        } else if (argument == "-n") {
            request.newInstance = true;
        } else if (argument == "-a" || argument == "-b") {
            if (i + 1 >= arguments.size()) return std::nullopt;
            (argument == "-a" ? request.applicationPath : request.identifier) = arguments[++i];
        } else {
            break;
        }
    }
    request.targets.assign(arguments.begin() + static_cast<std::ptrdiff_t>(i), arguments.end());
    // Equal means both or neither were given; exactly one of the two must name the application.
    if (request.applicationPath.has_value() == request.identifier.has_value()) return std::nullopt;
    return request;
}

bool isExecutableFile(const std::filesystem::path& path) {
    std::error_code error;
    // access() alone would accept a directory, where the execute bit means search permission.
    return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

// An inherited marker is dropped first, so the child sees it only when this call asks for a new
// instance, even if this process was itself started with it.
std::vector<std::string> environmentFor(bool newInstance) {
    std::vector<std::string> variables;
    const std::string prefix = std::string(newInstanceVariable) + "=";
    for (char** entry = environ; entry && *entry; ++entry) {
        if (std::strncmp(*entry, prefix.c_str(), prefix.size()) != 0)
            variables.emplace_back(*entry);
    }
    if (newInstance) variables.push_back(prefix + "1");
    return variables;
}

// The pointers lead into the strings of `texts`, which must outlive them and stay unchanged until
// the spawn is done. The closing null ends the array as posix_spawn expects.
std::vector<char*> pointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (auto& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Spawns the application detached from this terminal's job control, with
// default signal handling whatever this process blocks or ignores.
int spawn(const std::filesystem::path& executable, const Request& request, pid_t& child) {
    // By convention argv[0] is the program itself; the targets follow from argv[1].
    std::vector<std::string> argv{executable.string()};
    argv.insert(argv.end(), request.targets.begin(), request.targets.end());
    std::vector<std::string> environment = environmentFor(request.newInstance);
    std::vector<char*> argvPointers = pointersTo(argv);
    std::vector<char*> environmentPointers = pointersTo(environment);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // The mask, the default signals and the new session take effect only through these flags.
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    const int result = ::posix_spawn(&child, executable.c_str(), &actions, &attributes,
                                     argvPointers.data(), environmentPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return result;
}

std::optional<std::filesystem::path> applicationFor(const Request& request) {
    if (request.applicationPath) return std::filesystem::path(*request.applicationPath);
    // Just one identifier is known; another one ends as notFound.
    if (*request.identifier != applicationIdentifier) return std::nullopt;
    if (auto bundled = bundledApplicationPath()) return bundled;
    return installedApplicationPath();
}

}  // namespace

std::optional<std::filesystem::path> currentExecutablePath() {
    std::error_code error;
    auto path = std::filesystem::canonical("/proc/self/exe", error);
    if (error) return std::nullopt;
    return path;
}

// Existence is enough here. A file beside this program that cannot be executed therefore still
// wins over the installed ones, and openApplication() answers 126 for it.
std::optional<std::filesystem::path> bundledApplicationPath() {
    const auto self = currentExecutablePath();
    if (!self) return std::nullopt;
    const auto candidate = self->parent_path() / applicationExecutableName;
    std::error_code error;
    if (std::filesystem::exists(candidate, error)) return candidate;
    return std::nullopt;
}

std::optional<std::filesystem::path> installedApplicationPath() {
    std::vector<std::filesystem::path> folders;
    // With HOME unset or empty the search begins at /usr/local/bin.
    if (const char* home = std::getenv("HOME"); home && *home)
        folders.push_back(std::filesystem::path(home) / ".local/bin");
    folders.emplace_back("/usr/local/bin");
    folders.emplace_back("/usr/bin");
    for (const auto& folder : folders) {
        const auto candidate = folder / applicationExecutableName;
        if (isExecutableFile(candidate)) return candidate;
    }
    return std::nullopt;
}

int openApplication(const std::vector<std::string>& arguments) {
    const auto request = parse(arguments);
    if (!request) return badArguments;
    const auto executable = applicationFor(*request);
    if (!executable) return notFound;
    if (!isExecutableFile(*executable)) {
        std::error_code error;
        // A file that is there but cannot be run gives 126, a missing one 127.
        return std::filesystem::exists(*executable, error) ? cannotExecute : notFound;
    }
    pid_t child = 0;
    if (spawn(*executable, *request, child) != 0) return cannotExecute;
    if (!request->wait) return 0;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        // A signal handled during the wait interrupts it without the child having ended, so only
        // other errors stop the loop.
        if (errno != EINTR) return cannotExecute;
    }
    // The child's own exit status is not passed on: with -W, 0 means that it ran and ended.
    return 0;
}

}  // namespace mirl::platform::launch
