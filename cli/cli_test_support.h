#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace mirl::cli::testing {

struct ProcessResult {
    int status = -1;  // exit status, or 128 + signal when killed
    std::string out;
    std::string err;
};

// Runs a program with the given standard input (nullptr: /dev/null) and
// collects its output. `onError` sees standard error as it grows and may
// signal the child (by its pid) while it runs. With `errorOnTerminal`,
// standard error is a terminal (one that passes bytes unchanged), as in an
// interactive shell; otherwise it is a pipe. With `withoutTerminal` the
// child starts a session of its own, so it has no controlling terminal
// (as under setsid, cron or a service).
inline ProcessResult runProcess(const std::string& program,
                                const std::vector<std::string>& arguments,
                                const std::string* input = nullptr,
                                const std::function<void(pid_t, const std::string&)>& onError = {},
                                const std::string& workingFolder = {}, bool errorOnTerminal = false,
                                bool withoutTerminal = false) {
    int inPipe[2], outPipe[2], errPipe[2];
    if (::pipe(inPipe) != 0 || ::pipe(outPipe) != 0) return {};
    if (errorOnTerminal) {
        termios raw{};
        ::cfmakeraw(&raw);
        if (::openpty(&errPipe[0], &errPipe[1], nullptr, &raw, nullptr) != 0) return {};
    } else if (::pipe(errPipe) != 0) {
        return {};
    }
    // Everything the child needs is made before the fork: the test's own
    // threads (a local server, say) may hold the allocator's lock at that
    // moment, and a child that allocates before exec would wait on it
    // forever.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        if (withoutTerminal) ::setsid();
        if (input) {
            ::dup2(inPipe[0], 0);
        } else {
            const int null = ::open("/dev/null", O_RDONLY);
            ::dup2(null, 0);
        }
        ::dup2(outPipe[1], 1);
        ::dup2(errPipe[1], 2);
        for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
            ::close(fd);
        if (!workingFolder.empty() && ::chdir(workingFolder.c_str()) != 0) ::_exit(126);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(inPipe[0]);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (input && !input->empty()) {
        // The child may end without reading its input (help, an early
        // error): the write then fails with EPIPE rather than killing the
        // test with SIGPIPE. The signal is held for this thread only and a
        // pending one is taken back before the mask is restored.
        sigset_t pipeSignal, previous;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
        const ssize_t written = ::write(inPipe[1], input->data(), input->size());
        if (written < 0 && errno == EPIPE) {
            const timespec now{0, 0};
            ::sigtimedwait(&pipeSignal, nullptr, &now);
        }
        ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }
    ::close(inPipe[1]);
    ProcessResult result;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    int open = 2;
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got <= 0) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
                continue;
            }
            (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(got));
            if (i == 1 && onError) onError(child, result.err);
        }
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

inline std::string cliPath() { return MIRL_BINARY_DIR "/bin/mirl-cli"; }

}  // namespace mirl::cli::testing
