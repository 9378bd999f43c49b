/*
 * Puts a store for one Crossref record in front of a download's session. The first get for that
 * record goes to the inner session, and its reduced answer or its exception serves the later ones,
 * so at most one of _kept and _failure is set. A reader that needs a further member of the record
 * must have it added to kept_message, or it will find it absent. The inner session and the policy
 * are not owned and must outlive this object. No lock guards the stored state, so calls must not
 * overlap.
 */
#include "engine/crossref_record.h"

#include "engine/source_support.h"
#include "net/url_query.h"

#include <vellumark/json.h>

#include <QUrl>

namespace vellumark {

namespace {

// The members of each object in a list that its readers use; an object lacking all of them
// stays, empty, so that a reader still meets it.
Json kept_items(const Json& list, std::initializer_list<const char*> keys) {
    Json kept = Json::array();
    if (!list.is_array())
        return kept;
    // With the key "URL", [{"URL": "u", "x": 1}, "t"] becomes [{"URL": "u"}, "t"]: items that are
    // not objects pass unchanged.
    for (const Json& item : list) {
        Json out = item.is_object() ? Json::object() : item;
        if (item.is_object())
            for (const char* key : keys)
                if (const auto it = item.find(key); it != item.end())
                    out[key] = *it;
        kept.push_back(std::move(out));
    }
    return kept;
}

Json kept_message(const Json& message) {
    Json kept = Json::object();
    if (const auto titles = message.find("title"); titles != message.end()) {
        // A title of another kind or without entries leaves an empty array here, and front is
        // reached only when there is an entry.
        kept["title"] = Json::array();
        if (titles->is_array() && !titles->empty())
            kept["title"].push_back(titles->front());
    }
    if (const auto publisher = message.find("publisher"); publisher != message.end())
        kept["publisher"] = *publisher;
    for (const char* date : {"issued", "published", "published-print", "published-online"}) {
        const auto found = message.find(date);
        if (found == message.end())
            continue;
        // A date that is present but lacks date-parts stays as an empty object, distinct from a
        // date that is absent.
        kept[date] = Json::object();
        if (found->is_object())
            if (const auto parts = found->find("date-parts"); parts != found->end())
                kept[date]["date-parts"] = *parts;
    }
    if (const auto links = message.find("link"); links != message.end())
        kept["link"] = kept_items(*links, {"URL", "content-type"});
    const auto relation = message.find("relation");
    if (relation != message.end() && relation->is_object())
        if (const auto preprints = relation->find("has-preprint"); preprints != relation->end())
            kept["relation"]["has-preprint"] = kept_items(*preprints, {"id"});
    return kept;
}

} // namespace

QByteArray reduced_work_record(const HttpResponse& answer) {
    const QByteArray text = utf8_body(answer);
    const std::optional<Json> parsed = parse_json(std::string_view(text.constData(), text.size()));
    if (!parsed)
        return {};
    if (!parsed->is_object())
        return QByteArrayLiteral("null");
    Json kept = Json::object();
    if (const auto status = parsed->find("status"); status != parsed->end())
        kept["status"] = *status;
    if (const auto message = parsed->find("message"); message != parsed->end())
        kept["message"] = message->is_object() ? kept_message(*message) : *message;
    return QByteArray::fromStdString(kept.dump());
}

// The record is recognised by the text of its address, so a request shares it only if its DOI is
// encoded as doi_for_path does it.
CrossrefRecordSession::CrossrefRecordSession(HttpSession& inner, const Endpoints& endpoints,
                                             const QString& doi, AddressPolicy* policy)
    : _inner(inner)
    , _record_url(endpoints.url(QStringLiteral("crossref"), "works/" + doi_for_path(doi)))
    , _private_service(is_private_host(QUrl(endpoints.base(QStringLiteral("crossref"))).host()))
    , _policy(policy) {}

void CrossrefRecordSession::_as_if_asked() const {
    if (_policy)
        _policy->allow_private(_private_service);
}

bool CrossrefRecordSession::_is_record(const QString& url) const {
    const qsizetype query = url.indexOf(QLatin1Char('?'));
    return (query < 0 ? url : url.left(query)) == _record_url;
}

HttpResponse CrossrefRecordSession::get(const QString& url, const RequestOptions& options) {
    if (!_is_record(url))
        return _inner.get(url, options);
    // A replay sends nothing, so the policy has to be told here, before either way out.
    if (_failure || _kept)
        _as_if_asked();
    if (_failure)
        std::rethrow_exception(_failure);
    if (_kept)
        return *_kept;
    try {
        HttpResponse answer = _inner.get(url, options);
        HttpResponse kept;
        // An answer other than 200 is kept as well, without its body, so a 404 is not asked for
        // again.
        kept.status = answer.status;
        kept.final_url = answer.final_url;
        if (answer.status == 200) {
            kept.body = reduced_work_record(answer);
            kept.content_type = QStringLiteral("application/json");
            // The body was written anew as UTF-8, so the charset the service declared no longer
            // applies.
            kept.charset = QStringLiteral("utf-8");
        }
        _kept = kept;
        return kept;
    } catch (...) {
        // Also reached when reducing the answer throws, so that failure is replayed too.
        _failure = std::current_exception();
        throw;
    }
}

// Files are not kept, even when asked for at the record's own address.
FileResponse CrossrefRecordSession::get_file(const QString& url, const RequestOptions& options) {
    return _inner.get_file(url, options);
}

} // namespace vellumark
