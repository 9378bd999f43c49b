#include "net/shared_caches.h"

#include "net/session.h"

#include <curl/curl.h>

#include <QtGlobal>

#include <array>
#include <atomic>
#include <map>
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

// The idle connections one thread keeps open, over all hosts.
constexpr long THREAD_CONNECTIONS = 32;
// The longest wait for activity before libcurl is asked again, so that its progress callback
// (which carries a stop) runs often.
constexpr int POLL_MS = 200;

// A number of the calling thread's own, never given to another thread (a finished thread's id
// may be taken by a new one).
quint64 thread_serial() {
    static std::atomic<quint64> next{0};
    thread_local const quint64 serial = next++;
    return serial;
}

CURLcode perform_on(CURLM* multi, CURL* curl) {
    if (curl_multi_add_handle(multi, curl) != CURLM_OK)
        return CURLE_FAILED_INIT;
    CURLcode result = CURLE_FAILED_INIT;
    for (bool done = false; !done;) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK)
            break;
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left))
            if (message->msg == CURLMSG_DONE && message->easy_handle == curl) {
                result = message->data.result;
                done = true;
            }
        if (!done && curl_multi_poll(multi, nullptr, 0, POLL_MS, nullptr) != CURLM_OK)
            break;
    }
    curl_multi_remove_handle(multi, curl);
    return result;
}

} // namespace

struct SharedCaches::Impl {
    Locks locks;
    CURLSH* share = (init_http(), curl_share_init());
    std::mutex threads_lock;
    std::map<quint64, CURLM*> multis; // by thread_serial(), each used by its thread alone

    Impl() {
        if (!share)
            return;
        curl_share_setopt(share, CURLSHOPT_LOCKFUNC, lock_data);
        curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, unlock_data);
        curl_share_setopt(share, CURLSHOPT_USERDATA, &locks);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }
    ~Impl() {
        // Every session has let go of the caches by now: no thread uses its multi handle.
        for (const auto& [thread, multi] : multis)
            curl_multi_cleanup(multi);
        curl_share_cleanup(share);
    }

    // The calling thread's multi handle, made on its first transfer.
    CURLM* multi_of_this_thread() {
        const std::lock_guard<std::mutex> guard(threads_lock);
        CURLM*& multi = multis[thread_serial()];
        if (!multi) {
            multi = curl_multi_init();
            if (multi)
                curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, THREAD_CONNECTIONS);
        }
        return multi;
    }
};

SharedCaches::SharedCaches()
    : _impl(std::make_unique<Impl>()) {}

SharedCaches::~SharedCaches() = default;

void SharedCaches::attach(void* curl) const {
    if (_impl->share)
        curl_easy_setopt(static_cast<CURL*>(curl), CURLOPT_SHARE, _impl->share);
}

int SharedCaches::perform(void* curl) const {
    CURLM* multi = _impl->multi_of_this_thread();
    if (!multi)
        return curl_easy_perform(static_cast<CURL*>(curl));
    return perform_on(multi, static_cast<CURL*>(curl));
}

} // namespace vellumark
