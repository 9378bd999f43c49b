// The session every request of a download, a metadata fetch, a title lookup or a translation
// goes through, around the plain one: it speaks to each service on that service's terms. It
// keeps the service's published rate limit (when pacing is on), lowered when the service's
// rate-limit headers ask for less, sends the user's key where the service wants it, gives
// Crossref's polite pool the user's contact address (never the placeholder), and asks a 429 or 503
// once more after a short Retry-After. Which service a request is for follows from the
// endpoints table: the one whose base address the request's address starts with.
#pragma once

#include "net/address_policy.h"
#include "net/endpoints.h"
#include "net/pacing.h"

#include <vellumark/http_session.h>

#include <QDateTime>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace vellumark {

// A 429 or 503 that asks to wait at most this long is asked once more after the wait; a longer
// wait counts as the failure it is.
inline constexpr std::chrono::seconds MAX_RETRY_AFTER{30};

class ServiceSession final : public HttpSession {
public:
    // policy, when given, is the one the inner session checks its addresses against: each
    // request to a service lets the addresses its answer names reach the user's own networks
    // only when that service's base address is on one, and every other address counts against
    // the paper's share.
    ServiceSession(std::unique_ptr<HttpSession> inner, Endpoints endpoints,
                   std::shared_ptr<AddressPolicy> policy = {});

    HttpResponse get(const QString& url, const RequestOptions& options = {}) override;
    FileResponse get_file(const QString& url, const RequestOptions& options = {}) override;

private:
    // One request on the service's terms; ask sends it through the inner session.
    template <typename Response, typename Ask>
    Response _ask(const QString& url, const RequestOptions& options, Ask ask);
    RequestOptions _for_service(const QString& service, const QString& url,
                                RequestOptions options) const;
    PaceTicket _enter(const QString& service) const;
    // Before a request: the policy's say on the address.
    void _admit(const QString& service, const QString& url) const;
    // What the answer's rate-limit headers ask for, kept at the service's gate.
    void _note_limits(const QString& service, const HttpResponse& answer) const;

    std::unique_ptr<HttpSession> _inner;
    Endpoints _endpoints;
    std::shared_ptr<AddressPolicy> _policy;
};

// The wait a 429 or 503 answer asks for in its Retry-After header (seconds, or an HTTP date
// counted from now); nothing for other statuses and for a missing or unreadable header.
std::optional<std::chrono::seconds>
retry_after(const HttpResponse& response, const QDateTime& now = QDateTime::currentDateTimeUtc());

} // namespace vellumark
