/*
 * Wraps another HTTP session so that each request follows the rules of the service it goes to.
 * get() and get_file() share _ask(), which finds the service by address, consults the policy, adds
 * contact and key, waits at the service's gate, sends, and feeds the answer's rate-limit headers
 * back to that gate. An address that belongs to no service skips the gate and, when there is a
 * policy, counts against the paper's share.
 */
#include "net/service_session.h"

#include "net/url_query.h"
#include "text.h"

#include <QLocale>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <thread>

namespace vellumark {

namespace {

// A parameter may stand in the address or in the list that is appended to it later, so both are
// searched; otherwise mailto could be sent twice.
bool has_query_key(const QString& url, const QueryList& query, const QString& key) {
    const auto named = [&](const auto& item) {
        return item.first == key;
    };
    return QUrlQuery(QUrl(url)).hasQueryItem(key) || std::any_of(query.begin(), query.end(), named);
}

// An HTTP date (RFC 9110 IMF-fixdate: "Sun, 06 Nov 1994 08:49:37 GMT").
QDateTime http_date(const QString& text) {
    QDateTime when =
        QLocale::c().toDateTime(text, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"));
    // The format matches GMT as plain letters, so the parsed time counts as local. This keeps the
    // clock reading and marks it as UTC; without it the wait would be off by the machine's time
    // zone.
    when.setTimeSpec(Qt::UTC);
    return when;
}

// These two overloads let _ask() read status and headers from either response type.
const HttpResponse& answer_of(const HttpResponse& response) {
    return response;
}
const HttpResponse& answer_of(const FileResponse& response) {
    return response.answer;
}

} // namespace

std::optional<std::chrono::seconds> retry_after(const HttpResponse& response,
                                                const QDateTime& now) {
    if (response.status != 429 && response.status != 503)
        return std::nullopt;
    const QString value = response.header(QStringLiteral("Retry-After")).trimmed();
    bool is_number = false;
    const qlonglong seconds = value.toLongLong(&is_number);
    if (is_number)
        return seconds < 0 ? std::nullopt : std::optional(std::chrono::seconds(seconds));
    const QDateTime when = http_date(value);
    if (!when.isValid())
        return std::nullopt;
    // A date already past gives a wait of 0, so the request is repeated at once.
    return std::chrono::seconds(std::max<qint64>(0, now.secsTo(when)));
}

ServiceSession::ServiceSession(std::unique_ptr<HttpSession> inner, Endpoints endpoints,
                               std::shared_ptr<AddressPolicy> policy)
    : _inner(std::move(inner))
    , _endpoints(std::move(endpoints))
    , _policy(std::move(policy)) {}

HttpResponse ServiceSession::get(const QString& url, const RequestOptions& options) {
    return _ask<HttpResponse>(url, options, [this](const QString& u, const RequestOptions& o) {
        return _inner->get(u, o);
    });
}

FileResponse ServiceSession::get_file(const QString& url, const RequestOptions& options) {
    return _ask<FileResponse>(url, options, [this](const QString& u, const RequestOptions& o) {
        return _inner->get_file(u, o);
    });
}

template <typename Response, typename Ask>
Response ServiceSession::_ask(const QString& url, const RequestOptions& options, Ask ask) {
    const QString service = _endpoints.service_of(url);
    _admit(service, url);
    const RequestOptions sent = _for_service(service, url, options);
    auto paced = [&] {
        // The ticket covers the request alone and is given back even when ask throws. The sleep
        // before a second try therefore holds no place that other threads wait for, and that try
        // queues at the gate again.
        const PaceTicket ticket = _enter(service);
        return ask(url, sent);
    };
    Response response = paced();
    _note_limits(service, answer_of(response));
    const auto wait = retry_after(answer_of(response));
    // A wait of 30 s is followed, one of 31 s is not. The second answer is returned whatever its
    // status, so there is never a third request.
    if (!wait || *wait > MAX_RETRY_AFTER)
        return response;
    std::this_thread::sleep_for(*wait);
    response = paced();
    _note_limits(service, answer_of(response));
    return response;
}

RequestOptions ServiceSession::_for_service(const QString& service, const QString& url,
                                            RequestOptions options) const {
    // The placeholder, shared by every installation, is never sent: an address Crossref blocks
    // would be blocked for all of them.
    if (service == QLatin1String("crossref") && _endpoints.has_own_contact() &&
        !has_query_key(url, options.query, QStringLiteral("mailto")))
        options.query.emplace_back(QStringLiteral("mailto"), _endpoints.contact());
    const QString key = _endpoints.key(service);
    if (key.isEmpty())
        return options;
    if (service == QLatin1String("semantic_scholar"))
        options.headers.emplace_back(QStringLiteral("x-api-key"), key);
    else
        options.query.emplace_back(QStringLiteral("api_key"), key);
    return options;
}

// Must run before the request, because the inner session reads the flag set here when it checks
// the address and its redirects. A named address leaves the flag as the last service set it. The
// 30th such address passes, the 31st throws.
void ServiceSession::_admit(const QString& service, const QString& url) const {
    if (!_policy)
        return;
    if (!service.isEmpty())
        _policy->allow_private(is_private_host(QUrl(_endpoints.base(service)).host()));
    else if (!_policy->take_named_address())
        throw NetworkError(to_std(redact_address(
            QStringLiteral("Not tried: more than %1 addresses from answers for one paper (%2)")
                .arg(AddressPolicy::MAX_NAMED_ADDRESSES)
                .arg(cut(url, 60)))));
}

PaceTicket ServiceSession::_enter(const QString& service) const {
    if (!_endpoints.pacing())
        return {};
    if (service.isEmpty())
        return {};
    // A service without a published limit still enters its gate, since its earlier answers may
    // have advertised one, as "core" does.
    return enter_gate(service, published_limit(service, !_endpoints.key(service).isEmpty(),
                                               _endpoints.has_own_contact()));
}

void ServiceSession::_note_limits(const QString& service, const HttpResponse& answer) const {
    if (!_endpoints.pacing() || service.isEmpty())
        return;
    // An answer without a readable limit leaves the one noted before in force.
    if (const auto limit = advertised_limit(service, answer))
        note_advertised(service, *limit);
}

} // namespace vellumark
