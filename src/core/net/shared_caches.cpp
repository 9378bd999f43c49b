#include "net/shared_caches.h"

#include "net/session.h"

#include <curl/curl.h>

#include <array>
#include <mutex>

namespace vellumark {

namespace {

// libcurl asks for one lock per kind of shared data, from whichever thread runs a transfer.
using Locks = std::array<std::mutex, CURL_LOCK_DATA_LAST>;

void lock_data(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    (*static_cast<Locks*>(user))[data].lock();
}

void unlock_data(CURL*, curl_lock_data data, void* user) {
    (*static_cast<Locks*>(user))[data].unlock();
}

} // namespace

struct SharedCaches::Impl {
    Locks locks;
    CURLSH* share = (init_http(), curl_share_init());

    Impl() {
        if (!share)
            return;
        curl_share_setopt(share, CURLSHOPT_LOCKFUNC, lock_data);
        curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, unlock_data);
        curl_share_setopt(share, CURLSHOPT_USERDATA, &locks);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }
    ~Impl() { curl_share_cleanup(share); }
};

SharedCaches::SharedCaches()
    : _impl(std::make_unique<Impl>()) {}

SharedCaches::~SharedCaches() = default;

void SharedCaches::attach(void* curl) const {
    if (_impl->share)
        curl_easy_setopt(static_cast<CURL*>(curl), CURLOPT_SHARE, _impl->share);
}

} // namespace vellumark
