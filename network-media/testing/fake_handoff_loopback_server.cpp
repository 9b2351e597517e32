/*
 * Answers loopback proxy calls from memory, without a socket: a start gets a numbered session or
 * an error, or is kept until the test releases it. Sessions become live in newSession and leave
 * the live list in stop; proxyURL hands out targets for live sessions only, and originalURL
 * recognises just those. One mutex guards the state, and completions run after it is unlocked.
 */
#include "network-media/testing/fake_handoff_loopback_server.h"

#include <algorithm>

namespace mirl::testing {

// The caller must hold mutex_: the id counter and both lists change here without a lock of their
// own.
HandoffLoopbackServer::Session FakeHandoffLoopbackServer::newSession(Headers headers) {
    Session session{"session-" + std::to_string(nextId_++)};
    started_.push_back(std::move(headers));
    live_.push_back(session);
    return session;
}

void FakeHandoffLoopbackServer::start(Headers headers, StartCompletion completion) {
    std::unique_lock lock(mutex_);
    // Holding is checked before failure, so a start made while both are set is kept, and gets a
    // session on release.
    if (hold_) {
        held_.push_back({std::move(headers), std::move(completion)});
        return;
    }
    if (failure_) {
        const auto error = *failure_;
        // mutex_ is not recursive, so a completion that calls proxyURL or stop must find it
        // unlocked.
        lock.unlock();
        completion(std::nullopt, error);
        return;
    }
    const auto session = newSession(std::move(headers));
    lock.unlock();
    completion(session, std::nullopt);
}

std::optional<std::string> FakeHandoffLoopbackServer::proxyURL(const std::string& target,
                                                               const Session& session) {
    std::lock_guard lock(mutex_);
    if (refuseProxy_ || std::find(live_.begin(), live_.end(), session) == live_.end()) {
        return std::nullopt;
    }
    proxied_.push_back(target);
    return target;
}

std::optional<std::string> FakeHandoffLoopbackServer::originalURL(const std::string& proxyURL) {
    std::lock_guard lock(mutex_);
    if (std::find(proxied_.begin(), proxied_.end(), proxyURL) == proxied_.end()) {
        return std::nullopt;
    }
    return proxyURL;
}

void FakeHandoffLoopbackServer::stop(const Session& session) {
    std::lock_guard lock(mutex_);
    // Stopping a session that is not live still records it, so repeated stops show in the list.
    std::erase(live_, session);
    stopped_.push_back(session);
}

void FakeHandoffLoopbackServer::holdStarts(bool hold) {
    std::lock_guard lock(mutex_);
    // Turning holding off does not complete the starts already held; releaseHeldStarts does.
    hold_ = hold;
}

std::size_t FakeHandoffLoopbackServer::releaseHeldStarts() {
    // Sessions are made under the lock, oldest start first, and completions run after it. A start
    // made by a completion is not part of the returned count.
    std::vector<std::pair<Session, StartCompletion>> ready;
    {
        std::lock_guard lock(mutex_);
        for (auto& held : held_) {
            ready.emplace_back(newSession(std::move(held.headers)), std::move(held.completion));
        }
        held_.clear();
    }
    for (auto& [session, completion] : ready) completion(session, std::nullopt);
    return ready.size();
}

std::size_t FakeHandoffLoopbackServer::heldStartCount() const {
    std::lock_guard lock(mutex_);
    return held_.size();
}

void FakeHandoffLoopbackServer::failStarts(std::optional<HandoffLoopbackError> error) {
    std::lock_guard lock(mutex_);
    failure_ = error;
}

void FakeHandoffLoopbackServer::refuseProxy(bool refuse) {
    std::lock_guard lock(mutex_);
    refuseProxy_ = refuse;
}

std::vector<HandoffLoopbackServer::Headers> FakeHandoffLoopbackServer::startedHeaders() const {
    std::lock_guard lock(mutex_);
    return started_;
}

std::vector<HandoffLoopbackServer::Session> FakeHandoffLoopbackServer::stoppedSessions() const {
    std::lock_guard lock(mutex_);
    return stopped_;
}

std::vector<HandoffLoopbackServer::Session> FakeHandoffLoopbackServer::liveSessions() const {
    std::lock_guard lock(mutex_);
    return live_;
}

std::vector<std::string> FakeHandoffLoopbackServer::proxiedTargets() const {
    std::lock_guard lock(mutex_);
    return proxied_;
}

}  // namespace mirl::testing
