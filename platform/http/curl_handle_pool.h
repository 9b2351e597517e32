#pragma once

// Internal to platform/http.

#include <curl/curl.h>

#include <array>
#include <cstddef>
#include <list>
#include <mutex>
#include <string>
#include <utility>

namespace mirl::platform::http {

// libcurl easy handles kept from one transfer to the next. A handle keeps
// the connection its last transfer left open, so the next request to that
// origin skips the connect and the TLS handshake; all handles share one
// name cache and one TLS session cache. A handle goes back reset to
// libcurl's defaults (no headers, no credentials, no callbacks) and the
// cookie engine is never switched on, so nothing of one request goes with
// the next but the connection.
class CurlHandlePool {
  public:
    // A handle, out of the pool until the lease ends.
    class Lease {
      public:
        Lease(CurlHandlePool& pool, std::string origin, CURL* easy, bool reused)
            : pool_(pool), origin_(std::move(origin)), easy_(easy), reused_(reused) {}
        ~Lease() { pool_.release(std::move(origin_), easy_, discarded_); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

        // Null when libcurl could not make one.
        CURL* get() const { return easy_; }
        // Whether the handle served an earlier transfer.
        bool reused() const { return reused_; }
        // The handle is destroyed instead of going back: libcurl may keep
        // state from a failed transfer that a reset does not clear (7.88
        // refuses CURLOPT_BUFFERSIZE on a handle whose name lookup failed).
        void discard() { discarded_ = true; }

      private:
        CurlHandlePool& pool_;
        std::string origin_;
        CURL* easy_;
        bool reused_;
        bool discarded_ = false;
    };

    // Never destroyed: transfers may still run while the process exits.
    static CurlHandlePool& shared();

    // The handle most recently used for `origin` (scheme, host and port)
    // when one is free, else a new one; always a new one when `fresh`.
    Lease acquire(const std::string& origin, bool fresh = false);

  private:
    CurlHandlePool();
    // What every lease starts with.
    void prepare(CURL* easy);
    void release(std::string origin, CURL* easy, bool discarded);
    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* pool);
    static void unlock(CURL*, curl_lock_data data, void* pool);

    CURLSH* share_ = nullptr;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> shareLocks_;
    std::mutex mutex_;
    // Free handles with the origin each last talked to, most recent first.
    std::list<std::pair<std::string, CURL*>> idle_;
};

}  // namespace mirl::platform::http
