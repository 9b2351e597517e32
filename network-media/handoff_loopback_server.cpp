/*
 * Keeps the process's one proxy pointer behind a mutex and words the start errors.
 */
#include "network-media/handoff_loopback_server.h"

#include <mutex>

namespace mirl {

namespace {
std::mutex sharedMutex;
std::shared_ptr<HandoffLoopbackServer> sharedServer;
}  // namespace

std::string HandoffLoopbackError::description() const {
    switch (kind_) {
        case Kind::unavailable:
            return "No loopback proxy is running.";
        case Kind::listenerNotReady:
            return "The loopback proxy did not become ready in time.";
        case Kind::invalidPort:
            return "The loopback proxy has no valid port.";
    }
    // Reached only for a value outside the enumerators.
    return "The loopback proxy could not start.";
}

// Returns a counted copy, so the caller's proxy outlives a later setShared. Null until one is
// installed.
std::shared_ptr<HandoffLoopbackServer> HandoffLoopbackServer::shared() {
    std::lock_guard lock(sharedMutex);
    return sharedServer;
}

// Passing null uninstalls the proxy.
void HandoffLoopbackServer::setShared(std::shared_ptr<HandoffLoopbackServer> server) {
    std::lock_guard lock(sharedMutex);
    sharedServer = std::move(server);
}

}  // namespace mirl
