/*
 * Receives termination signals through a descriptor on a thread of its own and turns them into a
 * cancellation. The constructor blocks the signals, opens both descriptors and starts the watcher.
 * The destructor wakes the watcher through the eventfd and joins it before closing what it polls.
 */
#include "cli/interrupt_monitor.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace mirl::cli {

namespace {

// Ctrl-C, a termination request, a closed terminal and Ctrl-\\ all stop the
// work the same way, so the output is removed whichever one arrives.
sigset_t watchedSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&set, signal);
    return set;
}

}  // namespace

InterruptMonitor::InterruptMonitor() {
    const sigset_t set = watchedSignals();
    // Blocking must come first: an unblocked signal would take its default action instead of
    // waiting to be read from the signalfd.
    if (const int failure = ::pthread_sigmask(SIG_BLOCK, &set, nullptr); failure != 0)
        throw std::system_error(failure, std::generic_category(), "pthread_sigmask");
    signalDescriptor_ = ::signalfd(-1, &set, SFD_CLOEXEC);
    stopDescriptor_ = ::eventfd(0, EFD_CLOEXEC);
    if (signalDescriptor_ < 0 || stopDescriptor_ < 0) {
        // Saved at once, because close may change errno.
        const int failure = errno;
        if (signalDescriptor_ >= 0) ::close(signalDescriptor_);
        if (stopDescriptor_ >= 0) ::close(stopDescriptor_);
        throw std::system_error(failure, std::generic_category(), "signalfd");
    }
    // Started last, so a throw above leaves no thread to join.
    watcher_ = std::thread([this] { watch(); });
}

InterruptMonitor::~InterruptMonitor() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(stopDescriptor_, &one, sizeof one);
    watcher_.join();
    ::close(signalDescriptor_);
    ::close(stopDescriptor_);
}

std::optional<int> InterruptMonitor::observedSignal() const {
    return lock_.withLock([&] { return observedSignal_; });
}

void InterruptMonitor::watch() {
    pollfd descriptors[2] = {{signalDescriptor_, POLLIN, 0}, {stopDescriptor_, POLLIN, 0}};
    while (true) {
        if (::poll(descriptors, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (descriptors[1].revents != 0) return;
        if (descriptors[0].revents == 0) continue;
        signalfd_siginfo info{};
        if (::read(signalDescriptor_, &info, sizeof info) != sizeof info) continue;
        lock_.withLock([&] {
            // Stored before cancel(), so whoever sees the cancellation finds the signal. Later
            // signals do not replace the first.
            if (!observedSignal_) observedSignal_ = static_cast<int>(info.ssi_signo);
        });
        cancellation_.cancel();
    }
}

}  // namespace mirl::cli
