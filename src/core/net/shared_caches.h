// The caches that the sessions of one run share: DNS answers and TLS sessions, and open
// connections kept per thread, so that a batch pays one TCP and TLS handshake per host and
// thread instead of one per paper. libcurl documents a connection cache that concurrently
// running threads share as unsupported, so each thread drives its transfers through a multi
// handle of its own, which holds that thread's connections. Cookies are deliberately not shared:
// each session keeps its own jar.
#pragma once

#include <memory>

namespace vellumark {

class SharedCaches {
public:
    SharedCaches();
    ~SharedCaches();
    SharedCaches(const SharedCaches&) = delete;
    SharedCaches& operator=(const SharedCaches&) = delete;

    // Makes a libcurl easy handle use these caches; the caches must outlive the handle's use.
    void attach(void* curl) const;

    // Runs the transfer of an attached easy handle to its end on the connections of the calling
    // thread; returns its CURLcode.
    int perform(void* curl) const;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

} // namespace vellumark
