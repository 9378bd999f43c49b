// The caches that the sessions of one run share: open connections, DNS answers and TLS
// sessions, so that a batch pays one TCP and TLS handshake per host instead of one per paper.
// Cookies are deliberately not shared: each session keeps its own jar.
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

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

} // namespace vellumark
