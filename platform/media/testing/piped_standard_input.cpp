/*
 * Swaps descriptor 0 of the running process for a terminal, a file or a pipe, and swaps it back on
 * destruction. The old input is kept as a duplicate in savedInput_. After each swap StandardInput
 * is told to forget the process input, so that call has to follow the dup2().
 */
#include "platform/media/testing/piped_standard_input.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "platform/media/standard_input.h"

extern char** environ;

namespace mirl::platform::media::testing {

PipedStandardInput::PipedStandardInput(const std::string& file, Kind kind) {
    savedInput_ = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    if (kind == Kind::terminal) {
        terminal_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        // The other end of the terminal can be opened only after grantpt() and unlockpt().
        // terminal_ stays open for the object's lifetime, because closing it would hang up the
        // terminal on descriptor 0.
        if (terminal_ < 0 || ::grantpt(terminal_) != 0 || ::unlockpt(terminal_) != 0)
            throw std::runtime_error("no terminal");
        const int fd = ::open(::ptsname(terminal_), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) throw std::runtime_error("cannot open the terminal");
        ::dup2(fd, STDIN_FILENO);
        ::close(fd);
    } else if (kind == Kind::redirectedFile) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) throw std::runtime_error("cannot open " + file);
        ::dup2(fd, STDIN_FILENO);
        ::close(fd);
    } else {
        int ends[2];
        // Close-on-exec keeps cat from inheriting the read end; the dup2 action gives it the write
        // end as its standard output. This process closes its own copy of the write end, or the
        // reader would never see the end of the file.
        if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
        const char* argv[] = {"cat", file.c_str(), nullptr};
        pid_t pid = -1;
        const int rc =
            posix_spawnp(&pid, "cat", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(ends[1]);
        // posix_spawnp() returns the error number itself and does not report through errno.
        if (rc != 0) {
            ::close(ends[0]);
            throw std::runtime_error("cannot start cat");
        }
        writer_ = pid;
        ::dup2(ends[0], STDIN_FILENO);
        ::close(ends[0]);
    }
    StandardInput::forgetProcessInputForTesting();
}

PipedStandardInput::~PipedStandardInput() {
    ::dup2(savedInput_, STDIN_FILENO);
    ::close(savedInput_);
    StandardInput::forgetProcessInputForTesting();
    if (terminal_ >= 0) ::close(terminal_);
    // The check matters: writer_ is -1 when no cat was started, and kill() with -1 addresses every
    // process it may signal. waitpid() then reaps the child.
    if (writer_ > 0) {
        ::kill(writer_, SIGTERM);
        int status = 0;
        ::waitpid(writer_, &status, 0);
    }
}

}  // namespace mirl::platform::media::testing
