// The Crossref work record of one download's DOI, asked for once: the lookup of the work (its
// title, year and publisher), the arXiv step (the record's links and preprint relations) and
// the CrossRef step (its links) all read the same record. A session in front of the download's own
// keeps it, reduced to the members those readers use, for as long as the download; every other
// request passes through.
#pragma once

#include "net/address_policy.h"
#include "net/endpoints.h"

#include <vellumark/http_session.h>

#include <QByteArray>
#include <QString>

#include <exception>
#include <optional>

namespace vellumark {

class CrossrefRecordSession final : public HttpSession {
public:
    // policy: the download's address policy, told of a kept record's service as a request
    // would tell it, so that the links of the record are judged as those of a fresh answer.
    CrossrefRecordSession(HttpSession& inner, const Endpoints& endpoints, const QString& doi,
                          AddressPolicy* policy = nullptr);

    // The record's address, whatever its query (mailto), is asked once; a request that failed
    // fails again the same way without being sent.
    HttpResponse get(const QString& url, const RequestOptions& options = {}) override;
    FileResponse get_file(const QString& url, const RequestOptions& options = {}) override;

private:
    bool _is_record(const QString& url) const;
    void _as_if_asked() const;

    HttpSession& _inner;
    QString _record_url; // without a query
    bool _private_service;
    AddressPolicy* _policy;
    std::optional<HttpResponse> _kept;
    std::exception_ptr _failure;
};

// A work record's body reduced to what its readers use: "status", and of "message" the first
// title, the publisher, the dates' date-parts, the links' URL and content-type, and the
// preprint relations' id. A body that is no JSON
// object keeps its kind (no JSON: empty; JSON of another kind: null), so readers fail the same way.
QByteArray reduced_work_record(const HttpResponse& answer);

} // namespace vellumark
