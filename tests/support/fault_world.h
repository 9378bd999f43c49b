// A world of web services that answer as the real ones do (SERVICES.md) for the papers
// 10.5555/soak.N, except that a share of all requests meets a fault instead. Which request meets
// which fault follows from a seed and the request itself (its address and how often that address
// was asked), not from the order in which threads ask, so a seed replays the same world.
//
//   FaultWorld world(seed);
//   DownloadWorker worker(lines, {.out_dir = out, .threads = 10, .endpoints = world.endpoints(),
//                                 .source_pause = no_pause});
//   world.pdf(doi);      // the only bytes that are this paper's PDF
//   world.injected();    // how often each fault was met
#pragma once

#include "support/fake_server.h"

#include "net/endpoints.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace vellumark::test {

enum class Fault {
    stall,         // no byte for longer than the request's time limit
    reset,         // the connection is reset (after a redirect to a listener that resets)
    truncated,     // the answer announces its length and ends halfway
    slow_drip,     // the whole answer, a few bytes at a time
    endless,       // a body without end
    gzip_bomb,     // a small gzip body that unpacks to 64 MiB
    redirect_loop, // redirects without end
    garbage,       // bytes that are no JSON, HTML or PDF, under the expected type
    wrong_shape,   // JSON of the wrong shape: other types, deep nesting, numbers beyond range
    html_as_pdf,   // a challenge page declared application/pdf
    truncated_pdf, // the first bytes of the PDF, complete as an answer, declared application/pdf
    rate_limited,  // 429 with a JSON message
    server_error,  // 500, 502 or 503
};
inline constexpr int FAULT_KINDS = 13;
const char* fault_name(Fault fault);

class FaultWorld {
public:
    // share: of all requests, how many meet a fault. stall_ms: how long a stall lasts; past the
    // 15 s of a service query.
    explicit FaultWorld(std::uint64_t seed, double share = 1.0 / 3, int stall_ms = 16'000);
    ~FaultWorld();
    FaultWorld(const FaultWorld&) = delete;
    FaultWorld& operator=(const FaultWorld&) = delete;

    static QString doi(int n);
    // The paper's PDF as this world serves it, or empty when no service holds a copy.
    QByteArray pdf(const QString& doi) const;
    Endpoints endpoints() const;

    std::map<Fault, int> injected() const;
    int requests() const;

private:
    Reply _answer(const RecordedRequest& request);
    Reply _faithful(const std::string& service, int paper, bool pdf_request) const;
    Reply _fault(Fault fault, Reply faithful, std::uint64_t draw) const;

    struct ResetListener;
    std::uint64_t _seed;
    double _share;
    int _stall_ms;
    std::unique_ptr<ResetListener> _reset;
    mutable std::mutex _mutex;
    std::map<std::string, int> _asked; // address -> times asked
    std::array<int, FAULT_KINDS> _injected{};
    int _requests = 0;
    FakeServer _server; // last: it stops before what its handler uses goes away
};

} // namespace vellumark::test
