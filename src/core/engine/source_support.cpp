/*
 * Helpers that take a source from a service's answer to a PDF. Status and JSON checks throw when
 * an answer is unusable, and guard_source turns what is thrown inside it into a failed result with
 * a short reason, so a source body needs no error handling of its own for them. CandidateFetcher
 * then tries the addresses found; its _tried set both drops repeats and caps the requests over the
 * fetcher's whole life.
 */
#include "engine/source_support.h"

#include "engine/landing_page.h"
#include "engine/paper_downloader.h"
#include "engine/sources.h"
#include "errors.h"
#include "text.h"

#include <QStringDecoder>

#include <stdexcept>

namespace vellumark {

QByteArray utf8_body(const HttpResponse& response) {
    const QString& charset = response.charset;
    if (charset.isEmpty() || charset == QLatin1String("utf-8") || charset == QLatin1String("utf8"))
        return response.body;
    // A charset that Qt cannot decode leaves the bytes as they came, so the caller still gets a
    // body to parse.
    QStringDecoder decoder(charset.toLatin1().constData());
    if (!decoder.isValid())
        return response.body;
    return QString(decoder(response.body)).toUtf8();
}

SourceResult guard_source(const std::function<SourceResult()>& body) {
    try {
        SourceResult result = body();
        result.reason = cut(result.reason, SOURCE_REASON_LIMIT);
        return result;
    } catch (...) {
        return SourceResult::fail(
            cut(describe_error(std::current_exception()), SOURCE_REASON_LIMIT));
    }
}

RequestOptions service_request() {
    RequestOptions options;
    options.timeout_s = SERVICE_TIMEOUT_S;
    return options;
}

void require_success_status(const HttpResponse& response, const QString& url) {
    if (response.status >= 400 && response.status <= 599)
        throw std::runtime_error(to_std(
            QStringLiteral("HTTP error %1 from %2").arg(response.status).arg(redact_address(url))));
}

Json parse_json_object(const HttpResponse& response) {
    const QByteArray text = utf8_body(response);
    std::optional<Json> answer = parse_json(std::string_view(text.constData(), text.size()));
    if (!answer)
        throw std::runtime_error("answer is not valid JSON");
    if (!answer->is_object())
        throw std::runtime_error("answer is not a JSON object");
    return std::move(*answer);
}

Json json_list(const Json& object, const char* key) {
    if (object.is_object()) {
        auto it = object.find(key);
        if (it != object.end() && it->is_array())
            return *it;
    }
    return Json::array();
}

Json json_object(const Json& object, const char* key) {
    if (object.is_object()) {
        auto it = object.find(key);
        if (it != object.end() && it->is_object())
            return *it;
    }
    return Json::object();
}

QString required_text(const Json& object, const char* key) {
    // The order of the tests matters: object[key] on a const object needs the key to exist, so
    // contains comes first.
    if (!object.is_object() || !object.contains(key) || !object[key].is_string())
        throw std::runtime_error(std::string("answer lacks the text member '") + key + "'");
    return to_qstring(object[key].get<std::string>());
}

QString quoted_doi(const QString& doi) {
    QString escaped = doi;
    // Backslashes are doubled before quotes are escaped; the other way round, the backslash added
    // for a quote would be doubled too. So a"b becomes "a\"b" with its outer quotes.
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

Json results_for_doi(const Json& results, const QString& doi) {
    Json kept = Json::array();
    for (const Json& result : results) {
        const QString named = json_text(result, "doi").trimmed();
        if (named.isEmpty() || named.compare(doi.trimmed(), Qt::CaseInsensitive) == 0)
            kept.push_back(result);
    }
    return kept;
}

CandidateFetcher::CandidateFetcher(HttpSession& session, QString referer, Pages pages)
    : _session(session)
    , _referer(std::move(referer))
    , _pages(pages) {}

HttpResponse page_of(const FileResponse& response) {
    HttpResponse page = response.answer;
    page.body = response.body.read(PAGE_READ_BYTES);
    return page;
}

bool CandidateFetcher::_take(const QString& url) {
    // An address keeps its place in _tried even when its fetch yields nothing, so after ten
    // accepted addresses the eleventh is refused whatever came of the others.
    if (url.isEmpty() || _tried.contains(url) || _tried.size() >= MAX_CANDIDATES)
        return false;
    _tried.insert(url);
    return true;
}

std::optional<BodyFile> CandidateFetcher::fetch(const QString& url) {
    if (!_take(url))
        return std::nullopt;
    PaperDownloader::Candidate candidate =
        PaperDownloader::_fetch_candidate(url, _session, _referer);
    // With no PDF in hand this returns an empty optional, either because there is no page to
    // follow or because pages are ignored. Only a page under FOLLOW goes on to the next step.
    if (candidate.pdf || !candidate.page || _pages == Pages::IGNORE)
        return std::move(candidate.pdf);
    return _pdf_of_page(*candidate.page);
}

std::optional<BodyFile> CandidateFetcher::first(const QStringList& urls) {
    for (const QString& url : urls)
        if (auto pdf = fetch(url))
            return pdf;
    return std::nullopt;
}

std::optional<BodyFile> CandidateFetcher::_pdf_of_page(const HttpResponse& page) {
    // The page's PDF address passes through _take like any candidate: a page that was itself the
    // tenth has no request left for its PDF, and an address already tried is not asked for again.
    // What comes back is a PDF or nothing, so no second page is followed.
    const QStringList metas = read_landing_page(page.body, page.charset, page.final_url).meta_urls;
    if (metas.isEmpty() || !_take(metas.first()))
        return std::nullopt;
    return PaperDownloader::_fetch_pdf(metas.first(), _session, page.final_url);
}

} // namespace vellumark
