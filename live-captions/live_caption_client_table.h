/*
 * Keeps a map from session id to a shared client and routes each session's prepare, cancel and
 * finish calls to the client stored under that id. One mutex guards the map, and it is released
 * before a client is called, so a completion that runs at once can enter the table again. An id
 * with no client still gets its done callback through live_caption_async.
 */
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "live-captions/live_caption_async.h"
#include "live-captions/live_caption_provider.h"

namespace mirl {

// The service clients of a preference-configured provider, one per
// prepared session, with the session rules both providers share: a client
// is stored before its own preparation runs and removed again when that
// fails; cancel keeps it, finish drops it. Thread-safe.
template <typename Client>
class LiveCaptionClientTable {
  public:
    std::shared_ptr<Client> find(const std::string& id) {
        std::lock_guard lock(mutex_);
        const auto found = clients_.find(id);
        return found == clients_.end() ? nullptr : found->second;
    }

    void prepare(const LiveCaptionProviderSession& session, std::shared_ptr<Client> client,
                 LiveCaptionCompletion<std::monostate> done) {
        {
            std::lock_guard lock(mutex_);
            clients_[session.id] = client;
        }
        // The callback holds a plain pointer to the table, so the table must outlive each pending
        // preparation.
        client->prepare(session, [this, client, id = session.id, done = std::move(done)](
                                     platform::dispatch::Outcome<std::monostate> outcome) {
            // Forgetting comes first, so a done callback that looks the id up no longer finds the
            // failed client.
            if (!outcome.succeeded()) forget(id, client);
            done(std::move(outcome));
        });
    }

    void cancel(const std::string& id, LiveCaptionDone done) {
        if (const auto client = find(id)) return client->cancel(id, std::move(done));
        live_caption_async::finished(std::move(done));
    }

    void finish(const std::string& id, LiveCaptionDone done) {
        std::shared_ptr<Client> client;
        {
            std::lock_guard lock(mutex_);
            if (const auto found = clients_.find(id); found != clients_.end()) {
                // Taking the client out under the lock means that of two concurrent finish calls
                // only one reaches it.
                client = std::move(found->second);
                clients_.erase(found);
            }
        }
        if (client) return client->finish(id, std::move(done));
        live_caption_async::finished(std::move(done));
    }

  private:
    void forget(const std::string& id, const std::shared_ptr<Client>& client) {
        std::lock_guard lock(mutex_);
        // The pointer comparison protects a successor: if the id was prepared again meanwhile, the
        // late failure of the old client leaves the new one stored.
        if (const auto found = clients_.find(id);
            found != clients_.end() && found->second == client) {
            clients_.erase(found);
        }
    }

    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<Client>> clients_;
};

}  // namespace mirl
