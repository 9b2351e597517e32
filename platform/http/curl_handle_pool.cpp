#include "platform/http/curl_handle_pool.h"

#include <sys/socket.h>

namespace mirl::platform::http {

namespace {
// Enough for the parallel fetches of a save and a player's requests at
// once; beyond that the least recently used handle and its connection go.
constexpr std::size_t kMaxIdle = 16;

// A connection now outlives its transfer: no program started meanwhile may
// inherit it (libcurl's own sockets would be).
curl_socket_t openSocket(void*, curlsocktype, curl_sockaddr* address) {
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

}  // namespace

CurlHandlePool& CurlHandlePool::shared() {
    static CurlHandlePool* const pool = new CurlHandlePool();
    return *pool;
}

CurlHandlePool::CurlHandlePool() : share_(curl_share_init()) {
    // Connections are not shared through it: libcurl does not support using
    // one connection cache from several threads. Each handle keeps its own.
    if (!share_) return;
    curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &CurlHandlePool::lock);
    curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &CurlHandlePool::unlock);
    curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
}

void CurlHandlePool::lock(CURL*, curl_lock_data data, curl_lock_access, void* pool) {
    static_cast<CurlHandlePool*>(pool)->shareLocks_.at(data).lock();
}

void CurlHandlePool::unlock(CURL*, curl_lock_data data, void* pool) {
    static_cast<CurlHandlePool*>(pool)->shareLocks_.at(data).unlock();
}

CurlHandlePool::Lease CurlHandlePool::acquire(const std::string& origin, bool fresh) {
    CURL* easy = nullptr;
    if (!fresh) {
        std::lock_guard lock(mutex_);
        for (auto entry = idle_.begin(); entry != idle_.end(); ++entry) {
            if (entry->first != origin) continue;
            easy = entry->second;
            idle_.erase(entry);
            break;
        }
    }
    const bool reused = easy != nullptr;
    if (!easy) easy = curl_easy_init();
    if (easy) prepare(easy);
    return Lease(*this, origin, easy, reused);
}

void CurlHandlePool::prepare(CURL* easy) {
    // Set again each time: releasing a handle resets it.
    if (share_) curl_easy_setopt(easy, CURLOPT_SHARE, share_);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &openSocket);
}

void CurlHandlePool::release(std::string origin, CURL* easy, bool discarded) {
    if (!easy) return;
    if (discarded) {
        curl_easy_cleanup(easy);
        return;
    }
    curl_easy_reset(easy);
    CURL* dropped = nullptr;
    {
        std::lock_guard lock(mutex_);
        idle_.emplace_front(std::move(origin), easy);
        if (idle_.size() > kMaxIdle) {
            dropped = idle_.back().second;
            idle_.pop_back();
        }
    }
    if (dropped) curl_easy_cleanup(dropped);
}

}  // namespace mirl::platform::http
