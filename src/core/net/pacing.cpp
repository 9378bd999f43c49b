#include "net/pacing.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace vellumark {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Every window is kept this much longer than published: a service counts requests as they
// arrive, and the way there can bring two of them closer together than they were sent.
constexpr milliseconds ARRIVAL_MARGIN{100};

std::optional<PaceLimit> combined(const std::optional<PaceLimit>& published,
                                  const std::optional<AdvertisedLimit>& advertised,
                                  Clock::time_point now) {
    const bool lapsed = advertised && advertised->until && *advertised->until <= now;
    if (!advertised || lapsed)
        return published;
    return published ? tighter(*published, advertised->limit) : advertised->limit;
}

} // namespace

class PaceGate {
public:
    void enter(const std::optional<PaceLimit>& published) {
        std::unique_lock lock(_mutex);
        for (;;) {
            const auto now = Clock::now();
            const PaceLimit limit = combined(published, _advertised, now).value_or(PaceLimit{});
            if (limit.in_flight > 0 && _in_flight >= limit.in_flight) {
                _changed.wait(lock);
                continue;
            }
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
            // The history is as long as the longest count of starts ever asked for, so a limit
            // noted later still sees the starts before it.
            _history = std::max(_history, size_t(std::max(limit.per_window, 1)));
            while (_starts.size() > _history)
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

    void advertise(const AdvertisedLimit& limit) {
        {
            std::lock_guard lock(_mutex);
            _advertised = limit;
            _history = std::max(_history, size_t(std::max(limit.limit.per_window, 1)));
        }
        _changed.notify_all();
    }

private:
    std::mutex _mutex;
    std::condition_variable _changed;
    int _in_flight = 0;
    std::deque<Clock::time_point> _starts; // the latest starts, oldest first
    size_t _history = 1;
    std::optional<AdvertisedLimit> _advertised;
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

// A positive whole number of a header; nothing when absent or unreadable.
std::optional<qint64> header_number(const HttpResponse& answer, const char* name) {
    bool ok = false;
    const qint64 value = answer.header(QString::fromLatin1(name)).trimmed().toLongLong(&ok);
    return ok && value >= 0 ? std::optional(value) : std::nullopt;
}

// "1s", "60s", "500ms", or bare seconds.
std::optional<milliseconds> interval_of(const QString& text) {
    QString value = text.trimmed().toLower();
    qint64 unit_ms = 1000;
    if (value.endsWith(QLatin1String("ms"))) {
        value.chop(2);
        unit_ms = 1;
    } else if (value.endsWith(QLatin1Char('s'))) {
        value.chop(1);
    }
    bool ok = false;
    const qint64 count = value.toLongLong(&ok);
    return ok && count > 0 ? std::optional(milliseconds(count * unit_ms)) : std::nullopt;
}

std::optional<AdvertisedLimit> crossref_advertised(const HttpResponse& answer) {
    PaceLimit limit;
    const auto per_interval = header_number(answer, "x-rate-limit-limit");
    const auto interval = interval_of(answer.header(QStringLiteral("x-rate-limit-interval")));
    if (per_interval && *per_interval > 0 && interval) {
        limit.per_window = int(std::min<qint64>(*per_interval, 1'000'000));
        limit.window = *interval;
    }
    if (const auto at_once = header_number(answer, "x-concurrency-limit"); at_once && *at_once > 0)
        limit.in_flight = int(std::min<qint64>(*at_once, 1'000'000));
    if (limit.per_window == 0 && limit.in_flight == 0)
        return std::nullopt;
    return AdvertisedLimit{limit, std::nullopt};
}

// Unix times are large; anything smaller counts in seconds from now.
constexpr qint64 UNIX_TIME_FLOOR = 1'000'000'000;

std::optional<AdvertisedLimit> core_advertised(const HttpResponse& answer, const QDateTime& now,
                                               Clock::time_point steady_now) {
    const auto remaining = header_number(answer, "X-RateLimit-Remaining");
    const auto reset = header_number(answer, "X-RateLimit-Reset");
    if (!remaining || !reset)
        return std::nullopt;
    const qint64 seconds_left =
        *reset >= UNIX_TIME_FLOOR ? *reset - now.toSecsSinceEpoch() : *reset;
    if (seconds_left <= 0)
        return std::nullopt;
    // The remaining requests spread over the time left; none left: the next waits for the reset.
    const milliseconds interval(seconds_left * 1000 / std::max<qint64>(*remaining, 1));
    if (interval > MAX_ADVERTISED_INTERVAL)
        return std::nullopt;
    return AdvertisedLimit{PaceLimit{0, 1, interval},
                           steady_now + std::chrono::seconds(seconds_left)};
}

} // namespace

PaceLimit tighter(const PaceLimit& a, const PaceLimit& b) {
    PaceLimit out;
    if (a.in_flight > 0 && b.in_flight > 0)
        out.in_flight = std::min(a.in_flight, b.in_flight);
    else
        out.in_flight = std::max(a.in_flight, b.in_flight);
    const bool a_rate = a.per_window > 0;
    const bool b_rate = b.per_window > 0;
    // a is slower when a.per_window / a.window < b.per_window / b.window.
    const bool a_slower = a_rate && (!b_rate || qint64(a.per_window) * b.window.count() <
                                                    qint64(b.per_window) * a.window.count());
    const PaceLimit& rate = a_slower || !b_rate ? a : b;
    out.per_window = rate.per_window;
    out.window = rate.window;
    return out;
}

std::optional<PaceLimit> published_limit(const QString& service, bool keyed, bool contact) {
    // Crossref since December 2025: the polite pool (every request carries the user's mailto)
    // 10 a second and 3 to 5 at a time, of which 3 is safe; the public pool 5 a second, 1 at a
    // time.
    if (service == QLatin1String("crossref"))
        return contact ? PaceLimit{3, 10, milliseconds(1000)} : PaceLimit{1, 5, milliseconds(1000)};
    if (service == QLatin1String("arxiv"))
        return PaceLimit{1, 1, milliseconds(3000)};
    if (service == QLatin1String("ncbi"))
        return PaceLimit{0, keyed ? 10 : 3, milliseconds(1000)};
    // Without a key Semantic Scholar shares one pool among all callers and publishes no rate.
    if (service == QLatin1String("semantic_scholar") && keyed)
        return PaceLimit{0, 1, milliseconds(1000)};
    return std::nullopt;
}

std::optional<AdvertisedLimit> advertised_limit(const QString& service, const HttpResponse& answer,
                                                const QDateTime& now,
                                                Clock::time_point steady_now) {
    if (service == QLatin1String("crossref"))
        return crossref_advertised(answer);
    if (service == QLatin1String("core"))
        return core_advertised(answer, now, steady_now);
    return std::nullopt;
}

void note_advertised(const QString& service, const AdvertisedLimit& limit) {
    gate_of(service).advertise(limit);
}

PaceTicket enter_gate(const QString& service, const std::optional<PaceLimit>& published) {
    PaceGate& gate = gate_of(service);
    gate.enter(published);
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
