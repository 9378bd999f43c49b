#include "net/pacing.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace vellumark {

namespace {

using Clock = std::chrono::steady_clock;

// Every window is kept this much longer than published: a service counts requests as they
// arrive, and the way there can bring two of them closer together than they were sent.
constexpr std::chrono::milliseconds ARRIVAL_MARGIN{100};

} // namespace

class PaceGate {
public:
    void enter(const PaceLimit& limit) {
        std::unique_lock lock(_mutex);
        for (;;) {
            if (limit.in_flight > 0 && _in_flight >= limit.in_flight) {
                _changed.wait(lock);
                continue;
            }
            const auto now = Clock::now();
            if (limit.per_window > 0 && _starts.size() >= size_t(limit.per_window)) {
                const auto free_at = _starts[_starts.size() - size_t(limit.per_window)] +
                                     limit.window + ARRIVAL_MARGIN;
                if (now < free_at) {
                    _changed.wait_until(lock, free_at);
                    continue;
                }
            }
            ++_in_flight;
            _starts.push_back(now);
            while (limit.per_window > 0 && _starts.size() > size_t(limit.per_window))
                _starts.pop_front();
            return;
        }
    }

    void leave() {
        {
            std::lock_guard lock(_mutex);
            --_in_flight;
        }
        _changed.notify_all();
    }

private:
    std::mutex _mutex;
    std::condition_variable _changed;
    int _in_flight = 0;
    std::deque<Clock::time_point> _starts; // the latest starts, oldest first
};

namespace {

// The gates live as long as the process: a limit outlasts every run and every session.
PaceGate& gate_of(const QString& service) {
    static std::mutex mutex;
    static std::map<QString, std::unique_ptr<PaceGate>> gates;
    std::lock_guard lock(mutex);
    std::unique_ptr<PaceGate>& gate = gates[service];
    if (!gate)
        gate = std::make_unique<PaceGate>();
    return *gate;
}

} // namespace

std::optional<PaceLimit> published_limit(const QString& service, bool keyed) {
    using std::chrono::milliseconds;
    // Crossref's polite pool (every request carries mailto) since December 2025: 10 a second and
    // 3 to 5 at a time, of which 3 is safe.
    if (service == QLatin1String("crossref"))
        return PaceLimit{3, 10, milliseconds(1000)};
    if (service == QLatin1String("arxiv"))
        return PaceLimit{1, 1, milliseconds(3000)};
    if (service == QLatin1String("ncbi"))
        return PaceLimit{0, keyed ? 10 : 3, milliseconds(1000)};
    // Without a key Semantic Scholar shares one pool among all callers and publishes no rate.
    if (service == QLatin1String("semantic_scholar") && keyed)
        return PaceLimit{0, 1, milliseconds(1000)};
    return std::nullopt;
}

PaceTicket enter_gate(const QString& service, const PaceLimit& limit) {
    PaceGate& gate = gate_of(service);
    gate.enter(limit);
    return PaceTicket(&gate);
}

PaceTicket::~PaceTicket() {
    if (_gate)
        _gate->leave();
}

PaceTicket::PaceTicket(PaceTicket&& other) noexcept
    : _gate(std::exchange(other._gate, nullptr)) {}

PaceTicket& PaceTicket::operator=(PaceTicket&& other) noexcept {
    if (this != &other) {
        if (_gate)
            _gate->leave();
        _gate = std::exchange(other._gate, nullptr);
    }
    return *this;
}

} // namespace vellumark
