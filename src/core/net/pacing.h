// Published rate limits of the web services, kept by waiting, never by failing. A limit belongs
// to the service, whatever its address, and its gate is shared by every thread of the process:
// the ten threads of a batch, a metadata fetch and a title lookup all queue at the same one.
#pragma once

#include <QString>

#include <chrono>
#include <optional>

namespace vellumark {

struct PaceLimit {
    int in_flight = 0;  // requests at once; 0 for no such limit
    int per_window = 0; // request starts within one window; 0 for no such limit
    std::chrono::milliseconds window{1000};
};

// The published limit of a service, by its name in the endpoints table; keyed tells whether the
// requests carry the user's key for it. Nothing for a service that asks for no pacing.
std::optional<PaceLimit> published_limit(const QString& service, bool keyed);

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

// Waits until a request to the service may start within the limit, then takes its place.
PaceTicket enter_gate(const QString& service, const PaceLimit& limit);

} // namespace vellumark
