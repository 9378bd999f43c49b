// Published rate limits of the web services, kept by waiting, never by failing. A limit belongs
// to the service, whatever its address, and its gate is shared by every thread of the process:
// the ten threads of a batch, a metadata fetch and a title lookup all queue at the same one.
// A service's answers may ask for less than it publishes; the gate then keeps to that, never to
// more than the published limit.
#pragma once

#include <vellumark/http_session.h>

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

namespace vellumark {

struct PaceLimit {
    int in_flight = 0;  // requests at once; 0 for no such limit
    int per_window = 0; // request starts within one window; 0 for no such limit
    std::chrono::milliseconds window{1000};
};

// The tighter of two limits on each count: fewer at once, and the slower of the two rates.
PaceLimit tighter(const PaceLimit& a, const PaceLimit& b);

// The published limit of a service, by its name in the endpoints table; keyed tells whether the
// requests carry the user's key for it, contact whether they carry the user's contact address
// (Crossref's polite pool). Nothing for a service that asks for no pacing.
std::optional<PaceLimit> published_limit(const QString& service, bool keyed, bool contact = true);

// A limit that an answer asks for in its headers, and until when it holds (nothing: until an
// answer says otherwise).
struct AdvertisedLimit {
    PaceLimit limit;
    std::optional<std::chrono::steady_clock::time_point> until;
};

// An answer that waits longer than this between two requests is not followed: a daily budget
// used up would hold every thread of a batch for hours; its 429s end that source instead.
inline constexpr std::chrono::seconds MAX_ADVERTISED_INTERVAL{30};

// What the answer of a service asks for: Crossref's x-rate-limit-limit per
// x-rate-limit-interval and x-concurrency-limit; CORE's X-RateLimit-Remaining requests until
// X-RateLimit-Reset (a Unix time or seconds from now), spread evenly. Nothing when it asks for
// nothing readable.
std::optional<AdvertisedLimit> advertised_limit(
    const QString& service, const HttpResponse& answer,
    const QDateTime& now = QDateTime::currentDateTimeUtc(),
    std::chrono::steady_clock::time_point steady_now = std::chrono::steady_clock::now());

// The service's gate keeps from now on to the tighter of its published limit and this one,
// until the advertised limit lapses or a later answer replaces it.
void note_advertised(const QString& service, const AdvertisedLimit& limit);

class PaceGate;

// A request's place at its service's gate, given back when the ticket ends.
class PaceTicket {
public:
    PaceTicket() = default; // holds no place
    explicit PaceTicket(PaceGate* gate)
        : _gate(gate) {}
    ~PaceTicket();
    PaceTicket(PaceTicket&& other) noexcept;
    PaceTicket& operator=(PaceTicket&& other) noexcept;
    PaceTicket(const PaceTicket&) = delete;
    PaceTicket& operator=(const PaceTicket&) = delete;

private:
    PaceGate* _gate = nullptr;
};

// Waits until a request to the service may start within the published limit (nothing: none)
// and what the service's answers asked for, then takes its place.
PaceTicket enter_gate(const QString& service, const std::optional<PaceLimit>& published);

} // namespace vellumark
