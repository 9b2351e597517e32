#include "platform/files/mapped_read_guard.h"

#include <setjmp.h>
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <system_error>

namespace mirl::platform::files {

namespace {

struct ActiveGuard {
    std::uintptr_t begin;
    std::uintptr_t end;
    sigjmp_buf jump;
};

// Read by the signal handler on the faulting thread itself: a plain
// thread-local pointer, set before the guarded step and cleared after it.
constinit thread_local ActiveGuard* activeGuard = nullptr;

struct sigaction previousAction {};

// The fault is not ours: as if our handler had never been installed.
void passOn(int signal, siginfo_t* info, void* context) {
    if (previousAction.sa_flags & SA_SIGINFO)
        return previousAction.sa_sigaction(signal, info, context);
    if (previousAction.sa_handler == SIG_IGN && info->si_code <= 0) return;
    if (previousAction.sa_handler != SIG_DFL && previousAction.sa_handler != SIG_IGN)
        return previousAction.sa_handler(signal);
    // The default action ends the process with SIGBUS: reset it, and the
    // signal raised now is delivered as soon as this handler returns
    // (before a faulting access would run again).
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(SIGBUS, &fallback, nullptr);
    ::raise(SIGBUS);
}

void onBusError(int signal, siginfo_t* info, void* context) {
    ActiveGuard* const guard = activeGuard;
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    if (guard != nullptr && info->si_code > 0 && address >= guard->begin && address < guard->end) {
        activeGuard = nullptr;
        siglongjmp(guard->jump, 1);
    }
    passOn(signal, info, context);
}

void installHandler() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_sigaction = onBusError;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        if (::sigaction(SIGBUS, &action, &previousAction) != 0)
            throw std::system_error(errno, std::generic_category(), "sigaction");
    });
}

}  // namespace

bool readMappedGuarded(std::span<const std::uint8_t> range, void (*step)(void*), void* context) {
    installHandler();
    ActiveGuard guard;
    guard.begin = reinterpret_cast<std::uintptr_t>(range.data());
    guard.end = guard.begin + range.size();
    // The signal mask is saved and restored by the jump: SIGBUS, blocked
    // while its handler runs, is open again afterwards.
    if (sigsetjmp(guard.jump, 1) != 0) return false;
    activeGuard = &guard;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    try {
        step(context);
    } catch (...) {
        std::atomic_signal_fence(std::memory_order_seq_cst);
        activeGuard = nullptr;
        throw;
    }
    std::atomic_signal_fence(std::memory_order_seq_cst);
    activeGuard = nullptr;
    return true;
}

}  // namespace mirl::platform::files
